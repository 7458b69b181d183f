/*
 * Checks that the weapon data fits together: the records in the game data, the settings and sound
 * files of the weapon objects, the class loadouts, and the pool and projectile templates of a map
 * scene. Records are tied to objects by name and by their index in AllWeapons, which is also the
 * weapon ID, so renaming or reordering a record can break several tests here. The last test feeds
 * the object table's parser small JSON texts and checks which field its error names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/Engine.h"
#include "engine/maps/MapData.h"
#include "engine/maps/MapLoader.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "game/content/WeaponContent.h"
#include "game/content/WeaponObjects.h"
#include "game/core/GameData.h"
#include "game/effects/ObjectPooling.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/PlayerClassLoadOut.h"
#include "game/weapons/Projectile.h"
#include "game/weapons/RemoteWeapon.h"
#include "tests/support/TestWorld.h"

using namespace game;

namespace {

// Works by exclusion: a type added later counts as a firearm, and so must meet the bullet speed
// check, until it is named here.
bool IsFirearm(GunType type) { return type != GunType::Knife && type != GunType::Grenade; }

// Clip names carry neither folder nor extension; both are added here. Only the file's presence is
// tested, not whether it can be played.
bool SoundFileExists(std::string_view clip) {
    return std::filesystem::exists(engine::Resources::assetsDir() + "/" + std::string(WeaponSoundFolder) + "/" +
                                   std::string(clip) + ".wav");
}

}  // namespace

// Every weapon record is complete and playable, and has a weapon object whose values fit its family.
TEST(WeaponContent, EveryWeaponRecordIsCompleteAndHasAFittingWeaponObject) {
    hvtest::TestWorld tw;
    // Installed before the checks because the Grenade case asks this world's templates for the
    // projectile by name.
    InstallWeaponContent(tw.world());
    const hv_GameData& data = *GetGameData();
    // An exact count, so adding or removing a weapon means changing this number too. It also stops
    // the test before record 0 of an empty table could be read.
    ASSERT_EQ(data.AllWeapons.size(), 9u);
    std::set<std::string> names;
    for (const hv_GunInfo& w : data.AllWeapons) {
        SCOPED_TRACE(w.Name);
        EXPECT_FALSE(w.Name.empty());
        // Insert reports false for a name already in the set. Names must be unique because both
        // the weapon ID and the object settings are looked up by name.
        EXPECT_TRUE(names.insert(w.Name).second) << "names are unique";
        EXPECT_GT(w.Damage, 0);
        EXPECT_GT(w.FireRate, 0.0f);
        EXPECT_GT(w.ReloadTime, 0.0f);
        EXPECT_GT(w.Range, 0);
        EXPECT_FALSE(w.PickUpTemplate.empty());
        EXPECT_FALSE(w.GunIcon.empty());
        if (w.Type == GunType::Knife) {
            EXPECT_LE(w.Range, 3) << "a knife reaches arm's length";
        }

        EXPECT_GE(w.BulletsPerClip, 1) << "a weapon that can fire has at least one round loaded";
        EXPECT_GE(w.ReserveMagazines, 0);
        EXPECT_LE(w.BaseSpread, w.MaxSpread);
        EXPECT_TRUE(w.FireModes.Auto || w.FireModes.Semi || w.FireModes.Single);
        // Compares two conditions, so it holds in both directions: a grenade without a projectile
        // fails, and so does a pistol that names one.
        EXPECT_EQ(w.Projectile.empty(), w.Type != GunType::Grenade) << "only thrown weapons name a projectile";
        // Rules that hold for one family only. Types without a case of their own need to meet just
        // the common checks.
        switch (w.Type) {
        case GunType::Shotgun: EXPECT_GT(w.PelletsPerShot, 1); break;
        case GunType::Burst:
            EXPECT_GT(w.RoundsPerBurst, 1);
            EXPECT_TRUE(w.FireModes.Semi) << "the burst mode is the weapon's own";
            break;
        case GunType::Machinegun: EXPECT_TRUE(w.FireModes.Auto); break;
        case GunType::Pistol: EXPECT_FALSE(w.FireModes.Auto); break;
        case GunType::Knife: EXPECT_EQ(w.ReserveMagazines, 0); break;
        case GunType::Grenade:
            // A thrown weapon holds a single round; further throws come out of the reserve.
            EXPECT_EQ(w.BulletsPerClip, 1);
            EXPECT_TRUE(tw->templates().Has(w.Projectile)) << w.Projectile;
            break;
        default: break;
        }
        if (IsFirearm(w.Type)) {
            EXPECT_GT(w.BulletSpeed, 50.0f);
        }

        // The weapon object: its look and its sounds.
        const WeaponObjectSettings* s = WeaponObjectSettingsFor(w.Name);
        // Stops the test here if no settings carry this name, since the pointer is read right
        // below.
        ASSERT_NE(s, nullptr);
        EXPECT_GT(s->length, 0.0f);
        EXPECT_TRUE(SoundFileExists(s->fireSound)) << s->fireSound;
        // Reload sound slots may be left empty and are then skipped. The fire sound above has no
        // such exception, so each weapon needs one.
        for (std::string_view clip : s->reloadSounds)
            if (!clip.empty()) {
                EXPECT_TRUE(SoundFileExists(clip)) << clip;
            }
    }
    // Other parts name these records: the fallback record 0, bots' "Grenade" at 3, the fire areas' "Molotov".
    EXPECT_TRUE(IsFirearm(data.AllWeapons[0].Type));
    EXPECT_EQ(data.GetWeaponID("Grenade"), 3);
    // Checked with an assert because the ID is used to fetch the record on the next line.
    ASSERT_GE(data.GetWeaponID("Molotov"), 0);
    EXPECT_EQ(data.GetWeapon(data.GetWeaponID("Molotov")).Type, GunType::Grenade);
}

// Needs only the records, so no weapon content is installed. Primary and secondary may be of any
// firearm family, while the other two slots are bound to knife and grenade.
TEST(WeaponContent, EveryClassLoadoutNamesExistingWeaponsOfItsSlotsFamilies) {
    hvtest::TestWorld tw;
    const hv_GameData& data = *GetGameData();
    for (PlayerClass playerClass :
         {PlayerClass::Assault, PlayerClass::Engineer, PlayerClass::Recon, PlayerClass::Support}) {
        SCOPED_TRACE(static_cast<int>(playerClass));
        const PlayerClassLoadOut loadOut = PlayerClassLoadOut::Default(playerClass, data);
        // The range of all four IDs is settled first, so that the lookups below fetch real
        // records.
        for (int id : {loadOut.primary, loadOut.secondary, loadOut.Knife, loadOut.Special}) {
            ASSERT_GE(id, 0);
            ASSERT_LT(id, static_cast<int>(data.AllWeapons.size()));
        }
        EXPECT_TRUE(IsFirearm(data.GetWeapon(loadOut.primary).Type));
        EXPECT_TRUE(IsFirearm(data.GetWeapon(loadOut.secondary).Type));
        EXPECT_EQ(data.GetWeapon(loadOut.Knife).Type, GunType::Knife);
        EXPECT_EQ(data.GetWeapon(loadOut.Special).Type, GunType::Grenade);
    }
}

TEST(WeaponContent, WeaponObjectsCarryTheirSettingsMuzzleSoundsAndARemoteCopy) {
    hvtest::TestWorld tw;
    InstallWeaponContent(tw.world());
    tw->BeginConstruction();
    engine::GameObject& holder = engine::GameObject::Create("Holder");
    engine::GameObject& weaponRoot = engine::GameObject::Create("WeaponRoot");
    // The player's own guns go under the first transform and the remote copies under the second.
    // The guns come back in the order of the records.
    const std::vector<hv_Gun*> guns = AddAllWeaponObjects(holder.transform(), weaponRoot.transform());
    tw->EndConstruction();
    const hv_GameData& data = *GetGameData();
    ASSERT_EQ(guns.size(), data.AllWeapons.size());
    // Passing true includes inactive objects, so copies that are not being shown are counted as
    // well.
    const auto remotes = weaponRoot.GetComponentsInChildren<hv_NetworkGun>(true);
    ASSERT_EQ(remotes.size(), guns.size());
    // One index links gun, record and remote copy; the size checks above make it valid for all
    // three lists.
    for (size_t i = 0; i < guns.size(); ++i) {
        hv_Gun& gun = *guns[i];
        const hv_GunInfo& record = data.AllWeapons[i];
        SCOPED_TRACE(record.Name);
        EXPECT_FALSE(gun.gameObject().activeSelf()) << "drawn by the loadout manager";
        EXPECT_EQ(gun.GunID, static_cast<int>(i));
        ASSERT_TRUE(gun.muzzlePoint);
        // Positive z is forward, so the muzzle must lie ahead of the weapon's origin.
        EXPECT_GT(gun.muzzlePoint->localPosition().z, 0.0f);
        EXPECT_TRUE(gun.FireSound);
        EXPECT_EQ(remotes[i]->GetWeaponID(), static_cast<int>(i));
        EXPECT_TRUE(remotes[i]->MuzzleFlash);
        EXPECT_TRUE(remotes[i]->LeftHandPosition);
        // The record's values, not the component's defaults.
        EXPECT_EQ(gun.bulletsPerClip, record.BulletsPerClip);
        EXPECT_EQ(gun.pelletsPerShot, record.PelletsPerShot);
        EXPECT_EQ(gun.maxSpread, record.MaxSpread);
        EXPECT_EQ(gun.CanAuto, record.FireModes.Auto);
        EXPECT_EQ(gun.grenade, record.Projectile);
        // Its one-time set-up turns the configured reserve into rounds exactly once.
        gun.gameObject().SetActive(true);
        // The first activation has just run the set-up. The reserve is given in magazines and
        // becomes rounds: 3 magazines of 12 would give 36.
        EXPECT_EQ(gun.bulletsLeft, record.BulletsPerClip);
        EXPECT_EQ(gun.numberOfClips, record.ReserveMagazines * record.BulletsPerClip);
        // Switching off and on again must not repeat the conversion. In the same example a second
        // pass would turn 36 into 432.
        gun.gameObject().SetActive(false);
        gun.gameObject().SetActive(true);
        EXPECT_EQ(gun.numberOfClips, record.ReserveMagazines * record.BulletsPerClip);
        gun.gameObject().SetActive(false);
    }
}

TEST(WeaponContent, AMapSceneHasThePoolOfShotsAndTheProjectileTemplates) {
    hvtest::TestWorld tw;
    InstallWeaponContent(tw.world());
    auto map = engine::LoadMapData(tw.world(), "Outpost");
    // The error message is printed on failure, and the map's value is read only once loading has
    // succeeded.
    ASSERT_TRUE(map.ok()) << map.error().message;
    ASSERT_TRUE(engine::BuildMapScene(tw.world(), map.value()).ok());
    tw.Step(1);
    hv_ObjectPooling* pool = hv_ObjectPooling::Instance();
    ASSERT_NE(pool, nullptr);
    // Each ring must hand out a copy under exactly this name, since the pool is asked by string.
    for (const char* ring :
         {"bullet", "muzzleflash", "decal", "decalw", "decalc", "decalm", "decals", "decalwt", "blood"}) {
        SCOPED_TRACE(ring);
        engine::GameObject* copy = pool->Instantiate(ring, engine::Vector3::zero(), engine::Quaternion::identity());
        ASSERT_NE(copy, nullptr);
        // An equality of two conditions: the bullet ring's copies must carry hv_Bullet and those
        // of the other rings must not, so a ring filled from the wrong template is noticed.
        EXPECT_EQ(copy->GetComponent<hv_Bullet>() != nullptr, std::string(ring) == "bullet");
    }
    for (const char* projectile : {"FragGrenade", "ImpactGrenade", "Molotov", "SmokeGrenade"}) {
        engine::GameObject* thrown =
                engine::Instantiate(projectile, engine::Vector3(0, 30, 0), engine::Quaternion::identity());
        ASSERT_NE(thrown, nullptr) << projectile;
        EXPECT_NE(thrown->GetComponent<hv_Projectile>(), nullptr);
    }
}

TEST(WeaponContent, AMalformedWeaponObjectTableIsRefusedNamingTheField) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each text is valid JSON with one thing wrong: an unknown field, a value that belongs to the
    // gun record, a zero length, a missing name, a sound name that contains a path, and a misspelt
    // top-level key. The error must contain the path of the field, with the index of the weapon
    // where there is one.
    for (const Case& c :
         {Case{R"({"weapons": [{"name": "Pistol", "magazine": 12}]})", "weapons[0].magazine"},
          Case{R"({"weapons": [{"name": "Pistol", "bulletsPerClip": 12}]})", "weapons[0].bulletsPerClip"},
          Case{R"({"weapons": [{"name": "Pistol", "length": 0}]})", "weapons[0].length"},
          Case{R"({"weapons": [{"length": 0.3}]})", "weapons[0].name"},
          Case{R"({"weapons": [{"name": "Pistol", "fireSound": "../../etc/shot"}]})", "weapons[0].fireSound"},
          Case{R"({"weapon": []})", "weapons"}}) {
        SCOPED_TRACE(c.json);
        auto parsed = engine::AssetParser<WeaponObjectTable>::Parse(nlohmann::json::parse(c.json));
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().message.find(c.error), std::string::npos) << parsed.error().message;
    }
    // The counterpart with a correct entry, showing that a name and one optional field are enough
    // for the table to be accepted.
    auto parsed = engine::AssetParser<WeaponObjectTable>::Parse(
            nlohmann::json::parse(R"({"weapons": [{"name": "Pistol", "fireSound": "pistol_shot"}]})"));
    ASSERT_TRUE(parsed.ok());
    const WeaponObjectSettings& pistol = parsed.value().weapons.at(0);
    EXPECT_EQ(pistol.fireSound, "pistol_shot");
    EXPECT_EQ(pistol.length, 0.5f);  // a missing field keeps its default
}
