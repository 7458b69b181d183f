/*
 * Moves the weapon holder and the camera root in a wave while the player moves, and times
 * footsteps from the same wave. OnUpdate picks amplitude, smoothing and phase step from the
 * controller's state; OnFixedUpdate passes the controller's values to Advance, which moves the
 * phase and eases the transforms towards it. The phase steps chosen in OnUpdate are those Advance
 * computed earlier, so a change of speed shows one pass later. When a weapon animates its own
 * movement, both hooks skip the bob and only the callback runs.
 */
#include "game/weapons/WeaponBob.h"

#include <cmath>

#include "engine/Engine.h"
#include "game/player/FirstPersonController.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr float TwoPi = 6.28318530718f;
constexpr float MovingVelocity = 0.1f;  // m/s above which the player counts as moving
constexpr float FootStepWave = 0.97f;
}  // namespace

void hv_WeaponBob::Awake() {
    hv_ManagedBehaviour::Awake();
    m_Transform = transform();
    // The current local pose becomes the rest pose that the bob swings around, so the holder must
    // be at rest when this runs.
    midpoint = transform().localPosition();
    localRotation = transform().localEulerAngles();
    player = transform().root().gameObject();
    if (!motor) motor = transform().root().gameObject().GetComponent<hv_FirstPersonController>();
}

void hv_WeaponBob::AnimatedThis(std::function<void(PlayerState)> callback, bool useAnim) {
    AnimateCallback = std::move(callback);
    m_useAnimation = useAnim;
}

void hv_WeaponBob::OnUpdate() {
    const hv_FirstPersonController* controller = motor.get();
    if (!controller) return;
    if (m_useAnimation) {
        if (AnimateCallback) AnimateCallback(controller->State);
        return;
    }
    // During a jump the parameters chosen before it stay in force.
    if (controller->State != PlayerState::Jumping) SelectParameters(controller->State, controller->VelocityMagnitude);
}

void hv_WeaponBob::SelectParameters(PlayerState state, float velocityMagnitude) {
    if (state == PlayerState::Running) {
        BobbingAmount = RunOscillationAmount;
        lerp = RunLerpSpeed;
        bobbingSpeed = tempRunSpeed;
        eulerZ = RunEulerZAmount;
        eulerX = RunEulerXAmount;
    } else if (velocityMagnitude > MovingVelocity) {
        BobbingAmount = WalkOscillationAmount;
        lerp = WalkLerpSpeed;
        bobbingSpeed = tempWalkSpeed;
        eulerZ = EulerZAmount;
        eulerX = EulerXAmount;
    } else if (velocityMagnitude < MovingVelocity) {
        lerp = WalkLerpSpeed;
        bobbingSpeed = tempIdleSpeed;
        eulerZ = EulerZAmount;
        eulerX = EulerXAmount;
        // Standing still keeps a tenth of the walking amplitude: 0.04 becomes 0.004.
        BobbingAmount = WalkOscillationAmount * 0.1f;
    }
}

void hv_WeaponBob::OnFixedUpdate() {
    hv_FirstPersonController* controller = motor.get();
    if (m_useAnimation || !controller) return;
    if (Advance(controller->speed(), controller->isGrounded(), controller->VelocityMagnitude, controller->State,
                engine::Time::smoothDeltaTime()))
        controller->PlayFootStepAudio(true);
}

bool hv_WeaponBob::Advance(float moveSpeed, bool grounded, float velocityMagnitude, PlayerState state, float dt) {
    engine::Transform* holder = m_Transform.get();
    if (!holder) return false;
    // A zero idle step zeroes all three phase steps, so the timer stands still once
    // SelectParameters has copied one of them.
    if (idleBobbingSpeed == 0.0f) {
        tempWalkSpeed = tempRunSpeed = tempIdleSpeed = 0.0f;
    } else {
        // Phase in radians per physics step: a move speed of 5 with multiplier 1 gives 0.3, so a
        // full cycle takes about 21 steps.
        tempWalkSpeed = moveSpeed * 0.06f * WalkSpeedMultiplier;
        tempRunSpeed = moveSpeed * 0.03f * RunSpeedMultiplier;
        tempIdleSpeed = idleBobbingSpeed;
    }
    // The vertical wave runs at twice the rate of the sideways one, so the weapon dips twice per
    // left-right swing, tracing a figure of eight.
    waveslice = std::sin(2.0f * timer);
    waveslice2 = std::sin(timer);
    timer += bobbingSpeed;
    // Subtracts one turn only, which is enough as long as a phase step stays below a full turn.
    if (timer > TwoPi) timer -= TwoPi;

    engine::Transform* cameraRoot = nullptr;
    if (hv_FirstPersonController* controller = motor.get()) cameraRoot = controller->CameraRoot.get();
    const float amount = BobbingAmount * Intensitity;
    Vector3 target = midpoint;
    // In the air, or at an exact zero of the wave such as the first step, the target is the rest
    // position and the rotations ease to identity.
    if (waveslice == 0.0f || !grounded) {
        holder->setLocalRotation(Quaternion::Slerp(holder->localRotation(), Quaternion::identity(), dt * 12.0f));
        if (cameraRoot)
            cameraRoot->setLocalRotation(
                    Quaternion::Slerp(cameraRoot->localRotation(), Quaternion::identity(), dt * lerp));
    } else if (velocityMagnitude <= MovingVelocity || state == PlayerState::Idle) {
        target = midpoint + Vector3(0.0f, waveslice * amount, 0.0f);
        holder->setLocalRotation(Quaternion::Slerp(holder->localRotation(), Quaternion::identity(), dt * 10.0f));
        if (cameraRoot)
            cameraRoot->setLocalRotation(
                    Quaternion::Slerp(cameraRoot->localRotation(), Quaternion::identity(), dt * lerp));
    } else {
        target = midpoint + Vector3(waveslice2 * amount, waveslice * amount, 0.0f);
        currentRotation = localRotation + Vector3(waveslice * eulerX, 0.0f, waveslice2 * eulerZ);
        holder->setLocalRotation(
                Quaternion::Slerp(holder->localRotation(), Quaternion::Euler(currentRotation), dt * lerp));
        // The camera root only rolls, at nine tenths of the weapon's roll angle, and in step with
        // it.
        if (cameraRoot)
            cameraRoot->setLocalRotation(Quaternion::Slerp(
                    cameraRoot->localRotation(), Quaternion::Euler(0.0f, 0.0f, waveslice2 * eulerZ * 0.9f), dt * lerp));
    }
    currentPosition = target;
    // Moves only part of the way each step, so a change of target between the cases above does not
    // make the weapon jump.
    holder->setLocalPosition(Vector3::Lerp(holder->localPosition(), target, dt * lerp));

    if (velocityMagnitude <= MovingVelocity) return false;
    // rightFoot makes the two peaks alternate, so one peak spanning several steps sounds once. The
    // wave stays above 0.97 for about 0.49 rad, so a phase step of 0.3 cannot skip over it.
    if (waveslice2 >= FootStepWave && !rightFoot) {
        rightFoot = true;
        return true;
    }
    if (waveslice2 <= -FootStepWave && rightFoot) {
        rightFoot = false;
        return true;
    }
    return false;
}

}  // namespace game
