/*
 * Checks how a remote player's third-person weapon replays shots and throws announced by their
 * owner. The scene builds the remote body, an inactive first-person gun and the weapon that
 * mirrors it, with a pool that supplies the bullets and impact effects. A test calls the weapon
 * directly or through RemoteWeaponCalls, looks at the pool copies that are out, then steps the
 * world to see where they end. The copies must look and sound like real shots but carry no damage
 * or force, so the probes are expected to record no hits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "game/content/ProjectileTemplates.h"
#include "game/content/ShotTemplates.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/effects/ObjectPooling.h"
#include "game/weapons/BotDamageable.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/NetworkWeaponBody.h"
#include "game/weapons/Projectile.h"
#include "game/weapons/RemoteWeapon.h"
#include "game/weapons/RemoteWeaponCalls.h"
#include "tests/game/weapons/WeaponIds.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

using namespace weapontest;

namespace {

// The remote player's root: keeps every animation set it is switched to.
class FakeBody : public engine::Behaviour, public NetworkWeaponBody {
public:
    // One entry per switch, repeats included, so that enabling the weapon again shows up as a
    // second entry.
    std::vector<GunType> types;
    std::vector<std::string> fireAnimations;
    void SetNetworkWeapon(GunType type) override { types.push_back(type); }
    void PlayFireAnimation(const std::string& state, int layer) override {
        // Checked here because the layer is not recorded with the state name.
        EXPECT_EQ(layer, RemoteWeaponCalls::FireAnimationLayer);
        fireAnimations.push_back(state);
    }
};

// Counts calls only: the tests expect none, so the arguments do not matter.
class RemoteBotProbe : public engine::Behaviour, public BotDamageable {
public:
    int hits = 0;
    void DoDamage(int, const std::string&, const Vector3&, int, bool, Team, bool) override { ++hits; }
};

// A remote player at the origin holding one third-person weapon, whose muzzle sits at (0, 1.5, 0.5), and the
// inactive first-person weapon it mirrors; the scene has the update manager and a pool of the shot templates.
class RemoteScene {
public:
    // The objects are wired up between BeginConstruction and EndConstruction, so the weapon
    // already has its LocalGun when it is enabled and takes its identifier from there.
    explicit RemoteScene(int gunID, std::string projectile = {}) {
        RegisterShotTemplates(tw.world());
        RegisterProjectileTemplates(tw.world());
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        auto& p = GameObject::Create("Pool").AddComponent<hv_ObjectPooling>();
        p.RegistreOnStart = ShotPoolRegistrations();
        // Twelve copies per ring leave room for the ten pellets of a shotgun shell, which are in
        // flight at the same time.
        for (PreRegister& ring : p.RegistreOnStart) ring.Lenght = 12;
        GameObject& root = GameObject::Create("Remote");
        body = &root.AddComponent<FakeBody>();
        GameObject& firstPerson = GameObject::Create("FirstPerson");
        firstPerson.transform().SetParent(&root.transform());
        gun = &firstPerson.AddComponent<hv_Gun>();
        gun->GunID = gunID;
        // The remote weapon has no speed of its own in this scene; bullets and grenades are
        // expected to fly at the mirrored gun's bulletSpeed.
        gun->bulletSpeed = 300.0f;
        gun->maxSpread = 2.5f;
        gun->FireSound = engine::AudioClip::Tone("shot", 440.0f, 0.2f);
        // The first-person gun only serves as a source of values, so it stays inactive.
        firstPerson.SetActive(false);
        GameObject& thirdPerson = GameObject::Create("ThirdPerson");
        thirdPerson.transform().SetParent(&root.transform());
        thirdPerson.transform().setLocalPosition(Vector3(0, 1.5f, 0));
        source = &thirdPerson.AddComponent<engine::AudioSource>();
        weapon = &thirdPerson.AddComponent<hv_NetworkGun>();
        weapon->LocalGun = gun;
        weapon->Bullet = std::move(projectile);
        GameObject& muzzle = GameObject::Create("Muzzle");
        muzzle.transform().SetParent(&thirdPerson.transform());
        muzzle.transform().setLocalPosition(Vector3(0, 0, 0.5f));
        flash = &muzzle.AddComponent<engine::ParticleSystem>();
        weapon->MuzzleFlash = flash;
        tw->EndConstruction();
        pool = &p;
        // Lets the pool register its rings, which it does on start, before a test asks for a copy.
        tw.Step(1);
    }

    // The object is named after its tag. The tag also selects the impact effect: the tests expect
    // "decalc" on "Concrete", "decalw" on "Wood" and "blood" on "AI".
    static GameObject& Box(const std::string& tag, Vector3 at, Vector3 size) {
        GameObject& o = GameObject::Create(tag);
        o.setTag(tag);
        o.transform().setPosition(at);
        o.AddComponent<engine::BoxCollider>().setSize(size);
        return o;
    }

    /// The copies of pool ring `name` that are out (active).
    std::vector<GameObject*> Out(const std::string& name) const {
        // Keeps the order of the ring. The tests depend on this when they match the copy at index
        // i with the aim at index i. Slots whose copy is gone are skipped, and an unknown name
        // gives an empty list.
        std::vector<GameObject*> out;
        for (const PoolObject& ring : pool->PoolObjectList)
            if (ring.Name == name)
                for (const auto& copy : ring.PoolList)
                    if (copy && copy->activeSelf()) out.push_back(copy.get());
        return out;
    }

    // The weapon's offset (0, 1.5, 0) plus the muzzle's (0, 0, 0.5), with the root at the origin;
    // it has to follow the constructor if those change.
    static Vector3 Muzzle() { return Vector3(0, 1.5f, 0.5f); }

    hvtest::TestWorld tw;
    hv_ObjectPooling* pool = nullptr;
    FakeBody* body = nullptr;
    hv_Gun* gun = nullptr;
    engine::AudioSource* source = nullptr;
    hv_NetworkGun* weapon = nullptr;
    engine::ParticleSystem* flash = nullptr;
};

// The clip has to be the first-person gun's own. The spread is only held to its limits, so no
// exact value is expected.
void ExpectShotSound(const RemoteScene& scene) {
    EXPECT_TRUE(scene.source->isPlaying());
    EXPECT_EQ(scene.source->clip(), scene.gun->FireSound);
    EXPECT_GE(scene.source->spread(), hv_NetworkGun::MinSoundSpread);
    EXPECT_LE(scene.source->spread(), hv_NetworkGun::MaxSoundSpread);
}

}  // namespace

TEST(NetworkGun, EnablingTakesTheMirroredWeaponsIdentifierAndSetsTheBodysAnimation) {
    RemoteScene scene(ShotgunID);
    EXPECT_EQ(scene.weapon->GetWeaponID(), ShotgunID);
    EXPECT_EQ(scene.body->types, std::vector<GunType>{GunType::Shotgun});
    EXPECT_FALSE(scene.source->isPlaying());
    // The identifier is kept once taken.
    scene.gun->GunID = RifleID;
    scene.weapon->gameObject().SetActive(false);
    scene.weapon->gameObject().SetActive(true);
    EXPECT_EQ(scene.weapon->GetWeaponID(), ShotgunID);
    EXPECT_EQ(scene.body->types, (std::vector<GunType>{GunType::Shotgun, GunType::Shotgun}));
}

// One shot goes to each of three targets in different directions: a static wall, a crate with a
// free body, and a bot.
TEST(NetworkGun, AnnouncedShotsAreNetworkCopiesThatShowImpactsAndHarmNothing) {
    RemoteScene scene(RifleID);
    GameObject& wall = RemoteScene::Box("Concrete", Vector3(0, 1.5f, 30), Vector3(4, 4, 0.1f));
    GameObject& crate = RemoteScene::Box("Wood", Vector3(20, 1.5f, 0.5f), Vector3(1, 1, 1));
    auto& crateBody = crate.AddComponent<engine::Rigidbody>();
    // With gravity off, any velocity the crate has at the end could only come from the bullet's
    // impact.
    crateBody.setUseGravity(false);
    RemoteBotProbe& bot =
            RemoteScene::Box("AI", Vector3(-20, 1.5f, 0.5f), Vector3(1, 1, 1)).AddComponent<RemoteBotProbe>();
    const std::vector<Vector3> aims = {Vector3(0, 1.5f, 30), Vector3(20, 1.5f, 0.5f), Vector3(-20, 1.5f, 0.5f)};
    for (const Vector3& aim : aims) scene.weapon->Fire(aim);

    const std::vector<GameObject*> flying = scene.Out("bullet");
    // Has to hold before the loop, which indexes the aims by the bullets' positions in the list.
    ASSERT_EQ(flying.size(), aims.size());
    for (size_t i = 0; i < flying.size(); ++i) {
        const hv_Bullet* bullet = flying[i]->GetComponent<hv_Bullet>();
        EXPECT_TRUE(bullet->isNetwork);
        // Zero damage and force, not just the network flag, are what keep the copy harmless; the
        // speed stays real so that the flight looks right.
        EXPECT_EQ(bullet->damage, 0.0f);
        EXPECT_EQ(bullet->impactForce, 0.0f);
        EXPECT_EQ(bullet->speed, 300.0f);
        EXPECT_EQ(bullet->DirectionFrom, Vector3::zero());  // the remote player's root
        EXPECT_LT((flying[i]->transform().position() - RemoteScene::Muzzle()).magnitude(), 1e-4f);
        EXPECT_LT((flying[i]->transform().forward() - (aims[i] - RemoteScene::Muzzle()).normalized()).magnitude(),
                  1e-4f);
    }
    EXPECT_TRUE(scene.flash->isPlaying());
    ExpectShotSound(scene);

    // The farthest target is about 30 m away, which takes 0.1 s at 300 m/s, so ten steps are
    // enough for the three bullets to land and go back to the pool.
    scene.tw.Step(10);
    EXPECT_TRUE(scene.Out("bullet").empty());
    ASSERT_EQ(scene.Out("decalc").size(), 1u);
    // The mark is parented to what it hit, so it would move along with the wall.
    EXPECT_EQ(scene.Out("decalc")[0]->transform().parent(), &wall.transform());
    EXPECT_EQ(scene.Out("decalw").size(), 1u);
    // Blood without a hit: the effect is shown, but the damage is left to the real shot.
    EXPECT_EQ(scene.Out("blood").size(), 1u);
    EXPECT_EQ(bot.hits, 0);
    EXPECT_EQ(crateBody.velocity(), Vector3::zero());
}

TEST(NetworkGun, ShotgunShellOfTenPelletsFliesTenBulletsEachToItsOwnPoint) {
    RemoteScene scene(ShotgunID);
    std::vector<Vector3> aims;
    // Ten different points 40 m away, from (-5, 1.0) to (4, 1.9) in x and y, so pellets that
    // shared or swapped an aim would be noticed.
    for (int i = 0; i < 10; ++i) aims.push_back(Vector3(static_cast<float>(i - 5), 1.0f + 0.1f * i, 40.0f));
    for (const Vector3& aim : aims) scene.weapon->Fire(aim);
    const std::vector<GameObject*> flying = scene.Out("bullet");
    ASSERT_EQ(flying.size(), 10u);
    // Straight lines: after a frame each pellet still lies on the line from the muzzle to its own point.
    scene.tw.Step(1);
    for (size_t i = 0; i < flying.size(); ++i) {
        const Vector3 travelled = flying[i]->transform().position() - RemoteScene::Muzzle();
        // Stops the test if a pellet has hardly moved, since the direction of a tiny offset would
        // mean little.
        ASSERT_GT(travelled.magnitude(), 1.0f);
        EXPECT_LT((travelled.normalized() - (aims[i] - RemoteScene::Muzzle()).normalized()).magnitude(), 1e-4f);
    }
}

TEST(NetworkGun, AnnouncedThrowLaunchesASpinningCopyWhoseExplosionHarmsNothing) {
    RemoteScene scene(GrenadeID, "ImpactGrenade");
    RemoteScene::Box("Floor", Vector3(0, -0.5f, 0), Vector3(100, 1, 100));
    // Thrown at 45 degrees downwards from z = 0.5 and a height of 1.5 m, the grenade lands near z
    // = 2, between the bot and the crate. Both are well inside the blast, so a real explosion
    // would hit one and push the other.
    RemoteBotProbe& bot = RemoteScene::Box("AI", Vector3(3, 0.5f, 3), Vector3(1, 1, 1)).AddComponent<RemoteBotProbe>();
    GameObject& crate = RemoteScene::Box("Wood", Vector3(-3, 0.5f, 3), Vector3(1, 1, 1));
    auto& crateBody = crate.AddComponent<engine::Rigidbody>();
    crateBody.setUseGravity(false);
    // Changed after the scene was built: the weapon has to read the speed at the moment of the
    // throw.
    scene.gun->bulletSpeed = 15.0f;
    const Vector3 angular(0, 0, 3);
    scene.weapon->GrenadeFire(0.7f, Vector3(0, 1.5f, 0.5f), Quaternion::LookRotation(Vector3(0, -1, 1)), angular);

    GameObject* copy = GameObject::Find("ImpactGrenade");
    ASSERT_TRUE(copy);
    const hv_Projectile* projectile = copy->GetComponent<hv_Projectile>();
    EXPECT_TRUE(projectile->isNetwork);
    // The copy also has to be harmless itself, as its network flag and damage are handed on to the
    // explosion.
    EXPECT_EQ(projectile->damage, 0.0f);
    EXPECT_EQ(projectile->speed, 15.0f);
    EXPECT_LT((copy->GetComponent<engine::Rigidbody>()->angularVelocity() - angular).magnitude(), 1e-4f);
    ExpectShotSound(scene);

    scene.tw.StepSeconds(1.0);
    EXPECT_FALSE(GameObject::Find("ImpactGrenade"));
    // Proves that the explosion took place, without which the zero hits below would say nothing.
    EXPECT_TRUE(GameObject::Find("FragExplosion"));
    EXPECT_EQ(bot.hits, 0);
    EXPECT_EQ(crateBody.velocity(), Vector3::zero());
}

// The call with false hides the object only for the grenade; the rifle ignores it. The call with
// true leaves it visible for both.
TEST(NetworkGun, GrenadeInTheHandFollowsTheOwnersAmmunitionOnlyForGrenadeWeapons) {
    for (int id : {GrenadeID, RifleID}) {
        SCOPED_TRACE(id);
        RemoteScene scene(id);
        GameObject& inHand = GameObject::Create("GrenadeInHand");
        scene.weapon->DesactiveOnOffAmmo = &inHand;
        scene.weapon->DesactiveGrenade(false);
        EXPECT_EQ(inHand.activeSelf(), id != GrenadeID);
        scene.weapon->DesactiveGrenade(true);
        EXPECT_TRUE(inHand.activeSelf());
    }
}

TEST(NetworkGun, UnknownWeaponsAndMissingContentAreRefusedWithoutACopy) {
    // The weapon root's lookup refuses identifiers none of its weapons carries.
    {
        RemoteScene scene(ShotgunID);
        GameObject& root = scene.body->gameObject();
        EXPECT_EQ(hv_NetworkGun::Find(root, ShotgunID), scene.weapon);
        scene.weapon->gameObject().SetActive(false);
        // An inactive weapon must still be found, since a remote player's weapon may have to be
        // looked up before it is switched on.
        EXPECT_EQ(hv_NetworkGun::Find(root, ShotgunID), scene.weapon);
        for (int id : {-1, RifleID, 99}) EXPECT_EQ(hv_NetworkGun::Find(root, id), nullptr) << id;
    }
    // An identifier outside the weapon table falls back to the first record.
    {
        // The identifier is reported unchanged as 99, and only the lookup of the record falls
        // back. The addresses are compared to show that it is the very record at index 0, and the
        // weapon can still fire.
        RemoteScene scene(99);
        EXPECT_EQ(scene.weapon->GetWeaponID(), 99);
        EXPECT_EQ(&scene.weapon->Info(), &GetGameData()->GetWeapon(0));
        scene.weapon->Fire(Vector3(0, 1.5f, 30));
        EXPECT_EQ(scene.Out("bullet").size(), 1u);
    }
    // No mirrored weapon, a pool key nobody registered, a projectile template that does not exist.
    struct Case {
        const char* name;
        bool withGun;
        const char* bulletName;
        const char* projectile;
    };
    // Bullet and projectile fail independently. An unknown pool key stops the bullet but not the
    // throw; an unknown template, or one without a projectile on it, stops the throw but not the
    // bullet. Without a gun nothing is launched.
    for (const Case& c : {Case{"no first-person weapon", false, "bullet", "ImpactGrenade"},
                          Case{"unknown pool key", true, "nosuch", "ImpactGrenade"},
                          Case{"unknown projectile", true, "bullet", "NoSuchGrenade"},
                          Case{"a pooled non-projectile", true, "bullet", "Blood"}}) {
        SCOPED_TRACE(c.name);
        RemoteScene scene(GrenadeID, c.projectile);
        scene.gun->BulletName = c.bulletName;
        if (!c.withGun) {
            // The weapon has already taken the grenade's identifier while the scene was built, so
            // clearing the gun is not enough: the stored identifier has to be reset too.
            scene.weapon->LocalGun = {};
            scene.weapon->WeaponID = -1;
            EXPECT_EQ(scene.weapon->GetWeaponID(), -1);
            EXPECT_EQ(&scene.weapon->Info(), &GetGameData()->GetWeapon(0));
        }
        scene.weapon->Fire(Vector3(0, 1.5f, 30));
        scene.weapon->GrenadeFire(0.0f, Vector3(0, 1.5f, 0.5f), Quaternion::identity(), Vector3::zero());
        // Called for its robustness as well: with no gun to mirror it must simply do nothing.
        scene.weapon->KnifeFire();
        const bool bulletExpected = c.withGun && std::string(c.bulletName) == "bullet";
        EXPECT_EQ(scene.Out("bullet").size(), bulletExpected ? 1u : 0u);
        const bool throwExpected = c.withGun && std::string(c.projectile) == "ImpactGrenade";
        EXPECT_EQ(GameObject::Find(c.projectile) != nullptr, throwExpected);
        // The sound depends on the mirrored gun alone, so it plays even where the bullet or the
        // projectile was refused.
        EXPECT_EQ(scene.source->isPlaying(), c.withGun);
    }
}

// Each announced shot reaches the remote weapon by the family it carries, with the body's fire animation.
TEST(NetworkGun, AnnouncementsReachTheWeaponWithTheBodysFireAnimation) {
    // The weapon stays a rifle for the whole list: the family passed with the call, not the
    // weapon's own, decides what happens.
    RemoteScene scene(RifleID);
    struct Case {
        GunType type;
        size_t bullets;
        const char* animation;  // empty: none
        bool played;
    };
    // Shotgun, sniper and burst fire a bullet without an animation, the knife animates without a
    // bullet, and a grenade is refused with false because throws arrive by GrenadeFire.
    for (const Case& c :
         {Case{GunType::Machinegun, 1, "RifleFire", true}, Case{GunType::Pistol, 1, "PistolFire", true},
          Case{GunType::Shotgun, 1, "", true}, Case{GunType::Sniper, 1, "", true}, Case{GunType::Burst, 1, "", true},
          Case{GunType::Knife, 0, "FireKnife", true}, Case{GunType::Grenade, 0, "", false}}) {
        SCOPED_TRACE(ToString(c.type));
        // Puts the previous case's bullet away, so that the count below belongs to this shot
        // alone.
        for (GameObject* bullet : scene.Out("bullet")) bullet->SetActive(false);
        scene.body->fireAnimations.clear();
        EXPECT_EQ(RemoteWeaponCalls::Shot(*scene.weapon, c.type, Vector3(0, 1.5f, 20), scene.body), c.played);
        EXPECT_EQ(scene.Out("bullet").size(), c.bullets);
        const std::vector<std::string> expected =
                std::string(c.animation).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.animation};
        EXPECT_EQ(scene.body->fireAnimations, expected);
    }
    // The grenade case leaves this warning; it is checked once, after the loop.
    EXPECT_TRUE(scene.tw->logHistory().Contains("Not defined weapon type to sync bullets.", engine::LogLevel::Warning));
    // Without a body the shot still flies.
    for (GameObject* bullet : scene.Out("bullet")) bullet->SetActive(false);
    EXPECT_TRUE(RemoteWeaponCalls::Shot(*scene.weapon, GunType::Machinegun, Vector3(0, 1.5f, 20), nullptr));
    EXPECT_EQ(scene.Out("bullet").size(), 1u);
}
