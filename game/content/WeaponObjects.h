#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/AssetParser.h"

namespace engine {
class Transform;
}

namespace game {

class hv_Gun;
class hv_NetworkGun;

/// What a weapon object carries beyond its weapon record (which holds how it fires): its look and its sounds.
/// One per weapon record, by record name, in the asset "WeaponObjects" (assets/WeaponObjects.json).
struct WeaponObjectSettings {
    std::string name;       // the weapon record's Name
    float length = 0.5f;    // m, of the simple model; the muzzle sits at its front
    float drawTime = 0.3f;  // s of the draw and the put-away clips (the record's timings give the others)
    std::string fireSound;
    std::vector<std::string> reloadSounds;  // up to three: out, in, cock
};

/// The asset of every weapon object's settings.
struct WeaponObjectTable {
    std::vector<WeaponObjectSettings> weapons;
};

/// Name of the resource the table is loaded from.
inline constexpr std::string_view WeaponObjectsResource = "WeaponObjects";

/// The world's table, loaded on first use (empty, with a logged error, when the asset is missing or malformed).
const std::vector<WeaponObjectSettings>& AllWeaponObjectSettings();
/// The settings of the weapon record named `name`; null when the record has no weapon object.
const WeaponObjectSettings* WeaponObjectSettingsFor(std::string_view name);

/// The first-person weapon object of record `gunID` under `holder`, inactive (the loadout manager draws it): a
/// box model, a muzzle point at its front, its sound emitter and clips, an hv_Gun with the record's
/// magazine, reserve, spread, shot, fire modes and projectile, and its hv_WeaponAnimation: draw and put-away
/// clips of drawTime, fire clips of the record's FireRate, a reload of the record's ReloadTime (round by
/// round for a Shotgun), and for a Grenade a throw clip whose "ThrowGrenade" mark releases the projectile.
/// Null when the record has no weapon object.
hv_Gun* AddWeaponObject(engine::Transform& holder, int gunID);
/// The third-person copy of `local` under `weaponRoot`, inactive (the player's sync shows it): a box model, a
/// muzzle with a one-shot flash, a 3D sound emitter, the left hand's target and an hv_NetworkGun mirroring
/// `local`.
hv_NetworkGun* AddRemoteWeaponObject(engine::Transform& weaponRoot, hv_Gun& local);

/// Both objects of every weapon record with content: first-person ones under `holder`, their third-person
/// copies under `weaponRoot`; returns the first-person weapons in record order (the loadout's AllGuns).
std::vector<hv_Gun*> AddAllWeaponObjects(engine::Transform& holder, engine::Transform& weaponRoot);

/// Folder of the weapon sound clips in the asset folder (written by scripts/make-weapon-sounds.py).
inline constexpr std::string_view WeaponSoundFolder = "sounds/weapons";

}  // namespace game

/// Reads the table: an object with "weapons", an array of objects with "name" and the fields above (missing
/// fields keep their defaults; unknown fields and wrong types are refused, naming the field).
template <>
struct engine::AssetParser<game::WeaponObjectTable> {
    static engine::Result<game::WeaponObjectTable> Parse(const nlohmann::json& json);
};
