#pragma once
#include "game/core/Enums.h"

namespace game {

class hv_GameData;

/// The four weapons of one player class, as weapon identifiers (indexes into the settings asset's weapon
/// table); -1 leaves the slot empty.
struct PlayerClassLoadOut {
    int primary = -1;
    int secondary = -1;
    int Knife = -1;
    int Special = -1;

    /// The class's standard loadout, resolved by weapon name in the settings asset's weapon table (a name the
    /// table lacks gives -1).
    static PlayerClassLoadOut Default(PlayerClass playerClass, const hv_GameData& data);
};

}  // namespace game
