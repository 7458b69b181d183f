#pragma once
#include <functional>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class hv_FirstPersonController;

/// The procedural bob and tilt of the weapon holder while the player walks and runs, and the timing of the
/// local footsteps (two per bob cycle). The parameters follow the controller's state every frame; the motion
/// runs in the physics step, where the phase advances by one step's worth each time.
class hv_WeaponBob : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_WeaponBob)

    float WalkSpeedMultiplier = 1.0f;
    float RunSpeedMultiplier = 1.0f;
    float EulerZAmount = 5.0f;  // degrees of roll while walking
    float RunEulerZAmount = 5.0f;
    float EulerXAmount = 5.0f;  // degrees of pitch while walking
    float RunEulerXAmount = 5.0f;
    float idleBobbingSpeed = 0.1f;  // phase step when standing; 0 switches the bob off
    float WalkOscillationAmount = 0.04f;
    float RunOscillationAmount = 0.1f;
    float WalkLerpSpeed = 2.0f;
    float RunLerpSpeed = 4.0f;
    engine::Vector3 midpoint = engine::Vector3::zero();       // rest local position
    engine::Vector3 localRotation = engine::Vector3::zero();  // rest local rotation, degrees
    engine::Ref<engine::GameObject> player;
    float timer = 0.0f;  // radians, in [0, 2 pi]
    float lerp = 2.0f;
    float bobbingSpeed = 0.0f;
    engine::Ref<hv_FirstPersonController> motor;
    float BobbingAmount = 0.0f;
    float tempWalkSpeed = 0.0f, tempRunSpeed = 0.0f, tempIdleSpeed = 0.0f;
    float waveslice = 0.0f, waveslice2 = 0.0f;
    bool isAim = false;
    float eulerZ = 0.0f, eulerX = 0.0f;
    bool rightFoot = false;
    float Intensitity = 1.0f;  // 0.01 while aiming
    engine::Ref<engine::Transform> m_Transform;
    engine::Vector3 currentPosition = engine::Vector3::zero();
    engine::Vector3 currentRotation = engine::Vector3::zero();
    std::function<void(PlayerState)> AnimateCallback;

    bool useAnimation() const { return m_useAnimation; }
    /// A weapon that animates its own movement switches the procedural bob off (`useAnim`) and is called with
    /// the controller's state every frame instead.
    void AnimatedThis(std::function<void(PlayerState)> callback, bool useAnim);

    /// The per-frame choice of amplitude, smoothing and phase step for `state` at `velocityMagnitude` m/s.
    void SelectParameters(PlayerState state, float velocityMagnitude);
    /// One physics step of the motion with `dt` the smoothed frame time; true when it played a footstep.
    bool Advance(float moveSpeed, bool grounded, float velocityMagnitude, PlayerState state, float dt);

protected:
    void Awake() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;

private:
    bool m_useAnimation = false;
};

}  // namespace game
