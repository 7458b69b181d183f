#pragma once
#include "game/core/Enums.h"

namespace engine {
class World;
}

namespace game {

/// Fixed scene view ids of the match's networked managers (the same on every client).
inline constexpr int32_t GameManagerViewID = 900;
inline constexpr int32_t MatchTimerViewID = 901;
inline constexpr int32_t Team1FlagViewID = 930;
inline constexpr int32_t Team2FlagViewID = 931;
inline constexpr int32_t KickVotationViewID = 932;
/// How long a dropped flag lies before it goes home, when its map marker gives no "returnTime", s.
inline constexpr float DefaultFlagReturnTime = 15.0f;

struct MatchSceneOptions {
    /// How the scene's rounds follow one another (authored per scene).
    RoundStyle roundStyle = RoundStyle::Rounds;
};

/// Makes every map scene of the world a match scene: adds the in-match interface, the network callbacks
/// hub, the game manager, the match timer with the room settings, the idle watch, the kick vote, one rule
/// component per mode, the capture-the-flag flags on the "flag" markers and a spawn point on each "spawn"
/// marker. Returns the hook id (engine::MapSceneHooks).
int InstallMatchScene(engine::World& world, MatchSceneOptions options = {});

}  // namespace game
