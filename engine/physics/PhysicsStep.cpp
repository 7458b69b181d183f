// Bringing Bullet to the Transforms, stepping, writing poses back, and the pair rules.
#include <algorithm>
#include <cmath>

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

// Absolute tolerance, so that rounding noise in recomputed sizes does not cause a shape rebuild.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-6f; }

// Compares sizes only; a collider that merely moved or turned keeps its shape. Meshes need an
// exact scale match because the scale is baked into their vertices, and the version test catches
// changed mesh data at the same scale.
bool ShapeDiffers(const ColliderRecord& r, const ShapeGeometry& a, const ShapeGeometry& b) {
    if (a.kind != b.kind) return true;
    switch (a.kind) {
    case ShapeKind::Box: return !(Near(a.halfExtents.x, b.halfExtents.x) && Near(a.halfExtents.y, b.halfExtents.y) &&
                                  Near(a.halfExtents.z, b.halfExtents.z));
    case ShapeKind::Sphere: return !Near(a.radius, b.radius);
    case ShapeKind::Capsule: return a.axis != b.axis || !Near(a.radius, b.radius) || !Near(a.halfSegment, b.halfSegment);
    case ShapeKind::Mesh:
        return !ExactlyEqual(a.meshScale, b.meshScale) ||
               r.meshVersion != static_cast<const MeshCollider*>(r.collider)->meshVersion();
    }
    return false;
}

// Walks the parents from nearest to root against the stored chain. The final length test catches a
// chain that got shorter: with {P, R} stored and only P left, the loop ends at i = 1 while the
// size is 2.
bool ChainChanged(const ColliderRecord& r) {
    size_t i = 0;
    for (const Transform* t = r.collider->transform().parent(); t; t = t->parent(), ++i)
        if (i >= r.chain.size() || r.chain[i] != t) return true;
    return i != r.chain.size();
}

// Valid only for records with isController set, since the cast is unchecked.
const CharacterController& AsController(const ColliderRecord& r) {
    return *static_cast<const CharacterController*>(r.collider);
}

int LayerOf(const ColliderRecord& r) { return r.collider->gameObject().layer(); }

} // namespace

bool PhysicsScene::ShapeOutdated(const ColliderRecord& record, const ShapeGeometry& geometry) const {
    return ShapeDiffers(record, record.built, geometry);
}

// ---------------------------------------------------------------------------------------------- frames

btTransform PhysicsScene::BodyFrame(const BodyRecord& body) const {
    // Bullet places a body at its centre of mass, not at the object's origin, so the local com is
    // carried through the Transform, scale included. WriteBack does the reverse.
    const Transform& t = body.rigidbody->transform();
    return MakeTransform(t.TransformPoint(body.com), t.rotation());
}

btTransform PhysicsScene::ChildFrame(const BodyRecord& body, const ShapeGeometry& geometry) const {
    // Expresses a collider's world pose relative to the body's centre-of-mass frame. With no
    // rotation, a frame at (5, 1, 0) and a collider centred at (5, 3, 0) give a child offset of
    // (0, 2, 0).
    const Transform& t = body.rigidbody->transform();
    const Vector3 framePosition = t.TransformPoint(body.com);
    const Quaternion inverse = Quaternion::Inverse(t.rotation());
    return MakeTransform(inverse * (geometry.center - framePosition), inverse * geometry.rotation);
}

// ---------------------------------------------------------------------------------------------- sync

void PhysicsScene::Sync(bool forQuery) {
    // Taking a version also tells whether anyone else took one since the last sync. With lastClock
    // at 40, getting 41 means no Transform changed, while 43 means something did. The clock is
    // stored even when the pass is skipped, so this call's own number is not mistaken for a change
    // next time.
    const uint64_t now = world.NextTransformVersion();
    const bool unchanged = now == lastClock + 1 && !needsSync;
    lastClock = now;
    if (forQuery && unchanged) return;
    // Cleared before the work, so a request raised during the pass stays set for the next one.
    needsSync = false;
    // Bodies go first, then the colliders placed relative to them. Joints come last because their
    // frames are computed from the bodies' Bullet transforms, which must be current.
    for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i]);
    for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
    SyncJoints();
}

