/*
 * Runs one physics step as a fixed sequence around Bullet's solver. Requested moves go into the
 * Transforms and are synced, velocities get drag and angular acceleration, Bullet advances, and
 * the resulting poses return to the Transforms before contacts are updated. The passes share the
 * body records in the scene's registry, so their order matters: each one reads what the previous
 * one left there.
 */
#include "engine/physics/PhysicsStepper.h"

#include <algorithm>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace engine {

void PhysicsStepper::Step(float dt) {
    ++m_steps;
    BodyRegistry& registry = m_scene.registry;
    // MovePosition / MoveRotation land at the start of the step.
    for (size_t i = 0; i < registry.bodies.size(); ++i) {
        Rigidbody& rb = *registry.bodies[i]->rigidbody;
        if (rb.m_pendingPosition) rb.transform().setPosition(*rb.m_pendingPosition);
        if (rb.m_pendingRotation) rb.transform().setRotation(*rb.m_pendingRotation);
        rb.m_pendingPosition.reset();
        rb.m_pendingRotation.reset();
    }
    registry.Sync(false);
    PrepareBodies(dt);
    // With zero substeps Bullet takes a single step of exactly dt, rather than saving up time and
    // interpolating.
    m_scene.dynamics->stepSimulation(dt, 0, dt);
    CapAngularSpeeds();
    WriteBack();
    registry.Sync(false);  // triggers and kinematic parts that move with the bodies
    registry.MarkSynced();
    m_scene.contacts.Update();
}

void PhysicsStepper::PrepareBodies(float dt) {
    for (const auto& record : m_scene.registry.bodies) {
        BodyRecord& b = *record;
        if (!b.inWorld) continue;
        btRigidBody& body = *b.body;
        // Taken before drag and the solver change it, for kinematic and sleeping bodies too.
        b.preStepVelocity = FromBt(body.getLinearVelocity());
        // Angular acceleration requested for a sleeping or kinematic body is dropped here, not
        // carried into a later step.
        if (b.kinematic || !body.isActive()) {
            b.angularAcceleration = Vector3::zero();
            continue;
        }
        const Rigidbody& rb = *b.rigidbody;
        if (rb.drag() > 0.0f) body.setLinearVelocity(body.getLinearVelocity() / (1.0f + rb.drag() * dt));
        btVector3 angular = body.getAngularVelocity();
        if (b.angularAcceleration.sqrMagnitude() > 0.0f) {
            // Added before drag, so drag damps it too: from rest, 10 rad/s² over 0.02 s gives 0.2,
            // and angular drag 5 then divides by 1.1, leaving about 0.18.
            angular += ToBt(b.angularAcceleration * dt) * body.getAngularFactor();
            b.angularAcceleration = Vector3::zero();
        }
        if (rb.angularDrag() > 0.0f) angular /= (1.0f + rb.angularDrag() * dt);
        body.setAngularVelocity(angular);
    }
}

void PhysicsStepper::CapAngularSpeeds() {
    for (const auto& record : m_scene.registry.bodies) {
        BodyRecord& b = *record;
        if (!b.inWorld || b.kinematic) continue;
        const float cap = b.rigidbody->maxAngularVelocity();
        const btVector3 w = b.body->getAngularVelocity();
        const float speed = w.length();
        // Scaling keeps the spin axis: at cap 7, a speed of 14 is multiplied by 0.5.
        if (speed > cap && speed > 0.0f) b.body->setAngularVelocity(w * (cap / speed));
    }
}

void PhysicsStepper::WriteBack() {
    struct Moving {
        BodyRecord* body;
        int depth;
    };
    std::vector<Moving> moving;
    for (const auto& record : m_scene.registry.bodies) {
        BodyRecord& b = *record;
        if (!b.inWorld || b.kinematic) continue;
        int depth = 0;
        for (const Transform* p = b.rigidbody->transform().parent(); p; p = p->parent()) ++depth;
        moving.push_back({&b, depth});
    }
    // Parents first: a child's world pose is written after its parent moved.
    std::stable_sort(moving.begin(), moving.end(), [](const Moving& x, const Moving& y) { return x.depth < y.depth; });
    for (const Moving& m : moving) {
        BodyRecord& b = *m.body;
        Transform& t = b.rigidbody->transform();
        // A sleeping body is written only when a parent's move dragged its Transform along.
        if (!b.body->isActive() && t.version() == b.syncedVersion) continue;
        const btTransform& frame = b.body->getWorldTransform();
        const Quaternion rotation = RotationOf(frame);
        // Bullet's frame sits at the centre of mass, so the scaled, rotated offset is taken off.
        // With no rotation, scale 2, com (0, 0.5, 0) and a frame at (0, 5, 0), the Transform lands
        // at (0, 4, 0).
        const Vector3 position = PositionOf(frame) - rotation * Vector3::Scale(t.lossyScale(), b.com);
        t.SetPositionAndRotation(position, rotation);
        // Read after the write, so the sleeping check above does not take this write for a
        // parent's move next step.
        b.syncedVersion = t.version();
        for (ColliderRecord* r : b.solids) {
            r->geometry = r->collider->geometry();
            r->syncedVersion = r->collider->transform().version();
        }
        // Bullet computes its boxes before it integrates poses, so this one would otherwise lag
        // behind the body until the next step.
        m_scene.dynamics->updateSingleAabb(b.body.get());
    }
}

}  // namespace engine
