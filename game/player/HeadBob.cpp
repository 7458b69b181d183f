/*
 * Offsets and tilts a head node each physics step from the motion of the root transform, whose
 * velocity it gets by differencing positions. A damped spring driven by changes in vertical
 * velocity is added to a sine cycle that advances with horizontal speed. Start has to run first,
 * because it captures the rest position to which each step adds its offset.
 */
#include "game/player/HeadBob.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/player/FirstPersonController.h"

namespace game {

void hv_HeadBob::Start() {
    if (!head) head = engine::Ref(transform());
    originalLocalPos = head->localPosition();
    if (!character) {
        if (auto* controller = transform().root().gameObject().GetComponent<hv_FirstPersonController>())
            character = engine::Ref(*controller);
    }
    auto* source = gameObject().GetComponent<engine::AudioSource>();
    if (!source) {
        source = &gameObject().AddComponent<engine::AudioSource>();
        source->setPlayOnAwake(false);
    }
    m_Audio = engine::Ref(*source);
    prevPosition = transform().root().position();
    // Keeps the configured walking value, since FixedUpdate overwrites headBobFrequency on each
    // step.
    DefaultFrequemcy = headBobFrequency;
}

void hv_HeadBob::FixedUpdate() {
    engine::Transform* node = head.get();
    const hv_FirstPersonController* controller = character.get();
    const float dt = engine::Time::deltaTime();
    if (!node || !controller || dt <= 0.0f) return;

    const engine::Vector3 position = transform().root().position();
    const engine::Vector3 velocity = (position - prevPosition) / dt;
    const engine::Vector3 change = velocity - prevVelocity;
    prevPosition = position;
    prevVelocity = velocity;

    // Landing from a 5 m/s fall gives change.y = 5, so from rest springVelocity becomes -5 * 0.8 =
    // -4 and, with a 0.02 s step, springPos becomes -0.08.
    springVelocity = (springVelocity - change.y - springPos * springElastic) * springDampen;
    springPos = engine::Mathf::Clamp(springPos + springVelocity * dt, -0.3f, 0.3f);
    // Both values must be small, since a moving spring also passes through position zero.
    if (std::fabs(springVelocity) < springVelocityThreshold && std::fabs(springPos) < springPositionThreshold) {
        springVelocity = 0.0f;
        springPos = 0.0f;
    }

    headBobFrequency = controller->State == PlayerState::Running ? headBobFrequencyRunning : DefaultFrequemcy;
    const float flatSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    // The frequency is a divisor, so a larger value slows the bob. At 5 m/s with a lengthening of
    // 0.3 the speed term is 5 / 2.5 = 2.
    if (headBobFrequency > 0.0f)
        headBobCycle += flatSpeed / (flatSpeed * bobStrideSpeedLengthen + 1.0f) * (dt / headBobFrequency);
    const float cycle = 2.0f * engine::Mathf::PI * headBobCycle;
    // Squaring makes the rise peak twice per cycle, between 0 and 0.25, while the sway swings
    // once.
    const float bobBase = -0.5f * std::sin(cycle);
    const float bob = bobBase * bobBase;
    const float sway = std::sin(cycle + engine::Mathf::PI * 0.5f);
    headBobFade = engine::Mathf::Lerp(headBobFade, flatSpeed < 0.1f ? 0.0f : 1.0f, dt);

    const float rise = springPos * jumpLandMove +
                       (flatSpeed * bobHeightSpeedMultiplier + 1.0f) * bob * headBobHeight * headBobFade;
    node->setLocalPosition(originalLocalPos + engine::Vector3(-sway * headBobSideMovement, rise, 0.0f));
    node->setLocalRotation(
            engine::Quaternion::Euler(-springPos * jumpLandTilt, 0.0f, headBobFade * sway * headBobSwayAngle));

    const bool grounded = controller->isGrounded();
    engine::AudioSource* audio = m_Audio.get();
    if (audio && grounded && !prevGrounded && landSound) audio->PlayOneShot(landSound);
    if (audio && !grounded && prevGrounded && jumpSound) audio->PlayOneShot(jumpSound);
    prevGrounded = grounded;
}

}  // namespace game