void PhysicsScene::SyncBody(BodyRecord& b) {
    const uint64_t version = b.rigidbody->transform().version();
    if (version == b.syncedVersion) return;
    const btTransform frame = BodyFrame(b);
    btRigidBody& body = *b.body;
    // A kinematic body gets only its world transform here. Bullet derives its velocity from the
    // gap to the interpolation transform left at the old pose, which is how a moved platform
    // pushes what it touches.
    body.setWorldTransform(frame);
    if (!b.kinematic) {
        // A dynamic body moved by code is teleported (its velocity is kept).
        body.setInterpolationWorldTransform(frame);
        body.activate(true);
    }
    // The world does not refresh all bounds by itself, so a moved object must have its own updated
    // or the broadphase would keep finding it at the old place.
    if (b.inWorld) dynamics->updateSingleAabb(&body);
    b.syncedVersion = version;
}

void PhysicsScene::SyncCollider(ColliderRecord& r) {
    Collider& collider = *r.collider;
    const uint64_t version = collider.transform().version();
    if (version == r.syncedVersion && !r.dirty) return;
    // A new ancestor may mean another Rigidbody now owns the collider, so the owner is looked up
    // again and the record moves over only if it differs. Controllers skip this.
    if (!r.isController && ChainChanged(r)) {
        r.chain.clear();
        for (const Transform* t = collider.transform().parent(); t; t = t->parent()) r.chain.push_back(t);
        BodyRecord* owner = FindBody(collider);
        if (owner != r.body) {
            Detach(r, true);
            r.geometry = collider.geometry();
            Attach(r, owner, true);
        }
    }
    const ShapeGeometry geometry = collider.geometry();
    const bool rebuild = ShapeOutdated(r, geometry);
    r.geometry = geometry;
    r.dirty = false;
    r.syncedVersion = version;
    if (rebuild) {
        if (r.isSolidPart()) {
            // The body's compound still points at the old shape, so it is kept alive in these
            // locals until RebuildBody has run; they free it at the end of the block.
            std::unique_ptr<btCollisionShape> old = std::move(r.shape);
            std::unique_ptr<btTriangleIndexVertexArray> oldMesh = std::move(r.meshInterface);
            BuildShape(r);
            RebuildBody(*r.body);
        } else {
            // The object refers to the shape, so it goes before BuildShape replaces that shape.
            DestroyObject(r);
            BuildShape(r);
            // A body's solid part may now exist (a mesh never is one).
            CreateObject(r);
        }
        return;
    }
    // Only the pose changed. A collider with its own object is moved directly, and its bounds are
    // updated only if it has a broadphase handle, that is, if it is in the world. A solid part
    // moves inside its body's compound instead, and then the whole body's bounds are refreshed.
    if (r.object) {
        r.object->setWorldTransform(MakeTransform(geometry.center, geometry.rotation));
        if (r.object->getBroadphaseHandle()) dynamics->updateSingleAabb(r.object.get());
    } else if (r.isSolidPart()) {
        BodyRecord& b = *r.body;
        b.compound->updateChildTransform(r.childIndex, ChildFrame(b, geometry), true);
        if (b.inWorld) dynamics->updateSingleAabb(b.body.get());
    }
}

void PhysicsScene::SyncJoints() {
    if (!jointsDirty) return;
    jointsDirty = false;
    for (size_t i = 0; i < joints.size(); ++i) {
        JointRecord& j = *joints[i];
        const CharacterJoint& cj = *j.joint;
        const Rigidbody* own = cj.gameObject().GetComponent<Rigidbody>();
        BodyRecord* a = own ? own->m_record : nullptr;
        const Rigidbody* other = cj.connectedBody();
        BodyRecord* b = other ? other->m_record : nullptr;
        // A constraint is tied to the bodies it was made with, so a change of either body, or of
        // the joint's settings, means making a new one.
        if (j.constraint && (j.a != a || j.b != b || j.dirty)) DestroyConstraint(j);
        j.dirty = false;
        if (j.constraint) continue;
        // Asks whether a connected body was set, not whether it can be found now. A joint whose
        // partner is absent therefore waits instead of being pinned to the world.
        const bool wantsBody = cj.m_hasConnectedBody;
        const bool ready = a && a->inWorld && (!wantsBody || (b && b->inWorld && b != a));
        // A joint waiting for a body is retried when a body enters the simulation (that sets the flag again).
        if (ready) CreateConstraint(j, *a, b);
    }
    jointsDirty = false;
}

