/*
 * Turns a class into a loadout by starting from the assault choice, overriding only the names a
 * class changes and looking all four up in the settings asset.
 */
#include "game/weapons/PlayerClassLoadOut.h"

#include <string_view>

#include "game/core/GameData.h"

namespace game {

PlayerClassLoadOut PlayerClassLoadOut::Default(PlayerClass playerClass, const hv_GameData& data) {
    std::string_view primary = "Assault Rifle";
    std::string_view special = "Grenade";
    // A value outside the enum matches no case and keeps the Assault Rifle and the Grenade.
    switch (playerClass) {
    case PlayerClass::Assault: break;
    case PlayerClass::Recon: primary = "Sniper"; break;
    case PlayerClass::Support: primary = "Shotgun"; break;
    case PlayerClass::Engineer:
        primary = "SMG";
        special = "Molotov";
        break;
    }
    return {data.GetWeaponID(primary), data.GetWeaponID("Pistol"), data.GetWeaponID("Knife"),
            data.GetWeaponID(special)};
}

}  // namespace game
