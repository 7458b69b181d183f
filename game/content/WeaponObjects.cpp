/*
 * Builds the weapon objects that a player carries and that others see, from two sources joined by
 * name: the game data's weapon records and the table of looks and sounds parsed here.
 * AddAllWeaponObjects walks the records and makes a first-person weapon for each one with
 * settings, then its third-person copy, which takes its values from the first. Objects are
 * switched off before their components are added, and the builders leave them that way. The
 * settings table and the sound clips are cached per world, failures included, so later weapons
 * reuse them.
 */
#include "game/content/WeaponObjects.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "engine/Engine.h"
#include "engine/animation/LegacyAnimation.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "game/core/GameData.h"
#include "game/weapons/Gun.h"
#include "game/weapons/RemoteWeapon.h"
#include "game/weapons/WeaponAnimation.h"

namespace game {

namespace {

constexpr float ModelHeight = 0.08f;     // m, of the box models
constexpr float ReloadEndsShare = 0.1f;  // of a round-by-round reload's time, for its opening and for its closing

// The settings vector that callers see lives either in asset or in none, so a reference can be
// returned in both cases. The flag loaded records that a load was tried, not that it worked.
struct WeaponObjectsState {
    bool loaded = false;
    std::shared_ptr<const WeaponObjectTable> asset;
    std::vector<WeaponObjectSettings> none;  // handed out without the asset
};

// Clips are read once per world and shared by every weapon object that plays them.
struct WeaponSoundCache {
    // The transparent comparator lets Sound look up a string_view without building a std::string
    // first.
    std::map<std::string, std::shared_ptr<engine::AudioClip>, std::less<>> clips;
};

// Gives null for an empty name and for a clip that can't be loaded, so a weapon without a sound is
// a normal case here.
std::shared_ptr<engine::AudioClip> Sound(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& cache = engine::WorldStatic<WeaponSoundCache>().clips;
    // A hit may hold null: that name failed earlier, and the file is not tried again.
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const std::string path =
            engine::Resources::assetsDir() + "/" + std::string(WeaponSoundFolder) + "/" + std::string(name) + ".wav";
    auto loaded = engine::AudioClip::LoadWav(path);  // a missing file is logged; the weapon stays silent
    std::shared_ptr<engine::AudioClip> clip = loaded.ok() ? loaded.value() : nullptr;
    // Stored even when null, which keeps a missing file from being read and logged again for each
    // weapon that names it.
    cache.emplace(std::string(name), clip);
    return clip;
}

engine::GameObject& AddChild(engine::Transform& parent, const std::string& name, const engine::Vector3& at) {
    engine::GameObject& child = engine::GameObject::Create(name);
    // Parented before the position is set, so the offset is measured in the parent's frame.
    child.transform().SetParent(&parent);
    child.transform().setLocalPosition(at);
    return child;
}

// The box is centred half a length forward, so it starts at the weapon's origin and ends where the
// callers put the muzzle. A length of 0.5 puts the centre at 0.25 and the front at 0.5.
engine::GameObject& AddModel(engine::Transform& parent, float length) {
    engine::GameObject& model = AddChild(parent, "Model", engine::Vector3(0, 0, length * 0.5f));
    model.transform().setLocalScale(engine::Vector3(ModelHeight * 0.6f, ModelHeight, length));
    model.AddComponent<engine::MeshRenderer>().setPrimitive(engine::PrimitiveType::Cube);
    return model;
}

// Registers the clip and returns a record with the same name and length, so that what the gun
// reads can't drift from what the component plays.
WeaponClip AddWeaponClip(engine::Animation& clips, const std::string& name, float length) {
    clips.AddClip(name, length, engine::WrapMode::Once);
    return WeaponClip{name, length};
}

// The clips of the box models carry no motion: they give the gun its timings and the throw its mark.
void AddWeaponAnimation(engine::GameObject& weapon, const hv_GunInfo& record, const WeaponObjectSettings& s,
                        hv_Gun& gun) {
    auto& clips = weapon.AddComponent<engine::Animation>();
    clips.setPlayAutomatically(false);
    auto& animation = weapon.AddComponent<hv_WeaponAnimation>();
    animation.m_AnimationType = AnimationType::Animation;
    animation.ParentGun = engine::Ref<hv_Gun>(gun);
    animation.DrawName = AddWeaponClip(clips, "Draw", s.drawTime);
    animation.TakeOut = AddWeaponClip(clips, "Hide", s.drawTime);
    // A negative FireRate becomes a clip of zero length.
    const float fireLength = std::max(record.FireRate, 0.0f);
    switch (record.Type) {
    case GunType::Knife:
        animation.FireAimAnimation = AddWeaponClip(clips, "Attack", fireLength);
        animation.QuickFireAnim = AddWeaponClip(clips, "QuickAttack", fireLength);
        break;
    case GunType::Grenade: {
        // The projectile leaves on the clip's event rather than directly on the shot, so this flag
        // and the event below belong together.
        gun.ThrowByAnimation = true;
        // The clip must last at least until the release mark. With a FireRate of 0.5 and a
        // DelayFire of 0.8 it lasts 0.8, and the event at 0.8 still falls within it.
        animation.FireAimAnimation = AddWeaponClip(clips, "Throw", std::max(fireLength, gun.DelayFire));
        engine::AnimationEvent release;
        release.time = gun.DelayFire;
        // The method is named by text, so the compiler won't notice if the two stop matching.
        release.functionName = "ThrowGrenade";
        // The state is used without a null check; it relies on the clip having just been added
        // under this same name.
        clips.GetState("Throw")->AddEvent(release);
        break;
    }
    default:
        animation.FireAnimations = {AddWeaponClip(clips, "Fire", fireLength)};
        animation.FireAimAnimation = AddWeaponClip(clips, "AimFire", fireLength);
        break;
    }
    // Knives and grenades get no reload clips at all.
    if (record.Type == GunType::Knife || record.Type == GunType::Grenade) return;
    if (record.Type != GunType::Shotgun) {
        animation.ReloadName = AddWeaponClip(clips, "Reload", record.ReloadTime);
        return;
    }
    // A full round-by-round reload takes the record's reload time: opening, one insert per round, closing.
    const float ends = record.ReloadTime * ReloadEndsShare;
    animation.StartReloadAnim = AddWeaponClip(clips, "StartReload", ends);
    animation.AfterReloadAnim = AddWeaponClip(clips, "AfterReload", ends);
    // At least one round, so the division below can't be by zero.
    const int rounds = std::max(record.BulletsPerClip, 1);
    // Seconds per inserted round, also used as the insert clip's length. A ReloadTime of 3 with 6
    // rounds gives 0.3 for each end and (3 - 0.6) / 6 = 0.4 per round.
    animation.InsertSpeed = (record.ReloadTime - 2.0f * ends) / static_cast<float>(rounds);
    animation.InsertAnim = AddWeaponClip(clips, "Insert", animation.InsertSpeed);
}

}  // namespace

const std::vector<WeaponObjectSettings>& AllWeaponObjectSettings() {
    auto& table = engine::WorldStatic<WeaponObjectsState>();
    if (!table.loaded) {
        // Set before the attempt, so a failed load is logged once and not repeated on every call.
        table.loaded = true;
        auto read = engine::Resources::Load<WeaponObjectTable>(WeaponObjectsResource);
        if (read.ok())
            table.asset = read.value();
        else
            engine::Debug::LogError("No weapon objects: " + read.error().message);
    }
    return table.asset ? table.asset->weapons : table.none;
}

// Linear search with an exact match; if two entries share a name, the first wins. The pointer
// leads into the world's table, so it must not outlive that.
const WeaponObjectSettings* WeaponObjectSettingsFor(std::string_view name) {
    for (const WeaponObjectSettings& s : AllWeaponObjectSettings())
        if (s.name == name) return &s;
    return nullptr;
}

hv_Gun* AddWeaponObject(engine::Transform& holder, int gunID) {
    const hv_GameData* data = GetGameData();
    // All refusals come before the object is created, so a null result leaves nothing behind under
    // the holder.
    if (!data || gunID < 0 || gunID >= static_cast<int>(data->AllWeapons.size())) return nullptr;
    const hv_GunInfo& record = data->AllWeapons[static_cast<size_t>(gunID)];
    const WeaponObjectSettings* s = WeaponObjectSettingsFor(record.Name);
    if (!s) return nullptr;
    engine::GameObject& weapon = engine::GameObject::Create(record.Name);
    // Inactive before its components come: the gun's one-time set-up must see the values below.
    weapon.SetActive(false);
    weapon.transform().SetParent(&holder);
    weapon.transform().setLocalPosition(engine::Vector3(0.2f, -0.2f, 0.3f));
    AddModel(weapon.transform(), s->length);
    engine::GameObject& muzzle = AddChild(weapon.transform(), "Muzzle", engine::Vector3(0, 0, s->length));
    weapon.AddComponent<engine::AudioSource>().setPlayOnAwake(false);
    auto& gun = weapon.AddComponent<hv_Gun>();
    gun.GunID = gunID;
    gun.bulletsPerClip = record.BulletsPerClip;
    gun.numberOfClips = record.ReserveMagazines;
    // The cap is twice the starting reserve: a record with 3 magazines starts with 3 and can hold
    // 6.
    gun.maxNumberOfClips = record.ReserveMagazines * 2;
    gun.baseSpread = record.BaseSpread;
    gun.maxSpread = record.MaxSpread;
    gun.spreadPerSecond = record.SpreadPerSecond;
    gun.decreaseSpreadPerSec = record.DecreaseSpreadPerSec;
    gun.bulletSpeed = record.BulletSpeed;
    gun.impactForce = record.ImpactForce;
    gun.pelletsPerShot = record.PelletsPerShot;
    gun.roundsPerBurst = record.RoundsPerBurst;
    gun.lagBetweenShots = record.LagBetweenShots;
    gun.CanAuto = record.FireModes.Auto;
    gun.CanSemi = record.FireModes.Semi;
    gun.CanSingle = record.FireModes.Single;
    gun.grenade = record.Projectile;
    gun.AimFog = record.AimFog;
    gun.AimSmooth = 8.0f;
    gun.AimPosition = engine::Vector3(0.0f, -0.12f, 0.25f);
    gun.muzzlePoint = engine::Ref<engine::Transform>(muzzle.transform());
    gun.FireSound = Sound(s->fireSound);
    gun.DryFireSound = Sound("dry_fire");
    gun.TakeSound = Sound("take");
    // Maps list positions to the gun's three separate fields: entry 0 goes to ReloadSound, entry 1
    // to ReloadSound2. A shorter list leaves the remaining fields untouched.
    std::shared_ptr<engine::AudioClip>* reloadClips[] = {&gun.ReloadSound, &gun.ReloadSound2, &gun.ReloadSound3};
    for (size_t i = 0; i < s->reloadSounds.size() && i < std::size(reloadClips); ++i)
        *reloadClips[i] = Sound(s->reloadSounds[i]);
    // Needs the gun component in place, as it links to it, reads its DelayFire and may set
    // ThrowByAnimation.
    AddWeaponAnimation(weapon, record, *s, gun);
    return &gun;
}

hv_NetworkGun* AddRemoteWeaponObject(engine::Transform& weaponRoot, hv_Gun& local) {
    // The first-person weapon has not been set up yet (it is inactive): its record is read by identifier.
    const hv_GameData* data = GetGameData();
    const WeaponObjectSettings* s = data ? WeaponObjectSettingsFor(data->GetWeapon(local.GunID).Name) : nullptr;
    // Unlike the first-person builder, this one doesn't give up without settings; it falls back to
    // the length that the settings struct has by default.
    const float length = s ? s->length : 0.5f;
    engine::GameObject& weapon = engine::GameObject::Create(local.gameObject().name() + " (remote)");
    weapon.SetActive(false);
    weapon.transform().SetParent(&weaponRoot);
    engine::GameObject& model = AddModel(weapon.transform(), length);
    engine::GameObject& muzzle = AddChild(weapon.transform(), "Muzzle", engine::Vector3(0, 0, length));
    auto& flash = muzzle.AddComponent<engine::ParticleSystem>();
    flash.main().duration = 0.05f;
    flash.main().loop = false;
    flash.main().playOnAwake = false;
    flash.main().startLifetime = engine::MinMaxRange{0.05f};
    // No steady emission: each play gives a single burst of 6 particles at time 0.
    flash.emission().rateOverTime = 0.0f;
    flash.emission().bursts = {{0.0f, 6}};
    weapon.AddComponent<engine::AudioSource>().setSpatialBlend(1.0f);
    auto& remote = weapon.AddComponent<hv_NetworkGun>();
    remote.LocalGun = engine::Ref<hv_Gun>(local);
    remote.MuzzleFlash = engine::Ref<engine::ParticleSystem>(flash);
    remote.LeftHandPosition = engine::Ref<engine::Transform>(
            AddChild(weapon.transform(), "LeftHand", engine::Vector3(0, 0, length * 0.5f)).transform());
    remote.Bullet = local.grenade;
    // Only a weapon with a projectile hands over its box model; for the others the reference stays
    // unset.
    if (!local.grenade.empty()) remote.DesactiveOnOffAmmo = engine::Ref<engine::GameObject>(model);
    return &remote;
}

// Records without settings are skipped, so a position in the result is not a gunID. If record 1 of
// 0, 1 and 2 has none, the list holds guns 0 and 2 at positions 0 and 1; use GunID to get back to
// the record.
std::vector<hv_Gun*> AddAllWeaponObjects(engine::Transform& holder, engine::Transform& weaponRoot) {
    std::vector<hv_Gun*> guns;
    const hv_GameData* data = GetGameData();
    if (!data) return guns;
    for (int id = 0; id < static_cast<int>(data->AllWeapons.size()); ++id) {
        if (hv_Gun* gun = AddWeaponObject(holder, id)) {
            AddRemoteWeaponObject(weaponRoot, *gun);
            guns.push_back(gun);
        }
    }
    return guns;
}

}  // namespace game