// Builds a six-axis constraint whose x axis is the twist and whose y and z axes are the swings.
// Both bodies must be in the world and synced; a null b ties the joint to its current place in the
// world.
void PhysicsScene::CreateConstraint(JointRecord& j, BodyRecord& a, BodyRecord* b) {
    const CharacterJoint& cj = *j.joint;
    const Transform& ta = cj.transform();
    // The 0.5 tests tell a unit vector from a zero one. If the swing axis is zero or parallel to
    // the twist, up replaces it, and forward does when the twist is vertical. Axis and swing axis
    // both (0, 1, 0) thus give y = (0, 0, 1) and z = (1, 0, 0).
    Vector3 x = cj.axis().normalized();
    if (x.sqrMagnitude() < 0.5f) x = Vector3::right();
    Vector3 y = Vector3::ProjectOnPlane(cj.swingAxis(), x).normalized();
    if (y.sqrMagnitude() < 0.5f) {
        y = Vector3::ProjectOnPlane(Vector3::up(), x).normalized();
        if (y.sqrMagnitude() < 0.5f) y = Vector3::ProjectOnPlane(Vector3::forward(), x).normalized();
    }
    const Vector3 z = Vector3::Cross(x, y);
    const Quaternion basis = Quaternion::FromAxes(x, y, z);
    const Vector3 worldAnchor = ta.TransformPoint(cj.anchor());
    const Quaternion worldRotation = ta.rotation() * basis;
    // Bullet wants joint frames relative to the centre of mass, not to the object's origin.
    const btTransform inA = a.body->getCenterOfMassTransform().inverse() * MakeTransform(worldAnchor, worldRotation);

    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    if (b) {
        const Transform& tb = b->rigidbody->transform();
        // The joint's rest pose on the connected body is captured once per body and reused when
        // the constraint is rebuilt. Capturing it again from a bent pose would make that pose the
        // new zero for the limits.
        if (!j.hasConnectedFrame || j.connectedId != b->id) {
            j.connectedAnchor = tb.InverseTransformPoint(worldAnchor);
            j.connectedRotation = Quaternion::Inverse(tb.rotation()) * worldRotation;
            j.connectedId = b->id;
            j.hasConnectedFrame = true;
        }
        const btTransform worldB = MakeTransform(tb.TransformPoint(j.connectedAnchor), tb.rotation() * j.connectedRotation);
        const btTransform inB = b->body->getCenterOfMassTransform().inverse() * worldB;
        constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a.body, *b->body, inA, inB, RO_XYZ);
    } else {
        constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a.body, inA, RO_XYZ);
    }
    constexpr float D2R = Mathf::Deg2Rad;
    // The middle axis of the XYZ order must stay within +-90 degrees.
    const float swing1 = std::min(cj.swing1Limit(), 88.0f) * D2R;
    // Only swing1, on the middle axis, is clamped: a limit of 120 becomes 88 degrees, about 1.54
    // rad, while swing2 passes through as given.
    const float swing2 = cj.swing2Limit() * D2R;
    // Equal lower and upper limits lock the three translations, so the anchors stay together and
    // only rotation is free.
    constraint->setLinearLowerLimit(btVector3(0, 0, 0));
    constraint->setLinearUpperLimit(btVector3(0, 0, 0));
    constraint->setAngularLowerLimit(btVector3(cj.lowTwistLimit() * D2R, -swing1, -swing2));
    constraint->setAngularUpperLimit(btVector3(cj.highTwistLimit() * D2R, swing1, swing2));
    // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
    dynamics->addConstraint(constraint.get(), !cj.enableCollision());
    j.a = &a;
    j.b = b;
    j.constraint = std::move(constraint);
}

// ---------------------------------------------------------------------------------------------- step

