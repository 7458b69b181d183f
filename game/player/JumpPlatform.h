#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Behaviour.h"

namespace game {

/// A jump pad: the local player (a collider tagged "Player") entering its trigger volume is thrown upwards at
/// JumpForce m/s by its first-person controller at its next step on the ground.
class hv_JumpPlatform : public engine::Behaviour {
public:
    float JumpForce = 14.0f;                       // m/s upwards
    std::shared_ptr<engine::AudioClip> JumpSound;  // played at the pad, optional

protected:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