namespace {

// A missing key leaves the default in out. A key of the wrong type, null included, makes the JSON
// library throw, and the exception passes through Parse to its caller.
template <class T>
void Read(const nlohmann::json& row, const char* key, T& out) {
    if (row.contains(key)) out = row.at(key).get<T>();
}

// A clip name is a file name in the sound folder, never a path.
bool PlainClipName(const std::string& name) {
    // The cast matters: isalnum is undefined for negative values, which a plain char can have.
    // "mag_out-2" passes, while "../x" fails on its first character.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-';
    });
}

}  // namespace

// Stops at the first bad entry and returns its position and field, so a table is either complete
// or not returned at all.
engine::Result<game::WeaponObjectTable>
engine::AssetParser<game::WeaponObjectTable>::Parse(const nlohmann::json& json) {
    using game::WeaponObjectSettings;
    // Must list every key read below; a field added to the reads but not here would be refused as
    // unknown.
    static constexpr std::string_view Known[] = {"name", "length", "drawTime", "fireSound", "reloadSounds"};
    if (!json.is_object() || !json.contains("weapons") || !json.at("weapons").is_array())
        return Failure("weapons: an array is expected");
    game::WeaponObjectTable table;
    for (size_t i = 0; i < json.at("weapons").size(); ++i) {
        const nlohmann::json& row = json.at("weapons").at(i);
        const std::string at = "weapons[" + std::to_string(i) + "]";
        if (!row.is_object()) return Failure(at + ": an object is expected");
        // Catches misspelled keys, which would otherwise silently leave the default in place.
        for (const auto& field : row.items())
            if (std::find(std::begin(Known), std::end(Known), field.key()) == std::end(Known))
                return Failure(at + "." + field.key() + ": unknown field");
        WeaponObjectSettings s;
        Read(row, "name", s.name);
        if (s.name.empty()) return Failure(at + ".name: a weapon record's name is expected");
        Read(row, "length", s.length);
        Read(row, "drawTime", s.drawTime);
        Read(row, "fireSound", s.fireSound);
        Read(row, "reloadSounds", s.reloadSounds);
        // Written as a negated comparison so that NaN would be refused too.
        if (!(s.length > 0.0f)) return Failure(at + ".length: more than 0");
        if (!(s.drawTime >= 0.0f)) return Failure(at + ".drawTime: 0 or more");
        // Matches the three reload fields that AddWeaponObject can fill.
        if (s.reloadSounds.size() > 3) return Failure(at + ".reloadSounds: three at most");
        // An empty fireSound is allowed and means silence, but an empty entry in reloadSounds is
        // refused below.
        if (!s.fireSound.empty() && !PlainClipName(s.fireSound))
            return Failure(at + ".fireSound: letters, digits, '_' and '-' only");
        for (const std::string& clip : s.reloadSounds)
            if (!PlainClipName(clip)) return Failure(at + ".reloadSounds: letters, digits, '_' and '-' only");
        table.weapons.push_back(std::move(s));
    }
    return table;
}
