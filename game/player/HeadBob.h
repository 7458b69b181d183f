#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class AudioSource;
class Transform;
}  // namespace engine

namespace game {

class hv_FirstPersonController;

/// The camera's bob while the player moves and its spring after a landing, on the head node (below the pitching
/// head pivot, above the camera), once per physics step. It only moves `head`; the player's root position gives
/// the speed.
class hv_HeadBob : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> head;  // the node moved; this object's transform when unset
    float headBobFrequency = 1.5f;
    float headBobFrequencyRunning = 1.5f;
    float headBobHeight = 0.3f;
    float headBobSwayAngle = 0.5f;
    float headBobSideMovement = 0.05f;
    float bobHeightSpeedMultiplier = 0.3f;
    float bobStrideSpeedLengthen = 0.3f;
    float jumpLandMove = 3.0f;
    float jumpLandTilt = 60.0f;
    std::shared_ptr<engine::AudioClip> jumpSound;  // optional; the controller plays its own
    std::shared_ptr<engine::AudioClip> landSound;
    engine::Ref<hv_FirstPersonController> character;
    engine::Vector3 originalLocalPos;
    float headBobCycle = 0.0f;
    float headBobFade = 0.0f;
    float springPos = 0.0f;
    float springVelocity = 0.0f;
    float springElastic = 1.1f;
    float springDampen = 0.8f;
    float springVelocityThreshold = 0.05f;
    float springPositionThreshold = 0.05f;
    engine::Vector3 prevPosition;
    engine::Vector3 prevVelocity;
    bool prevGrounded = true;
    float DefaultFrequemcy = 1.5f;

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    engine::Ref<engine::AudioSource> m_Audio;
};

}  // namespace game
