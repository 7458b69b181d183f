#pragma once
// The weapon table's rows the weapon tests use (assets/GameData.json, AllWeapons).

namespace weapontest {

inline constexpr int RifleID = 0;    // "Assault Rifle", Machinegun, FireRate 0.1, reload 2.4 s
inline constexpr int PistolID = 1;   // FireRate 0.25
inline constexpr int ShotgunID = 2;  // FireRate 0.9, reload 3.2 s
inline constexpr int GrenadeID = 3;  // FireRate 1.2
inline constexpr int SniperID = 4;   // FireRate 1.4
inline constexpr int KnifeID = 6;    // FireRate 0.6, Range 2, Damage 50

}  // namespace weapontest
