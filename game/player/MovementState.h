#pragma once
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"

namespace game {

/// What the first-person controller reports of the local player's movement, for the parts that stream it to
/// the other clients and animate the body from it.
struct MovementState {
    engine::Vector3 velocity;   // the capsule's last move, m/s (world)
    engine::Vector2 moveInput;  // x sideways, y forward, each in -1..1
    PlayerState state = PlayerState::Idle;
    bool grounded = false;
    bool crouched = false;
    bool running = false;
    bool onLadder = false;
};

}  // namespace game
