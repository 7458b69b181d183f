#pragma once
#include <string_view>

namespace game {

/// The physics layers the game names beyond the engine's built-in ones: the hit boxes of player bodies sit on
/// "Player" (bullets, knives and explosion sight rays reach them there, while remote copies' roots and capsules
/// sit on "Ignore Raycast").
struct PlayerLayers {
    static constexpr int Player = 8;
    static constexpr std::string_view PlayerName = "Player";

    /// Names the game's layers in the current world; run before any player body is built.
    static void Name();
};

}  // namespace game
