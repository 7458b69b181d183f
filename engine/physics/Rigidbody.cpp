/*
 * Connects the Rigidbody component to its Bullet body. Settings are kept in the component's own
 * fields, so they can be changed while no body record exists; once there is one, setters also
 * update the live body or ask the registry to apply or rebuild it. Forces, torques and sleep
 * control reach only a dynamic body that is in the world and do nothing otherwise. Moves requested
 * through MovePosition and MoveRotation are just stored until the next step.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Debug.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
// Gives the Bullet body only when it is simulated: recorded, in the world and not kinematic.
// Callers treat null as "nothing to push or wake".
btRigidBody* Dynamic(BodyRecord* record) {
    return record && record->inWorld && !record->kinematic ? record->body.get() : nullptr;
}
bool Finite(const Vector3& v, const char* what) {
    if (v.isFinite()) return true;
    Debug::LogErrorFormat("Rigidbody.{}: the value must be finite", what);
    return false;
}
}  // namespace

void Rigidbody::OnEnable() { world().System<PhysicsWorld>().AddBody(*this); }

void Rigidbody::OnDisable() {
    // The physics system is looked up without being required, so disabling does nothing when the
    // world has none.
    if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) physics->RemoveBody(*this);
}

void Rigidbody::setMass(float value) {
    // The negated comparison also catches NaN. A refused value leaves the old mass in place.
    if (!(value > 0.0f) || !std::isfinite(value)) {
        Debug::LogErrorFormat("Rigidbody.mass must be above 0 ('{}': {})", gameObject().name(), value);
        return;
    }
    m_mass = value;
    if (btRigidBody* body = Dynamic(m_record)) {
        // Resistance to turning depends on the mass, so it is computed again from the shape.
        // updateInertiaTensor then refreshes the world space tensor, which would otherwise keep
        // the old values for now.
        btVector3 inertia(0, 0, 0);
        body->getCollisionShape()->calculateLocalInertia(value, inertia);
        body->setMassProps(value, inertia);
        body->updateInertiaTensor();
    }
}

void Rigidbody::setDrag(float value) {
    // Negative drag becomes 0, and a value that is not finite is ignored without a message.
    if (std::isfinite(value)) m_drag = std::max(0.0f, value);
}

void Rigidbody::setAngularDrag(float value) {
    if (std::isfinite(value)) m_angularDrag = std::max(0.0f, value);
}

void Rigidbody::setUseGravity(bool value) {
    m_useGravity = value;
    if (!m_record) return;
    btRigidBody& body = *m_record->body;
    if (value) {
        // Without the flag Bullet hands the world's gravity to the body whenever it changes, so
        // flag and gravity are switched together. The flag alone would leave the current pull in
        // effect.
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(m_record->sim.scene->dynamics->getGravity());
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    // A sleeping body would not react to the change until something else woke it.
    if (!m_record->kinematic) body.activate(true);
}

void Rigidbody::setIsKinematic(bool value) {
    // Setting the same value again returns early and so avoids a needless rebuild of the body.
    if (m_isKinematic == value) return;
    m_isKinematic = value;
    if (m_record) m_record->sim.scene->registry.RebuildBody(*m_record);
}

void Rigidbody::setDetectCollisions(bool value) {
    m_detectCollisions = value;
    if (btRigidBody* body = Dynamic(m_record)) body->activate(true);
}

void Rigidbody::setConstraints(RigidbodyConstraints value) {
    m_constraints = value;
    if (m_record) m_record->sim.scene->registry.ApplyBodySettings(*m_record);
}

float Rigidbody::maxAngularVelocity() const {
    // A negative stored value means "not set", and the world's configured default is used, or the
    // built-in one without a physics system. The setter clamps at 0, so passing -1 gives a limit
    // of 0 and not the default.
    if (m_maxAngularVelocity >= 0.0f) return m_maxAngularVelocity;
    if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) return physics->config().defaultMaxAngularVelocity;
    return PhysicsConfig{}.defaultMaxAngularVelocity;
}

void Rigidbody::setMaxAngularVelocity(float value) {
    if (std::isfinite(value)) m_maxAngularVelocity = std::max(0.0f, value);
}

Vector3 Rigidbody::velocity() const { return m_record ? FromBt(m_record->body->getLinearVelocity()) : m_velocity; }

void Rigidbody::setVelocity(const Vector3& value) {
    if (!Finite(value, "velocity")) return;
    // Stored even when no simulated body takes it; the getter falls back to this field while there
    // is no record.
    m_velocity = value;
    if (btRigidBody* body = Dynamic(m_record)) {
        body->setLinearVelocity(ToBt(value));
        body->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    return m_record ? FromBt(m_record->body->getAngularVelocity()) : m_angularVelocity;
}

void Rigidbody::setAngularVelocity(const Vector3& value) {
    if (!Finite(value, "angularVelocity")) return;
    m_angularVelocity = value;
    if (btRigidBody* body = Dynamic(m_record)) {
        body->setAngularVelocity(ToBt(value));
        body->activate(true);
    }
}

Vector3 Rigidbody::centerOfMass() const {
    // The record holds the centre actually in use. Without one, the explicit value counts, or the
    // object's origin if none was set.
    if (m_record) return m_record->com;
    return m_centerOfMass ? *m_centerOfMass : Vector3::zero();
}

void Rigidbody::setCenterOfMass(const Vector3& value) {
    if (!Finite(value, "centerOfMass")) return;
    m_centerOfMass = value;
    if (m_record) m_record->sim.scene->registry.RebuildBody(*m_record);
}

void Rigidbody::ResetCenterOfMass() {
    // Emptying the optional drops the explicit centre, and the rebuild makes the live body follow.
    m_centerOfMass.reset();
    if (m_record) m_record->sim.scene->registry.RebuildBody(*m_record);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (m_record && m_record->inWorld) return FromBt(m_record->body->getCenterOfMassPosition());
    return transform().TransformPoint(centerOfMass());
}

Vector3 Rigidbody::position() const { return transform().position(); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::setPosition(const Vector3& value) {
    if (!Finite(value, "position")) return;
    // The Transform changes first, because SyncBody brings the body to wherever the Transform is.
    transform().setPosition(value);
    if (m_record) m_record->sim.scene->registry.SyncBody(*m_record);
}

void Rigidbody::setRotation(const Quaternion& value) {
    transform().setRotation(value);
    if (m_record) m_record->sim.scene->registry.SyncBody(*m_record);
}

void Rigidbody::MovePosition(const Vector3& position) {
    // Repeated calls before a step overwrite each other, so the last position wins.
    if (Finite(position, "MovePosition")) m_pendingPosition = position;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) { m_pendingRotation = rotation.normalized(); }

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (!Finite(force, "AddForce")) return;
    btRigidBody* body = Dynamic(m_record);
    if (!body) return;
    body->activate(true);
    const btVector3 f = ToBt(force);
    // Force and Acceleration add up until the step, while Impulse and VelocityChange alter the
    // velocity at once. With mass 2 and a value of 10, Force accelerates by 5 and Acceleration by
    // 10; Impulse adds 5 to the velocity and VelocityChange adds 10.
    switch (mode) {
    case ForceMode::Force: body->applyCentralForce(f); break;
    case ForceMode::Acceleration: body->applyCentralForce(f * m_mass); break;
    case ForceMode::Impulse: body->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
        // Bullet's apply functions scale by the linear factor themselves, but setting the velocity
        // does not, so it is multiplied in here to keep locked axes still.
        body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
        break;
    }
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    AddForce(transform().rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    if (!Finite(force, "AddForceAtPosition") || !Finite(position, "AddForceAtPosition")) return;
    btRigidBody* body = Dynamic(m_record);
    if (!body) return;
    body->activate(true);
    const btVector3 f = ToBt(force);
    // Bullet expects the point relative to the centre of mass. A force of (0,0,10) applied one
    // unit along x from the centre adds the torque (0,-10,0).
    const btVector3 arm = ToBt(position) - body->getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force: body->applyForce(f, arm); break;
    case ForceMode::Acceleration: body->applyForce(f * m_mass, arm); break;
    case ForceMode::Impulse: body->applyImpulse(f, arm); break;
    case ForceMode::VelocityChange: body->applyImpulse(f * m_mass, arm); break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!Finite(torque, "AddTorque")) return;
    btRigidBody* body = Dynamic(m_record);
    if (!body) return;
    body->activate(true);
    const btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: body->applyTorque(t); break;
    // Bullet takes torques, not angular accelerations, so these are summed in the record in place
    // of being applied here.
    case ForceMode::Acceleration: m_record->angularAcceleration += torque; break;
    case ForceMode::Impulse: body->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
        body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor());
        break;
    }
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(transform().rotation() * torque, mode);
}

// Pushes the body away from a point, weakening linearly to zero at the radius. A radius of zero or
// less means no range limit and full strength.
void Rigidbody::AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
        !Finite(position, "AddExplosionForce"))
        return;
    const Vector3 center = worldCenterOfMass();
    const float distance = Vector3::Distance(center, position);
    if (radius > 0.0f && distance > radius) return;
    // Lowering the source by upwardsModifier tilts the push upwards; range and falloff still use
    // the real position. If the two points coincide there is no direction, and the push goes
    // straight up.
    Vector3 direction = center - (position - Vector3::up() * upwardsModifier);
    direction = direction.sqrMagnitude() > 1e-12f ? direction.normalized() : Vector3::up();
    // Force 100 with radius 10 at a distance of 4 gives a falloff of 0.6 and so a push of 60.
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    AddForce(direction * (force * falloff), mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (!m_record) return m_velocity;
    const btRigidBody& body = *m_record->body;
    // Adds the part caused by spin to the linear velocity. Turning at 2 rad/s about y, a point 3
    // units along x from the centre gains (0,0,-6).
    return FromBt(body.getVelocityInLocalPoint(ToBt(worldPoint) - body.getCenterOfMassPosition()));
}

void Rigidbody::Sleep() {
    btRigidBody* body = Dynamic(m_record);
    if (!body) return;
    // Velocities are cleared first so that the body does not resume its old motion when it wakes.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (btRigidBody* body = Dynamic(m_record)) body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    const btRigidBody* body = Dynamic(m_record);
    // False for kinematic bodies and those outside the world, as they have no simulated body that
    // could sleep.
    return body && !body->isActive();
}

}  // namespace engine