void PhysicsScene::Step(float dt) {
    ++steps;
    // MovePosition / MoveRotation land at the start of the step.
    for (size_t i = 0; i < bodies.size(); ++i) {
        Rigidbody& rb = *bodies[i]->rigidbody;
        // Pending moves go through the Transform, so the Sync below carries them into Bullet like
        // any other move. They are cleared afterwards and apply to one step only.
        if (rb.m_pendingPosition) rb.transform().setPosition(*rb.m_pendingPosition);
        if (rb.m_pendingRotation) rb.transform().setRotation(*rb.m_pendingRotation);
        rb.m_pendingPosition.reset();
        rb.m_pendingRotation.reset();
    }
    Sync(false);
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyRecord& b = *bodies[i];
        if (!b.inWorld) continue;
        btRigidBody& body = *b.body;
        // Taken before drag and the solver change the velocity.
        b.preStepVelocity = FromBt(body.getLinearVelocity());
        if (b.kinematic || !body.isActive()) {
            // Torque queued for a kinematic or sleeping body is dropped, so it cannot burst out in
            // a later step.
            b.angularAcceleration = Vector3::zero();
            continue;
        }
        const Rigidbody& rb = *b.rigidbody;
        // Dividing slows the body without ever reversing it, however large drag * dt gets. At 10
        // m/s with drag 2 and dt 0.02 the result is 10 / 1.04, about 9.6 m/s.
        if (rb.drag() > 0.0f) body.setLinearVelocity(body.getLinearVelocity() / (1.0f + rb.drag() * dt));
        btVector3 angular = body.getAngularVelocity();
        if (b.angularAcceleration.sqrMagnitude() > 0.0f) {
            // The value is an acceleration, so it becomes velocity without the inertia tensor. The
            // angular factor removes the part about locked axes.
            angular += ToBt(b.angularAcceleration * dt) * body.getAngularFactor();
            b.angularAcceleration = Vector3::zero();
        }
        if (rb.angularDrag() > 0.0f) angular /= (1.0f + rb.angularDrag() * dt);
        body.setAngularVelocity(angular);
    }
    // Zero substeps makes Bullet advance once by exactly dt, with no time accumulator or
    // interpolation.
    dynamics->stepSimulation(dt, 0, dt);
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyRecord& b = *bodies[i];
        if (!b.inWorld || b.kinematic) continue;
        // Capped after the step because contacts and joints can add spin. Scaling the vector keeps
        // the axis: 14 rad/s under a cap of 7 is halved.
        const float cap = b.rigidbody->maxAngularVelocity();
        const btVector3 w = b.body->getAngularVelocity();
        const float speed = w.length();
        if (speed > cap && speed > 0.0f) b.body->setAngularVelocity(w * (cap / speed));
    }
    WriteBack();
    Sync(false); // triggers and kinematic parts that move with the bodies
    // WriteBack moved Transforms itself. Taking the clock now keeps the next query from syncing
    // again for those moves.
    lastClock = world.NextTransformVersion();

    // This step's pairs are collected afresh and compared with the kept ones to tell enter, stay
    // and exit apart. Dispatch comes last, when poses are written back and the whole queue is in
    // order.
    std::map<PairKey, PairState> triggers;
    std::map<PairKey, PairState> contacts;
    CollectTriggers(triggers);
    CollectContacts(contacts);
    DiffAndQueue(triggers, triggerPairs, PhysicsEventKind::TriggerEnter, PhysicsEventKind::TriggerStay,
                 PhysicsEventKind::TriggerExit);
    DiffAndQueue(contacts, contactPairs, PhysicsEventKind::CollisionEnter, PhysicsEventKind::CollisionStay,
                 PhysicsEventKind::CollisionExit);
    OrderQueue();
    Dispatch();
}

void PhysicsScene::WriteBack() {
    struct Moving {
        BodyRecord* body;
        int depth;
    };
    std::vector<Moving> moving;
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyRecord& b = *bodies[i];
        if (!b.inWorld || b.kinematic) continue;
        int depth = 0;
        // Depth counts ancestors, so a root object has 0 and its grandchild 2.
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
        // Undoes BodyFrame to get from the centre of mass back to the object's origin. With com
        // (0, 1, 0), scale 2 and an unrotated frame at (0, 5, 0), the object lands at (0, 3, 0).
        const Vector3 position = PositionOf(frame) - rotation * Vector3::Scale(t.lossyScale(), b.com);
        t.SetPositionAndRotation(position, rotation);
        // Marks the new pose as already known. Otherwise the next Sync would treat it as a move by
        // code and wake the body, which could then never fall asleep.
        b.syncedVersion = t.version();
        // Solids moved rigidly with the compound, so their child transforms still hold; only the
        // cached geometry and version need refreshing. Followers are left to the Sync after this.
        for (ColliderRecord* r : b.solids) {
            r->geometry = r->collider->geometry();
            r->syncedVersion = r->collider->transform().version();
        }
        dynamics->updateSingleAabb(b.body.get());
    }
}

// ---------------------------------------------------------------------------------------------- rules

