#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "game/core/Enums.h"
#include "game/network/NetworkHelper.h"

namespace engine {
class Behaviour;
class Rigidbody;
class Transform;
}  // namespace engine

namespace game {

class hv_GameManager;

/// A self-contained ragdoll body: released at its first frame, pushed with the velocity handed in, and able to run
/// its own kill-camera view and respawn wait. Player bodies use hv_BodyPartManager instead.
class hv_Ragdoll : public hv_NetworkHelper {
public:
    float m_ForceFactor = 1.0f;
    /// The kill camera's component, switched on by RespawnAfter.
    engine::Ref<engine::Behaviour> KillCam;
    engine::Ref<engine::Transform> RightHand;
    std::vector<engine::Ref<engine::Rigidbody>> m_Rigidbodies;
    engine::Vector3 m_velocity = engine::Vector3::zero();
    engine::Ref<hv_GameManager> m_manager;

    /// Kinematic = !m; on release each body gets the impulse m_velocity / frame time x m_ForceFactor (none
    /// when the frame time is not positive).
    void ChangeRagdoll(bool m);
    void GetVelocity(const engine::Vector3& m_vel) { m_velocity = m_vel; }
    /// Shows the kill camera for `killer`, keeps the weapons in the hand and starts Wait(PlayerRespawnTime).
    void RespawnAfter(const std::string& killer, engine::Transform* netRoot, int gundID, DamageCause cause);
    /// Waits 2/3 of t_time, then 1/3, spawns the local player into its side and removes camera and body.
    engine::Routine Wait(float t_time);

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace game
