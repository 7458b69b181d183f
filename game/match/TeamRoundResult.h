#pragma once
#include "game/core/Enums.h"

namespace realtime {
class Hashtable;
}

namespace game {

/// The end of a round between two sides, read from the room's team scores; shared by the team modes.
class TeamRoundResult {
public:
    /// The side with the higher room score; Team::None for a tie.
    static Team LeadingTeam();
    /// Writes the final screen: the leading side's name, or the no-winner text for a tie.
    static void ShowFinalText();
    /// The local player's side leads (a tie has no winner, a player without a side included).
    static bool LocalPlayerWon();
    /// The changed room properties include a team score ("rTs1" or "rTs2").
    static bool TeamScoreChanged(const realtime::Hashtable& changed);
};

}  // namespace game
