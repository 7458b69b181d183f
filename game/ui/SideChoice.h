#pragma once
// The side a player is given when he lets the game choose (the waiting room's entry, the menu's "JOIN").
#include "game/core/Enums.h"

namespace game {

/// All in a one-team mode; otherwise the team with fewer players besides the local one (Team1 on a tie).
Team AutomaticSide(bool oneTeamMode);

}  // namespace game
