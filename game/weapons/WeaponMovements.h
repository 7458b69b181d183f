#pragma once
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/core/ManagedBehaviour.h"

namespace engine {
class Transform;
}

namespace game {

class hv_FirstPersonController;
class hv_Gun;

/// The lowered running pose of one weapon: while the player sprints on the ground and the gun neither fires nor
/// aims, the weapon eases into its run pose (its reload pose while reloading), and back to rest otherwise.
class hv_WeaponMovements : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_WeaponMovements)

    static constexpr float RunVelocity = 1.0f;  // m/s above which the run pose may show

    engine::Ref<hv_FirstPersonController> controller;
    engine::Vector3 moveTo = engine::Vector3::zero();    // run pose: local position
    engine::Vector3 rotateTo = engine::Vector3::zero();  // and Euler angles, degrees
    engine::Vector3 moveToReload = engine::Vector3::zero();
    engine::Vector3 rotateToReload = engine::Vector3::zero();
    float InSpeed = 15.0f;
    float OutSpeed = 12.0f;
    engine::Ref<engine::Transform> myTransform;
    float vel = 0.0f;
    engine::Quaternion DefaultRot = engine::Quaternion::identity();
    engine::Vector3 DefaultPos = engine::Vector3::zero();
    engine::Ref<hv_Gun> Gun;

    /// True when the weapon should take its run pose.
    bool InRunPose() const;

protected:
    void Awake() override;
    void OnUpdate() override;
};

}  // namespace game
