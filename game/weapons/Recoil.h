#pragma once
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "game/core/ManagedBehaviour.h"

namespace engine {
class Transform;
}

namespace game {

class hv_GunManager;

/// The view kick of each shot, on the view rig above the player's camera and weapons: at start it puts itself
/// under a new "Recoil" pivot, which each shot pitches upwards by up to MaxRecoil degrees and which then eases
/// back to rest. Shots fire along the camera's forward, so the kick raises the aim.
class hv_Recoil : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_Recoil)

    /// s a shot keeps kicking even when the gun does not report itself firing (touch fire).
    static constexpr float KickHold = 0.12f;

    float MaxRecoil = 5.0f;                               // degrees
    engine::Ref<engine::Transform> m_Transform;           // the recoil pivot
    engine::Vector3 RecoilRot = engine::Vector3::zero();  // rest Euler angles of the pivot, degrees
    float Recoil = 0.0f;                                  // kick still to come, degrees
    engine::Ref<hv_GunManager> GunManager;
    float RecoilSpeed = 2.0f;

    /// One shot's kick: `amount` degrees more (up to MaxRecoil), eased at `speed`.
    void SetRecoil(float amount, float speed);
    /// Degrees the pivot is pitched upwards from its rest.
    float KickAngle() const;

protected:
    void Start() override;
    void OnUpdate() override;

private:
    double m_kickUntil = -1.0;
};

}  // namespace game