bool PhysicsScene::PairIgnored(uint64_t a, uint64_t b) const {
    // PairKey sorts the two ids, so the order of the arguments does not matter.
    if (ignoredPairs.empty()) return false;
    return ignoredPairs.count(PairKey(a, b)) > 0;
}

bool PhysicsScene::DetectsCollisions(const ColliderRecord& r) const {
    if (r.body && !r.body->rigidbody->detectCollisions()) return false;
    if (r.isController && !AsController(r).detectCollisions()) return false;
    return true;
}

bool PhysicsScene::SimulatedPairAllowed(const SimObject& a, const SimObject& b) const {
    // Lets one double loop serve both kinds of object: one with its own collider counts as a list
    // of one, a body as the list of its solids.
    auto members = [](const SimObject& s, const ColliderRecord* const*& first, size_t& count) {
        if (s.collider) {
            first = &s.collider;
            count = 1;
        } else {
            first = s.body->solids.data();
            count = s.body->solids.size();
        }
    };
    const ColliderRecord* const* first0 = nullptr;
    const ColliderRecord* const* first1 = nullptr;
    size_t n0 = 0, n1 = 0;
    members(a, first0, n0);
    members(b, first1, n1);
    for (size_t i = 0; i < n0; ++i) {
        const ColliderRecord& x = *first0[i];
        if (!DetectsCollisions(x)) continue;
        for (size_t k = 0; k < n1; ++k) {
            const ColliderRecord& y = *first1[k];
            if (!DetectsCollisions(y)) continue;
            if (!LayersCollide(LayerOf(x), LayerOf(y))) continue;
            if (PairIgnored(x.id, y.id)) continue;
            // A single allowed pair admits both objects as a whole, so a body with one solid on an
            // ignored layer and one on a colliding layer still gets contacts.
            return true;
        }
    }
    return false;
}

bool PhysicsScene::TriggerPairAllowed(const ColliderRecord& trigger, const ColliderRecord& other) const {
    if (&trigger == &other) return false;
    // A trigger does not react to other colliders of its own body.
    if (trigger.body && trigger.body == other.body) return false;
    if (!trigger.moves() && !other.moves()) return false;
    if (trigger.body && !trigger.body->rigidbody->detectCollisions()) return false;
    if (other.body && !other.body->rigidbody->detectCollisions()) return false;
    if (!LayersCollide(LayerOf(trigger), LayerOf(other))) return false;
    return !PairIgnored(trigger.id, other.id);
}

bool PhysicsScene::BlocksController(const ColliderRecord& controller, const ColliderRecord& other) const {
    // Triggers never stop a controller, and neither does a collider whose shape has not been
    // built.
    if (&controller == &other || other.isTrigger || !other.shape) return false;
    if (!DetectsCollisions(other)) return false;
    if (!LayersCollide(LayerOf(controller), LayerOf(other))) return false;
    return !PairIgnored(controller.id, other.id);
}

bool PhysicsScene::Accepts(const ColliderRecord& r, const QueryFilter& filter) const {
    // Masking to 0..31 keeps the shift defined; layer 2 is tested against bit 2 of the mask.
    const unsigned layer = static_cast<unsigned>(LayerOf(r)) & 31u;
    if (!((filter.mask >> layer) & 1u)) return false;
    if (r.isTrigger && !filter.hitTriggers) return false;
    if (r.isController && !AsController(r).detectCollisions()) return false;
    return true;
}

QueryFilter PhysicsScene::MakeFilter(int layerMask, QueryTriggerInteraction triggers) const {
    QueryFilter filter;
    filter.mask = static_cast<unsigned>(layerMask);
    // Any value other than Collide and UseGlobal leaves triggers out.
    filter.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                         (triggers == QueryTriggerInteraction::UseGlobal && config.queriesHitTriggers);
    return filter;
}

ColliderRecord* PhysicsScene::RecordOf(const btCollisionObject* object, int index) const {
    if (!object) return nullptr;
    const auto* sim = static_cast<const SimObject*>(object->getUserPointer());
    if (!sim) return nullptr;
    if (sim->collider) return sim->collider;
    const auto& solids = sim->body->solids;
    if (solids.empty()) return nullptr;
    // The index counts compound children, which works because solids is kept in child order.
    if (index >= 0 && static_cast<size_t>(index) < solids.size()) return solids[size_t(index)];
    return solids.front();
}

} // namespace engine
