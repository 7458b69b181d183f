/*
 * Fires hv_Gun through scripted keys or direct OnFire calls and compares what comes out with
 * counts worked out from fire rates and magazine sizes. Most tests build a FireRig, which
 * assembles a world with one drawn weapon, then press a key, step the world and read the records.
 * The gun reports back through the interfaces FakePlayer and FakeCrosshair implement, and those
 * fakes store what they are told. Time moves when a test steps the world, so the order of press,
 * step and release decides the result. The announcement test uses three networked clients instead
 * and reads what each ShotListener received.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/animation/LegacyAnimation.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/content/ProjectileTemplates.h"
#include "game/content/ShotTemplates.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/effects/ObjectPooling.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Damageable.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunAnimation.h"
#include "game/weapons/GunHolder.h"
#include "game/weapons/GunHud.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/GunShotSync.h"
#include "game/weapons/Projectile.h"
#include "game/weapons/ShotNetworkSync.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"
#include "tests/game/weapons/PlayerWithGun.h"
#include "tests/game/weapons/WeaponIds.h"
#include "tests/support/TestWorld.h"
#include "tests/support/net/NetHarness.h"

using namespace game;
using engine::GameObject;
using engine::KeyCode;

using namespace weapontest;

namespace {

constexpr int BurstID = 5;  // FireRate 0.35

// The player root: controller state, camera, and the shots announced to the other clients.
class FakePlayer : public engine::Behaviour, public GunHolder, public GunShotSync {
public:
    PlayerState state = PlayerState::Idle;
    engine::Camera* camera = nullptr;
    // Has to be set before the first shot, because IsFire reads through it without a null check;
    // FireRig does this during construction.
    hv_Gun* gun = nullptr;
    std::vector<GunType> fires;
    std::vector<engine::Vector3> aimPoints;
    std::vector<float> deviations;  // sideways deviation of each announced bullet
    int grenades = 0;
    int kicks = 0;
    PlayerState ControllerState() const override { return state; }
    // Counts calls and ignores the strengths, so a test can tell one kick per shot from one kick
    // per pellet.
    void Recoil(float, float) override { ++kicks; }
    engine::Camera* PlayerCamera() override { return camera; }
    // Runs while the gun is announcing a shot and looks at the bullet of that same shot through
    // instancedBullet. The bullet must therefore already be spawned and aimed when the gun calls
    // this, or the deviation would belong to an earlier shot.
    void IsFire(GunType type, const engine::Vector3& hitPosition) override {
        fires.push_back(type);
        aimPoints.push_back(hitPosition);
        // A shot without a bullet still counts in fires and aimPoints but adds no deviation, so
        // deviations can be shorter than the other two lists.
        if (!gun->instancedBullet) return;
        if (const hv_Bullet* bullet = gun->instancedBullet->GetComponent<hv_Bullet>())
            deviations.push_back(std::abs(bullet->direction.x) + std::abs(bullet->direction.y));
    }
    void IsFireGrenade(float, const engine::Vector3&, const engine::Quaternion&, const engine::Vector3&) override {
        ++grenades;
    }
    void SetActiveGrenade(bool) override {}
};

// Filled by position in the tests, as in {PistolID, 30, 60, true, true}, so a new field belongs at
// the end and the order of these must stay.
struct FireSetup {
    int gunID = RifleID;
    int perClip = 100;
    int clips = 200;
    bool isMobile = true;
    bool inLoadout = false;  // the player root carries a loadout manager (the match-started gate)
};

// The crosshair's side of the shots.
class FakeCrosshair : public engine::Behaviour, public GunHud {
public:
    int onFire = 0;
    // Starts below zero so that a spread reported by the gun can be told from no report at all.
    float spread = -1.0f;
    void UpdateWeaponState(const hv_Gun&) override {}
    void ChangeCrosshair(int) override {}
    void BlockCrosshair(bool) override {}
    void CrosshairOnAim(bool) override {}
    void CrosshairOnFire() override { ++onFire; }
    void CrosshairSpread(float value, float, float) override { spread = value; }
    void SetFireTypeText(const std::string&) override {}
    void AddLeftNotifier(const std::string&) override {}
};

// A player with a camera and one drawn weapon, a pool of shots and the projectile templates, fire key scripted.
class FireRig {
public:
    // Templates and input are registered first, then the objects are built and configured between
    // BeginConstruction and EndConstruction. The first step comes after that, so when time starts
    // to run the gun already has its player, its pool, its grenade name and its input mode.
    explicit FireRig(const FireSetup& setup = {}) {
        RegisterShotTemplates(tw.world());
        RegisterProjectileTemplates(tw.world());
        engine::Input::AddSource(input);
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        auto& pool = GameObject::Create("Pool").AddComponent<hv_ObjectPooling>();
        pool.RegistreOnStart = ShotPoolRegistrations();
        // Gives each ring 12 copies, enough for the ten pellets that one shotgun shell takes out
        // at the same moment.
        for (PreRegister& ring : pool.RegistreOnStart) ring.Lenght = 12;
        crosshair = &GameObject::Create("HUD").AddComponent<FakeCrosshair>();
        auto parts = hvtest::CreatePlayerWithGun<FakePlayer>(setup.gunID, setup.perClip, setup.clips);
        // Without this component the gun fires with no match start raised, which the other tests
        // rely on. With it, shots wait for CallOnMatchStart.
        if (setup.inLoadout) parts.holder->gameObject().AddComponent<hv_GunManager>();
        player = parts.holder;
        gun = parts.gun;
        gun->isMobile = setup.isMobile;
        gun->grenade = "FragGrenade";
        player->gun = gun;
        tw->EndConstruction();
        tw.StepSeconds(2.0);  // past any fire rate: the weapon is idle
    }

    // Counts announcements rather than trigger pulls: a shell of ten pellets counts as ten, a full
    // burst as three.
    int Fired() const { return static_cast<int>(player->fires.size()); }

    // Declared first, so it is destroyed last. The plain pointers below refer to components inside
    // this world and own nothing; they must not be used after the rig is gone.
    hvtest::TestWorld tw;
    // Shared with engine::Input. The initializer here runs before the constructor body, which
    // hands the source over and would otherwise pass a null pointer.
    std::shared_ptr<engine::ScriptedInputSource> input = std::make_shared<engine::ScriptedInputSource>();
    FakePlayer* player = nullptr;
    FakeCrosshair* crosshair = nullptr;
    hv_Gun* gun = nullptr;
};

// The other clients' side of a player's shots: what arrived of each remote call.
class ShotListener : public realtime::NetworkBehaviour {
public:
    // The handlers are found by these strings, so they have to match the names ShotNetworkSync
    // sends; under a different name the lists would stay empty and the waiting test would time
    // out.
    ShotListener() {
        RegisterRpc("FireSync", &ShotListener::FireSync);
        RegisterRpc("FireGrenadeRpc", &ShotListener::FireGrenadeRpc);
        RegisterRpc("SyncOffAmmoGrenade", &ShotListener::SyncOffAmmoGrenade);
    }
    void FireSync(int32_t type, engine::Vector3 aim) {
        types.push_back(type);
        aims.push_back(aim);
    }
    // Keeps the spread and the spin and drops the position and rotation, which the test does not
    // compare.
    void FireGrenadeRpc(float spread, engine::Vector3, engine::Quaternion, engine::Vector3 angular) {
        grenadeSpreads.push_back(spread);
        spins.push_back(angular);
    }
    void SyncOffAmmoGrenade(bool active) { launcherShown.push_back(active); }

    std::vector<int32_t> types;
    std::vector<engine::Vector3> aims;
    std::vector<float> grenadeSpreads;
    std::vector<engine::Vector3> spins;
    std::vector<bool> launcherShown;
};

// An empty list gives 0 instead of a division by zero.
float Mean(const std::vector<float>& values) {
    float sum = 0.0f;
    for (float v : values) sum += v;
    return values.empty() ? 0.0f : sum / static_cast<float>(values.size());
}

}  // namespace

TEST(GunFire, HeldMachineGunFiresAtItsRateWhateverTheFrameRate) {
    // For the 0.02 s cases the first shot falls in the first frame, at 0.02 s, and the tenth 0.9 s
    // later, at about 0.92 s. The 49 frames end at 0.98 s, before an eleventh shot would be due at
    // 1.02 s.
    struct Case {
        float dt;
        int frames;
        bool isMobile;
        int expected;
    };
    // FireRate 0.1: the first shot goes at once, then one per 0.1 s; frames longer than that catch up the shots
    // due in them (0.15 s frames: 1.05 s of cadence, 11 shots; 0.24 s frames: two or three a frame, 10 in 0.96 s).
    for (const Case& c :
         {Case{0.02f, 49, true, 10}, Case{0.15f, 7, true, 11}, Case{0.24f, 4, true, 10}, Case{0.02f, 49, false, 10}}) {
        SCOPED_TRACE(std::to_string(c.dt) + (c.isMobile ? " touch" : " desktop"));
        FireRig rig({RifleID, 100, 200, c.isMobile});
        rig.input->Press(KeyCode::K);
        rig.tw.Step(c.frames, c.dt);
        EXPECT_EQ(rig.Fired(), c.expected);
        EXPECT_EQ(rig.gun->bulletsLeft, 100 - c.expected);
        rig.input->Release(KeyCode::K);
        // Ten more frames with the key up show that no shot is still owed from the cadence once
        // the key is released.
        rig.tw.Step(10, c.dt);
        EXPECT_EQ(rig.Fired(), c.expected);
    }
}

TEST(GunFire, SemiAutomaticFiresOncePerPressAndNotBeforeItsRate) {
    FireRig rig({PistolID});
    rig.input->Press(KeyCode::K);
    // One second is four times the pistol's fire rate of 0.25 s, so a weapon that repeated while
    // held would show more than one shot here.
    rig.tw.StepSeconds(1.0);
    EXPECT_EQ(rig.Fired(), 1);  // held: still one
    rig.input->Release(KeyCode::K);
    // Gives the gun a frame in which the key is up, so that the following tap is a new press and
    // not a continuation of the held one.
    rig.tw.Step(1);
    rig.input->Tap(KeyCode::K);  // a second press long after the first: fires
    rig.tw.Step(2);
    EXPECT_EQ(rig.Fired(), 2);
    rig.input->Tap(KeyCode::K);  // within FireRate 0.25 of the second shot
    rig.tw.Step(2);
    EXPECT_EQ(rig.Fired(), 2);
    // Together with the frames already stepped this passes the 0.25 s rate since the second shot,
    // so the next press is accepted.
    rig.tw.StepSeconds(0.3);
    rig.input->Tap(KeyCode::K);
    rig.tw.Step(2);
    EXPECT_EQ(rig.Fired(), 3);
}

TEST(GunFire, BurstFiresItsCountAndStopsAtAnEmptyMagazine) {
    struct Case {
        int left;
        int expectedShots;
        bool expectReload;
    };
    // A full magazine gives the whole burst and keeps 30 - 3 = 27 rounds. With two rounds left the
    // burst ends after the second, although a third was due.
    for (const Case& c : {Case{30, 3, false}, Case{2, 2, true}}) {
        SCOPED_TRACE(c.left);
        FireRig rig({BurstID, 30, 60});
        rig.gun->bulletsLeft = c.left;
        rig.input->Tap(KeyCode::K);
        rig.tw.Step(2);
        EXPECT_EQ(rig.Fired(), 1);  // the first round goes in the press frame
        EXPECT_TRUE(rig.gun->isBursting);
        rig.tw.StepSeconds(1.6);  // three lags of 0.5 s
        EXPECT_EQ(rig.Fired(), c.expectedShots);
        EXPECT_FALSE(rig.gun->isBursting);
        // Guards against a burst that keeps counting its rounds down after the magazine has run
        // out.
        EXPECT_GE(rig.gun->bulletsLeft, 0);
        // In the emptied case a reload is already running and will change the round count, so the
        // test looks for the reload instead of a number.
        if (c.expectReload) {
            EXPECT_TRUE(rig.gun->ReloadInProgress());
        } else {
            EXPECT_EQ(rig.gun->bulletsLeft, c.left - c.expectedShots);
        }
    }
}

// One press makes ten announcements and ten pooled bullets but costs one round, 8 to 7. Ammunition
// is counted per shell, the announcements per pellet.
TEST(GunFire, ShotgunShellSpawnsItsPelletsAndSpendsOneShell) {
    FireRig rig({ShotgunID, 8, 16});
    rig.gun->pelletsPerShot = 10;
    rig.input->Tap(KeyCode::K);
    rig.tw.Step(2);
    EXPECT_EQ(rig.Fired(), 10);
    EXPECT_EQ(rig.player->deviations.size(), 10u);  // each pellet is a pooled bullet
    EXPECT_EQ(rig.gun->bulletsLeft, 7);
    EXPECT_EQ(rig.player->fires.front(), GunType::Shotgun);
}

TEST(GunFire, EmptyMagazineDoesNotFireAndALongFrameStopsAtTheLastRound) {
    {
        // A reserve of 0 keeps an automatic reload from refilling the magazine, which would allow
        // a shot and blur what is tested.
        FireRig rig({RifleID, 30, 0});
        rig.gun->bulletsLeft = 0;
        rig.input->Press(KeyCode::K);
        rig.tw.StepSeconds(0.5);
        EXPECT_EQ(rig.Fired(), 0);
        // Calls the gun directly, past the key handling, to show that OnFire itself refuses an
        // empty magazine.
        rig.gun->OnFire();
        EXPECT_EQ(rig.Fired(), 0);
        EXPECT_EQ(rig.gun->bulletsLeft, 0);
    }
    {
        // A 0.5 s frame has five shots due at FireRate 0.1; only two rounds are left.
        FireRig rig({RifleID, 30, 0});
        rig.gun->bulletsLeft = 2;
        rig.input->Press(KeyCode::K);
        rig.tw.Step(1, 0.5f);
        EXPECT_EQ(rig.Fired(), 2);
        EXPECT_EQ(rig.gun->bulletsLeft, 0);
    }
}

TEST(GunFire, SpreadGrowsWhileFiringAndIsSmallerAimedOrCrouched) {
    struct Case {
        const char* name;
        bool aimed;
        PlayerState state;
        float expectedMax;   // where the held fire takes the spread
        float expectedRest;  // where it settles after the fire stops
    };
    // Filled in case order and read by index at the end: 0 is standing, 1 is aimed. Reordering the
    // cases would break the last comparison.
    std::vector<float> meanDeviation;
    for (const Case& c :
         {Case{"standing", false, PlayerState::Idle, 4.0f, 1.0f}, Case{"aimed", true, PlayerState::Idle, 2.0f, 0.5f},
          Case{"crouched", false, PlayerState::Crouching, 4.0f, 0.5f}}) {
        SCOPED_TRACE(c.name);
        // Uses the desktop input so that holding Mouse1 aims. At FireRate 0.1 about twenty rounds
        // go in the two seconds of fire, so 500 leave no room for a reload to interrupt the
        // growth.
        FireRig rig({RifleID, 500, 0, false});
        rig.player->state = c.state;
        if (c.aimed) rig.input->Press(KeyCode::Mouse1);
        rig.tw.Step(2);
        rig.input->Press(KeyCode::K);
        rig.tw.Step(4);
        const float early = rig.gun->spread;
        rig.tw.StepSeconds(2.0);
        EXPECT_FLOAT_EQ(rig.gun->spread, c.expectedMax);
        if (c.state == PlayerState::Crouching) {
            // The bound is 0.5 + 0.8 = 1.3: the crouched resting spread plus four steps of 0.2.
            // Growth at half that pace stays clearly below it.
            EXPECT_LT(early, 0.5f + 4 * 0.2f);  // grows half as fast
        }
        // Averages over the whole run, from the first tight shots to those at full spread, so both
        // cases are compared over the same course of growth.
        meanDeviation.push_back(Mean(rig.player->deviations));
        rig.input->Release(KeyCode::K);
        rig.tw.StepSeconds(1.0);
        EXPECT_FLOAT_EQ(rig.gun->spread, c.expectedRest);
    }
    // The bullets themselves scatter less when aimed (seeded draws, many shots).
    EXPECT_LT(meanDeviation[1], meanDeviation[0] * 0.5f);
}

// The press only marks the throw as pending through grenadeFired. The projectile, the announcement
// and the spent round follow once DelayFire has passed, and the flag is cleared then.
TEST(GunFire, GrenadeThrowSpawnsAProjectileAfterItsDelay) {
    FireRig rig({GrenadeID, 1, 2});
    rig.input->Tap(KeyCode::K);
    rig.tw.Step(2);
    EXPECT_TRUE(rig.gun->grenadeFired);
    EXPECT_TRUE(engine::FindObjectsOfType<hv_Projectile>().empty());
    // The extra 0.05 s carries the clock past the moment of release, so the check does not depend
    // on which frame the delay ends in.
    rig.tw.StepSeconds(rig.gun->DelayFire + 0.05);
    EXPECT_EQ(engine::FindObjectsOfType<hv_Projectile>().size(), 1u);
    EXPECT_EQ(rig.player->grenades, 1);
    EXPECT_FALSE(rig.gun->grenadeFired);
    EXPECT_EQ(rig.gun->bulletsLeft, 0);
    EXPECT_TRUE(rig.gun->ReloadInProgress() || rig.gun->bulletsLeft == 1);  // auto-reload from the reserve
}

TEST(GunFire, ABulletLeavesTheMuzzleOnlyForAFarAimPoint) {
    struct Case {
        const char* name;
        std::optional<float> wallZ;
        bool fromMuzzle;
        float aimZ;
    };
    // The wall at 3 is too close to be taken as the aim point, so the shot is treated like one
    // into the open: it starts at the origin and aims 100 ahead. The wall at 20 is used, and there
    // the bullet starts at the muzzle.
    for (const Case& c : {Case{"near wall", 3.0f, false, 100.0f}, Case{"far wall", 20.0f, true, 20.0f},
                          Case{"open sky", std::nullopt, false, 100.0f}}) {
        SCOPED_TRACE(c.name);
        FireRig rig({PistolID});
        GameObject& muzzle = GameObject::Create("Muzzle");
        // As a child of the gun the muzzle moves with it, which is why the expected start is read
        // later as a world position and not taken from this local offset.
        muzzle.transform().SetParent(&rig.gun->transform());
        muzzle.transform().setLocalPosition(engine::Vector3(0.2f, -0.2f, 0.5f));
        rig.gun->muzzlePoint = engine::Ref<engine::Transform>(muzzle.transform());
        if (c.wallZ) {
            GameObject& wall = GameObject::Create("Wall");
            wall.transform().setPosition(engine::Vector3(0, 0, *c.wallZ));
            wall.AddComponent<engine::BoxCollider>().setSize(engine::Vector3(10, 10, 0.1f));
        }
        rig.tw.Step(1);
        rig.gun->OnFire();
        ASSERT_EQ(rig.Fired(), 1);
        const engine::Vector3 expectedFrom = c.fromMuzzle ? muzzle.transform().position() : engine::Vector3::zero();
        EXPECT_LT(engine::Vector3::Distance(rig.gun->firePosition, expectedFrom), 1e-4f);
        // The wall is 0.1 thick and centred on wallZ, so its front face lies 0.05 nearer: the far
        // wall is hit at 20 - 0.05 = 19.95. The cases without a hit expect exactly 100.
        EXPECT_NEAR(rig.player->aimPoints.front().z, c.aimZ - (c.fromMuzzle ? 0.05f : 0.0f), 1e-3f);
    }
}

TEST(GunFire, ShotsAreAnnouncedToTheOtherClientsOnly) {
    hvtest::NetHarnessConfig config;
    config.clients = 3;
    hvtest::NetHarness net(config);
    net.RegisterTemplate("Shooter", [](engine::World&) -> GameObject& {
        GameObject& root = GameObject::Create("Shooter");
        // With view synchronization off, the remote calls are the one thing this object sends
        // about its shots.
        root.AddComponent<realtime::NetworkView>().setSynchronization(realtime::ViewSynchronization::Off);
        root.AddComponent<ShotNetworkSync>();
        root.AddComponent<ShotListener>();
        return root;
    });
    ASSERT_TRUE(net.JoinAll("room"));
    // Makes client 1 the current one, so that Instantiate below creates the object as its shooter.
    // Clients 0 and 2 are the observers.
    net.Use(1);
    GameObject* shooter =
            realtime::Network::Instantiate("Shooter", engine::Vector3::zero(), engine::Quaternion::identity());
    ASSERT_NE(shooter, nullptr);
    // Both observers must have their copy before any shot is announced, since a call needs a
    // listener on the other side to be recorded.
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<ShotListener>(0) == 1 && net.Count<ShotListener>(2) == 1; }, 3.0));
    net.With(1, [&] {
        auto* sync = shooter->GetComponent<ShotNetworkSync>();
        sync->IsFire(GunType::Shotgun, engine::Vector3(1, 2, 3));
        sync->IsFire(GunType::Knife, engine::Vector3::zero());
        sync->IsFireGrenade(1.5f, engine::Vector3::zero(), engine::Quaternion::identity(), engine::Vector3(0, 10, 0));
        sync->SetActiveGrenade(false);
    });
    // Waits for the last of the four calls; with calls delivered in order, the earlier ones have
    // arrived on that client by then.
    ASSERT_TRUE(net.RunUntil([&] { return net.Find<ShotListener>(2).front()->launcherShown.size() == 1; }, 3.0));
    for (size_t other : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(other);
        const ShotListener& seen = *net.Find<ShotListener>(other).front();
        // Types travel as int32_t, hence the casts. The parentheses around the vector keep the
        // macro from splitting its arguments at the comma in the braces.
        EXPECT_EQ(seen.types,
                  (std::vector<int32_t>{static_cast<int32_t>(GunType::Shotgun), static_cast<int32_t>(GunType::Knife)}));
        EXPECT_EQ(seen.aims.front(), engine::Vector3(1, 2, 3));
        EXPECT_EQ(seen.grenadeSpreads, std::vector<float>{1.5f});
        EXPECT_EQ(seen.spins.front(), engine::Vector3(0, 10, 0));
        EXPECT_EQ(seen.launcherShown, std::vector<bool>{false});
    }
    // The shooter has a listener of its own, and it must stay empty: the calls go to the others
    // and are not played back to the sender.
    const ShotListener& own = *net.Find<ShotListener>(1).front();
    EXPECT_TRUE(own.types.empty());
    EXPECT_TRUE(own.launcherShown.empty());
}

namespace {

class FakeBodyPart : public engine::Behaviour, public Damageable {
public:
    std::vector<DamageData> received;
    void GetDamage(const DamageData& data) override { received.push_back(data); }
    Team DamageTeam() const override { return Team::Team2; }
};

}  // namespace

TEST(GunFire, KnifeStrikesWithoutSpendingAndWaitsBeforeTheNextAttack) {
    FireRig rig({KnifeID, 1, 0});
    GameObject& body = GameObject::Create("Enemy");
    body.setTag("BodyPart");
    // The box is 0.2 deep and centred at 1.5, so its near face is 1.4 ahead of the origin, within
    // the knife's reach.
    body.transform().setPosition(engine::Vector3(0, 0, 1.5f));
    body.AddComponent<engine::BoxCollider>().setSize(engine::Vector3(1, 1, 0.2f));
    auto& part = body.AddComponent<FakeBodyPart>();
    rig.tw.Step(1);
    rig.input->Tap(KeyCode::K);
    rig.tw.Step(2);
    ASSERT_EQ(rig.Fired(), 1);
    EXPECT_EQ(rig.player->fires.front(), GunType::Knife);
    // A knife has no aim point to pass on, so it announces the zero vector even when it hits
    // something.
    EXPECT_EQ(rig.player->aimPoints.front(), engine::Vector3::zero());
    ASSERT_EQ(part.received.size(), 1u);
    EXPECT_FLOAT_EQ(part.received[0].Damage, 50.0f);
    EXPECT_EQ(part.received[0].GunID, KnifeID);
    EXPECT_EQ(rig.gun->bulletsLeft, 1);
    EXPECT_TRUE(rig.gun->alreadyKnife);
    rig.input->Tap(KeyCode::K);  // within the release time and the fire rate
    rig.tw.Step(2);
    EXPECT_EQ(rig.Fired(), 1);
    // Lets both the release time and the fire rate run out; alreadyKnife must be cleared before
    // another swing is accepted.
    rig.tw.StepSeconds(0.7);
    EXPECT_FALSE(rig.gun->alreadyKnife);
    body.SetActive(false);  // a swing at nothing still goes out
    rig.input->Tap(KeyCode::K);
    rig.tw.Step(2);
    EXPECT_EQ(rig.Fired(), 2);
    EXPECT_EQ(part.received.size(), 1u);
}

// The key stays down through both waits, yet one shot goes. ReloadInProgress is true from the
// start of the delay, while isReloading turns true when the reload proper begins: 0.3 s is still
// inside the 0.65 s, 0.3 + 0.4 = 0.7 s is past it.
TEST(GunFire, SniperFiresOncePerPressAndReloadsAfterItsSecondSound) {
    FireRig rig({SniperID, 1, 5});
    rig.input->Press(KeyCode::K);
    rig.tw.StepSeconds(0.3);
    EXPECT_EQ(rig.Fired(), 1);
    EXPECT_EQ(rig.player->fires.front(), GunType::Sniper);
    EXPECT_EQ(rig.gun->bulletsLeft, 0);
    EXPECT_TRUE(rig.gun->ReloadInProgress());
    EXPECT_FALSE(rig.gun->isReloading);  // still in the delay of 0.45 + 0.2 s
    rig.tw.StepSeconds(0.4);
    EXPECT_TRUE(rig.gun->isReloading);
}

namespace {

// A throw animation of 1 s whose "ThrowGrenade" mark lies 0.4 s in, played on the weapon object.
class ThrowAnimation : public engine::Behaviour, public GunAnimation {
public:
    static constexpr float Length = 1.0f;
    static constexpr float Mark = 0.4f;
    // Not owned; the test sets it as it adds the component, and it must be set before a throw
    // because FireGrenade uses it unchecked.
    engine::Animation* clips = nullptr;
    float DrawWeapon() override { return 0.0f; }
    void HideWeapon() override {}
    void Reload(float) override {}
    void SplitReload(float, int) override {}
    void CancelReload() override {}
    // Stops the clip before playing it, so a throw starts from the beginning and its mark comes
    // the full 0.4 s later. The returned length tells the gun how long the animation lasts.
    float FireGrenade(bool) override {
        clips->Stop();
        clips->Play("Throw");
        return Length;
    }
};

// A copy counts as out while its object is active, since copies in the pool are inactive. Null
// entries are skipped, and an unknown name gives 0.
int OutOfPool(const hv_ObjectPooling& pool, const std::string& name) {
    int out = 0;
    for (const PoolObject& ring : pool.PoolObjectList)
        if (ring.Name == name)
            for (const auto& copy : ring.PoolList) out += copy && copy->activeSelf() ? 1 : 0;
    return out;
}

}  // namespace

TEST(GunFire, ThrowByAnimationReleasesTheGrenadeAtTheThrowMarkOnly) {
    FireRig rig({GrenadeID, 1, 2});
    rig.gun->ThrowByAnimation = true;
    auto& clips = rig.gun->gameObject().AddComponent<engine::Animation>();
    // The clip may run only when FireGrenade plays it; started by itself it would reach its mark
    // with no throw pending.
    clips.setPlayAutomatically(false);
    clips.AddClip("Throw", ThrowAnimation::Length, engine::WrapMode::Once)
            .AddEvent({ThrowAnimation::Mark, "ThrowGrenade", 0, 0.0f, ""});
    rig.gun->gameObject().AddComponent<ThrowAnimation>().clips = &clips;
    rig.input->Tap(KeyCode::K);
    // Stops at about 0.3 s, before the mark at 0.4 s. The next 0.2 s reach 0.5 s, past the mark
    // but well before the clip ends at 1 s, so the release is tied to the mark and not to the
    // length.
    rig.tw.StepSeconds(ThrowAnimation::Mark - 0.1);
    EXPECT_TRUE(rig.gun->grenadeFired);
    EXPECT_TRUE(engine::FindObjectsOfType<hv_Projectile>().empty());
    rig.tw.StepSeconds(0.2);
    EXPECT_EQ(engine::FindObjectsOfType<hv_Projectile>().size(), 1u);
    EXPECT_EQ(rig.player->grenades, 1);
    EXPECT_FALSE(rig.gun->grenadeFired);
    // A mark with no throw pending (a replayed clip) throws nothing.
    rig.gun->OnThrowEvent();
    rig.tw.Step(1);
    EXPECT_EQ(rig.player->grenades, 1);
}

// Kick, camera shake, muzzle flash and the crosshair's reaction, per shot of each family (a shotgun shell is one
// shot of ten pellets, each pellet a bullet the crosshair reacts to; a burst is three shots).
TEST(GunFire, EveryShotHandsOnItsFeelAndShowsItsFlash) {
    struct Case {
        int gunID;
        bool aimed;
        int shots;
        bool flash;
        int crosshair;
    };
    for (const Case& c :
         {Case{RifleID, false, 1, true, 1}, Case{RifleID, true, 1, false, 1}, Case{PistolID, false, 1, true, 1},
          Case{ShotgunID, false, 1, true, 10}, Case{SniperID, true, 1, false, 1}, Case{BurstID, true, 3, true, 3},
          Case{KnifeID, false, 1, false, 1}}) {
        FireRig rig({c.gunID, 30, 60});
        SCOPED_TRACE(GetGameData()->GetWeapon(c.gunID).Name + (c.aimed ? " aimed" : ""));
        std::vector<float> shakes;
        hv_EventHandler::onLocalPlayerShake().Add(
                *rig.crosshair, [&](const std::shared_ptr<ShakerPresent>&, const std::string& key, float influence) {
                    EXPECT_EQ(key, "fpweapon");
                    shakes.push_back(influence);
                });
        rig.gun->pelletsPerShot = 10;
        // Sets the aim flag directly, without a key, so the flash and the shake can be checked in
        // the very next shot.
        rig.gun->isAiming = c.aimed;
        if (c.gunID == RifleID) {  // fires while held
            rig.input->Press(KeyCode::K);
            // A single frame is enough for the immediate first shot, and releasing the key right
            // after keeps the rifle from firing a second one in the 1.2 s below.
            rig.tw.Step(1);
            rig.input->Release(KeyCode::K);
        } else {
            rig.gun->OnFire();
        }
        // The first shot's flash (an aimed burst flashes too; a knife never does).
        EXPECT_EQ(OutOfPool(*hv_ObjectPooling::Instance(), "muzzleflash"), c.flash ? 1 : 0);
        rig.tw.StepSeconds(1.2);  // the burst's lags
        EXPECT_EQ(rig.player->kicks, c.shots);
        // Compares count and strength together: an aimed burst must give three entries of 0.5. The
        // round parentheses matter, because braces would build a list of two values instead.
        EXPECT_EQ(shakes, std::vector<float>(c.shots, c.aimed ? 0.5f : 1.0f));
        EXPECT_EQ(rig.crosshair->onFire, c.crosshair);
    }
}

TEST(GunFire, MuzzleFlashComesFromThePoolAndGoesBackAfterItsBurst) {
    FireRig rig({PistolID, 30, 60});
    rig.gun->OnFire();
    EXPECT_EQ(OutOfPool(*hv_ObjectPooling::Instance(), "muzzleflash"), 1);
    // Half a second is longer than the flash lasts, so the copy has to be inactive again and free
    // for a later shot.
    rig.tw.StepSeconds(0.5);
    EXPECT_EQ(OutOfPool(*hv_ObjectPooling::Instance(), "muzzleflash"), 0);
    EXPECT_GE(rig.crosshair->spread, rig.gun->baseSpread);  // the crosshair follows the spread each frame
}

TEST(GunFire, NoShotBeforeTheMatchStartsOrAfterTheRoundEnds) {
    FireRig rig({PistolID, 30, 60, true, true});
    rig.input->Tap(KeyCode::K);
    rig.tw.Step(2);
    // Tries the direct call as well as the key, because the gate has to hold for both ways into
    // firing.
    rig.gun->OnFire();
    EXPECT_EQ(rig.Fired(), 0);
    hv_EventHandler::CallOnMatchStart();
    rig.input->Tap(KeyCode::K);
    rig.tw.Step(2);
    EXPECT_EQ(rig.Fired(), 1);
    // Lets the fire rate pass, so that the refusals below come from the end of the round and not
    // from the shot just fired.
    rig.tw.StepSeconds(1.0);
    hv_EventHandler::OnRoundEndEvent();
    rig.input->Tap(KeyCode::K);
    rig.tw.Step(2);
    rig.gun->OnFire();
    EXPECT_EQ(rig.Fired(), 1);
}

// The switch changes fireMode on this one gun, and announcements carry that mode. The weapon table
// is looked up by ID from elsewhere too, so its record must still say Machinegun afterwards.
TEST(GunFire, ShotsAnnounceTheModeTheSwitchChoseAndLeaveTheRecordAlone) {
    FireRig rig({RifleID, 30, 60});
    rig.gun->ChangeTypeFire();  // automatic -> burst
    ASSERT_EQ(rig.gun->fireMode, GunType::Burst);
    rig.gun->OnFire();
    ASSERT_FALSE(rig.player->fires.empty());
    EXPECT_EQ(rig.player->fires.front(), GunType::Burst);
    EXPECT_EQ(GetGameData()->GetWeapon(RifleID).Type, GunType::Machinegun);
}
