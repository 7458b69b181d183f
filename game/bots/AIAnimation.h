#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "game/core/ManagedBehaviour.h"

namespace engine {
class Animator;
class Rigidbody;
}  // namespace engine

namespace game {

class hv_AIHitBox;
class hv_AIShooterAgent;

/// The body of one bot, on every copy: turns the agent's velocity (measured on the master, streamed to the
/// others) into the animator's locomotion parameters, plays the hit reactions, and on death frees the ragdoll
/// bodies, pushed away from where the fatal hit came from.
class hv_AIAnimation : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_AIAnimation)

    static constexpr float RagdollPush = 6.0f;  // m/s given to each freed body

    std::vector<engine::Ref<engine::Rigidbody>> mRigidBody;
    std::vector<engine::Ref<hv_AIHitBox>> HitBoxes;
    engine::Ref<engine::Animator> m_animator;
    engine::Vector3 localVelocity;
    float vertical = 0.0f;
    float horizontal = 0.0f;
    float turnSpeed = 0.0f;
    bool parent = false;
    engine::Vector3 velocity;
    float lastYRotation = 0.0f;
    float TurnLerp = 0.0f;
    float movementSpeed = 0.0f;
    bool ragdolled = false;

    void ControllerInfo();
    void Animate();
    void OnGetHit();
    /// Frees the ragdoll bodies (as many as there are both bodies and hit boxes), pushed away from `from`; a
    /// body without ragdoll parts falls as a whole.
    void Ragdolled(const engine::Vector3& from);
    void SetKinecmatic();

protected:
    void Awake() override;
    void OnUpdate() override;

private:
    void Push(engine::Rigidbody& body, const engine::Vector3& from) const;
    engine::Ref<hv_AIShooterAgent> AI;
};

}  // namespace game
