#pragma once

namespace game {

/// Gives the map's "damageArea" markers a trigger volume of the marker's size with a repeating hv_DamageArea
/// (param "damagePerSecond") and its "deathZone" markers a volume with an hv_DeathZone (param "timeToDeath",
/// s). Returns how many areas and zones it made.
int AddDamageAreasAndDeathZones();

}  // namespace game
