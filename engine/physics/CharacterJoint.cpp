/*
 * Holds the settings of a ragdoll joint and passes changes on to the physics world, which builds
 * the constraint itself. Enabling registers the joint and disabling removes it; in between, each
 * accepted setter call ends in Changed.
 */
#include "engine/physics/CharacterJoint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

void CharacterJoint::OnEnable() { world().System<PhysicsWorld>().AddJoint(*this); }

void CharacterJoint::OnDisable() {
    if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) physics->RemoveJoint(*this);
}

// Without a record the joint is not registered, and the stored values are enough until it is.
void CharacterJoint::Changed() {
    if (!m_record) return;
    if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) physics->JointChanged(*this);
}

void CharacterJoint::setConnectedBody(Rigidbody* body) {
    if (body && &body->gameObject() == &gameObject()) {
        Debug::LogError("CharacterJoint on '" + gameObject().name() + "' cannot connect to its own body");
        return;
    }
    m_connectedBody = Ref<Rigidbody>(body);
    // Tells a joint set to null, which is tied to the world, from one whose body was destroyed
    // later; the Ref alone is empty in both cases.
    m_hasConnectedBody = body != nullptr;
    Changed();
}

void CharacterJoint::setAnchor(const Vector3& value) {
    if (!value.isFinite()) return;
    m_anchor = value;
    Changed();
}

void CharacterJoint::setAxis(const Vector3& value) {
    if (!value.isFinite()) return;
    m_axis = value;
    Changed();
}

void CharacterJoint::setSwingAxis(const Vector3& value) {
    if (!value.isFinite()) return;
    m_swingAxis = value;
    Changed();
}

// Clamped first, then ordered: (200, -30) becomes (177, -30) and is stored as -30..177.
void CharacterJoint::setTwistLimits(float low, float high) {
    if (!std::isfinite(low) || !std::isfinite(high)) return;
    low = std::clamp(low, -177.0f, 177.0f);
    high = std::clamp(high, -177.0f, 177.0f);
    if (low > high) std::swap(low, high);
    m_lowTwistLimit = low;
    m_highTwistLimit = high;
    Changed();
}

void CharacterJoint::setSwingLimits(float swing1, float swing2) {
    if (!std::isfinite(swing1) || !std::isfinite(swing2)) return;
    m_swing1Limit = std::clamp(swing1, 0.0f, 177.0f);
    m_swing2Limit = std::clamp(swing2, 0.0f, 177.0f);
    Changed();
}

void CharacterJoint::setEnableCollision(bool value) {
    m_enableCollision = value;
    Changed();
}

// A record may exist without a constraint, so being registered is not enough.
bool CharacterJoint::isSimulated() const { return m_record && m_record->constraint; }

}  // namespace engine
