#pragma once
#include <cstdint>

namespace game {

inline constexpr int32_t GunPickUpManagerViewID = 920;
inline constexpr int32_t ItemManagerViewID = 921;
inline constexpr int32_t DropDispacherViewID = 922;

/// Kit templates the air drops deliver, and the caller a player throws.
inline constexpr const char* AirDropMedicalKit = "AirDropMedicalKit";
inline constexpr const char* AirDropAmmoKit = "AirDropAmmoKit";
inline constexpr const char* DropCallerTemplate = "DropCaller";

/// Adds to the map scene being built the weapon pick-up manager with the map's "weaponPickup" markers (param
/// "weapon" names the weapon, "bullets" and "clips" its ammunition), the item manager with a kit for each "kit"
/// marker ("type" Ammo or Medical, "amount", "respawnTime"), and the air-drop dispatcher (kit 0 medical, kit 1
/// ammunition). Registers the weapons' pick-up templates, the delivered kits and the drop caller when the world
/// has none of those names. Returns how many pick-ups and kits it placed.
int AddPickUpsAndKits();

}  // namespace game
