#pragma once
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"

namespace game {

/// The movement values the owner's state stream carries, filled by the first-person controller every physics
/// step (and read by the body animation on the owner). Position and rotation are the root's own pose.
struct PlayerSyncInput {
    PlayerState State = PlayerState::Idle;
    bool isGrounded = true;
    engine::Vector3 Velocity = engine::Vector3::zero();  // m/s, world
    float StepInterval = 5.0f;                           // footstep cycle distance walking
    float RunStepInterval = 8.0f;                        // footstep cycle distance running

    bool isCrouched() const { return State == PlayerState::Crouching; }
    bool isRunning() const { return State == PlayerState::Running; }
};

}  // namespace game
