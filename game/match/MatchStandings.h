#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/Enums.h"

namespace game {

/// One line of the match's standings: a room player or a bot of the bots' score table.
struct MatchStanding {
    std::string name;
    Team team = Team::None;
    int32_t kills = 0;
    int32_t deaths = 0;
    int32_t score = 0;
};

/// The match's standings, read the same way by every view of them (scoreboard, results screen, free-for-all
/// leader): the room's players and, while bots play, the bots' score table.
class MatchStandings {
public:
    /// True in a team mode (any room mode but free-for-all): the standings are grouped by team.
    static bool ByTeam();
    /// Grouped by team when byTeam (Team1, then Team2, then the rest); then by kills, a player before a bot, then
    /// by actor number (bots in table order).
    static std::vector<MatchStanding> Read(bool byTeam);
};

}  // namespace game
