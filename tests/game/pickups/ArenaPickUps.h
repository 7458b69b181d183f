#pragma once
#include "game/pickups/PickUpId.h"

namespace pickuptest {

/// The Arena's one weapon marker.
inline constexpr game::PickUpId LevelShotgun{0, 0};

}  // namespace pickuptest
