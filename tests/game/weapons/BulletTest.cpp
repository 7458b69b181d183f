/*
 * Fires pooled bullets along the z axis of a small simulated world and checks where they stop,
 * whom they damage and which effects they leave. A scene builds the update manager and the pool,
 * Fire takes a copy and arms it with SetUp, and stepping the world then carries out the flight and
 * the hit. Probe components on the struck objects record the damage calls, while effects are read
 * back as active copies in the pool's rings. Whatever alters a shot, such as AISetUp or the game
 * mode, has to be set between Fire and the first step.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/render/TrailRenderer.h"
#include "game/content/ShotTemplates.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/effects/ObjectPooling.h"
#include "game/match/GameManager.h"
#include "game/weapons/BotDamageable.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Damageable.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

// A player's hit box or health: keeps every record it is handed.
class DamageProbe : public engine::Behaviour, public Damageable {
public:
    // Team1 by default, so a bot of Team2 is an opponent and a bot of Team1 is on the same side.
    Team team = Team::Team1;
    std::vector<DamageData> received;
    void GetDamage(const DamageData& data) override { received.push_back(data); }
    Team DamageTeam() const override { return team; }
};

// A bot's health: keeps the arguments of every hit.
struct BotHit {
    // A whole number, unlike the float in DamageData, so the fraction of a shot's damage is lost
    // on the way to a bot.
    int damage;
    std::string weaponName;
    Vector3 direction;
    int viewID;
    bool fromBot;
    Team team;
    bool isHeadShot;
};
class BotProbe : public engine::Behaviour, public BotDamageable {
public:
    std::vector<BotHit> received;
    void DoDamage(int damage, const std::string& weaponName, const Vector3& direction, int viewID, bool fromBot,
                  Team team, bool isHeadShot) override {
        received.push_back({damage, weaponName, direction, viewID, fromBot, team, isHeadShot});
    }
};

// Builds the shot the tests share. The damage has a fraction, which tells the two damage paths
// apart: a hit box receives 27.9, a bot 27.
BulletData Shot(float speed, bool isNetwork = false) {
    BulletData data;
    data.WeaponName = "Rifle";
    data.Damage = 27.9f;
    data.Position = Vector3(0, 0, -1);
    data.ImpactForce = 10.0f;
    data.Speed = speed;
    data.WeaponID = 4;
    data.isNetwork = isNetwork;
    return data;
}

// A map with the update manager and a small pool of the shot templates; shots fly along +z from the origin.
class ShotScene {
public:
    ShotScene() {
        RegisterShotTemplates(tw.world());
        // The pool's registrations are filled in while construction is still open, before the
        // first step, so the pool has its list when the world starts to run.
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
        auto& p = GameObject::Create("Pool").AddComponent<hv_ObjectPooling>();
        p.RegistreOnStart = ShotPoolRegistrations();
        // Rings of three are short enough to wrap within a test: the fourth shot gets the first
        // copy again.
        for (PreRegister& ring : p.RegistreOnStart) ring.Lenght = 3;
        tw->EndConstruction();
        pool = &p;
        tw.Step(1);
    }

    // The bullet returned belongs to the pool and can be handed out again by a later call, so two
    // references may name the same object.
    hv_Bullet& Fire(const BulletData& data, Vector3 from = Vector3::zero()) {
        GameObject* copy = pool->Instantiate("bullet", from, Quaternion::LookRotation(Vector3::forward()));
        hv_Bullet* bullet = copy->GetComponent<hv_Bullet>();
        bullet->SetUp(data);
        return *bullet;
    }

    // The box is centred on z, so a shot from the origin meets its front face half a thickness
    // earlier: z 10 and thickness 0.05 give 9.975. It needs a living scene, because the object is
    // created in the current world.
    static GameObject& Wall(const std::string& tag, float z, float thickness = 0.05f) {
        GameObject& o = GameObject::Create("Wall");
        o.setTag(tag);
        o.transform().setPosition(Vector3(0, 0, z));
        o.AddComponent<engine::BoxCollider>().setSize(Vector3(4, 4, thickness));
        return o;
    }

    /// The copies of pool ring `name` that are out (active).
    std::vector<GameObject*> Out(const std::string& name) const {
        // The pointers are borrowed from the pool and are meant for checks made before the next
        // step. Empty slots and inactive copies are skipped.
        std::vector<GameObject*> out;
        for (const PoolObject& ring : pool->PoolObjectList)
            if (ring.Name == name)
                for (const auto& copy : ring.PoolList)
                    if (copy && copy->activeSelf()) out.push_back(copy.get());
        return out;
    }

    // Holds the world in which the pool lives; the pointer below does not own the pool and is good
    // only as long as this member.
    hvtest::TestWorld tw;
    hv_ObjectPooling* pool = nullptr;
};

}  // namespace

TEST(Bullet, FastShotStopsAtAThinWallAndLeavesTheSurfacesEffect) {
    struct Case {
        float speed;
        const char* tag;
        const char* effect;
    };
    // With frames of 0.02 s these speeds cover about 4, 18 and 60 m a frame, far more than the
    // wall's 0.05 m. Testing only the position at the end of each frame would jump over it.
    for (const Case& c : {Case{200, "Untagged", "decal"}, Case{900, "Concrete", "decalc"}, Case{3000, "Wood", "decalw"},
                          Case{3000, "Water", "decalwt"}}) {
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.speed));
        ShotScene scene;
        GameObject& wall = ShotScene::Wall(c.tag, 10.0f);
        hv_Bullet& bullet = scene.Fire(Shot(c.speed));
        // At 3000 m/s one frame is 60 m: the wall lies well inside the first step.
        scene.tw.Step(30);
        EXPECT_TRUE(bullet.hasHit);
        // A spent bullet is switched off and not destroyed, so its final position can still be
        // read.
        EXPECT_FALSE(bullet.gameObject().activeSelf());
        EXPECT_NEAR(bullet.transform().position().z, 10.0f - 0.025f, 1e-3f);
        const std::vector<GameObject*> effects = scene.Out(c.effect);
        ASSERT_EQ(effects.size(), 1u);
        // The effect hangs on the wall it struck, so it goes where the wall goes.
        EXPECT_EQ(effects[0]->transform().parent(), &wall.transform());
        EXPECT_NEAR(effects[0]->transform().position().z, 10.0f - 0.025f, 1e-3f);
        // Looks along the face's normal, back towards the shooter.
        EXPECT_NEAR(effects[0]->transform().forward().z, -1.0f, 1e-4f);
    }
}

TEST(Bullet, ProjectileSurfaceShowsNothingAndTriggersAreIgnored) {
    ShotScene scene;
    // The trigger fills 4.5 to 5.5 and stands in front of the wall, so a bullet that ends at 9.975
    // has passed through it.
    GameObject& trigger = ShotScene::Wall("Concrete", 5.0f, 1.0f);
    trigger.GetComponent<engine::BoxCollider>()->setIsTrigger(true);
    ShotScene::Wall("Projectile", 10.0f);
    hv_Bullet& bullet = scene.Fire(Shot(300));
    scene.tw.Step(5);
    EXPECT_TRUE(bullet.hasHit);
    EXPECT_NEAR(bullet.transform().position().z, 9.975f, 1e-3f);
    // The hit itself is registered, as checked above; only the effect is left out.
    for (const char* effect : {"decal", "decalc", "blood"}) EXPECT_TRUE(scene.Out(effect).empty()) << effect;
}

TEST(Bullet, HitBoxGetsOneRecordFromPlayerShotsAndFromBotsOfTheOtherSide) {
    struct Case {
        const char* label;
        bool isNetwork;
        std::optional<Team> botTeam;  // a bot's shot of this side
        GameMode mode;
        bool damaged;
        DamageCause cause;
        const char* from;
    };
    // The probe is on Team1. In TDM a Team2 bot therefore hurts it and a Team1 bot does not, while
    // in FFA even the same side does. Where no damage is expected, the last column is empty
    // because it is not read.
    const Case cases[] = {
            {"player's shot", false, std::nullopt, GameMode::TDM, true, DamageCause::Player, "None"},
            {"network copy", true, std::nullopt, GameMode::TDM, false, DamageCause::Player, ""},
            {"bot of the other side", false, Team::Team2, GameMode::TDM, true, DamageCause::Bot, "Bot7"},
            {"bot of the same side", false, Team::Team1, GameMode::TDM, false, DamageCause::Bot, ""},
            {"bot in a one-team mode", false, Team::Team1, GameMode::FFA, true, DamageCause::Bot, "Bot7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShotScene scene;
        GameObject& box = ShotScene::Wall("BodyPart", 10.0f, 0.3f);
        auto& probe = box.AddComponent<DamageProbe>();
        hv_Bullet& bullet = scene.Fire(Shot(400, c.isNetwork));
        // The mode and the bot's identity are set after Fire has armed the bullet but before the
        // first step, in which the hit may already happen.
        bullet.mGameMode = c.mode;
        if (c.botTeam) bullet.AISetUp("Bot7", 12, *c.botTeam);
        scene.tw.Step(5);

        // The count is asserted, not just expected, because the block below reads the first
        // record.
        ASSERT_EQ(probe.received.size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            const DamageData& d = probe.received[0];
            EXPECT_FLOAT_EQ(d.Damage, 27.9f);
            EXPECT_EQ(d.From, c.from);
            EXPECT_EQ(d.Cause, c.cause);
            EXPECT_EQ(d.Direction, Vector3(0, 0, -1));
            EXPECT_EQ(d.GunID, 4);
            // The hit box decides the head shot from its bone.
            EXPECT_FALSE(d.isHeadShot);
            EXPECT_FALSE(d.Actor);
        }
        // Blood on a hit box follows the blood setting, copies included.
        EXPECT_EQ(scene.Out("blood").size(), 1u);
        EXPECT_TRUE(scene.Out("decal").empty());
    }
}

TEST(Bullet, PlayerBodyTakesOnlyBotShotsWithoutBlood) {
    for (bool fromBot : {false, true}) {
        SCOPED_TRACE(fromBot ? "bot" : "player");
        ShotScene scene;
        GameObject& body = ShotScene::Wall("Player", 10.0f, 0.5f);
        auto& probe = body.AddComponent<DamageProbe>();
        hv_Bullet& bullet = scene.Fire(Shot(400));
        // TDM with a Team2 bot against the Team1 probe keeps the side rule out of the way, so the
        // two runs differ only in who fired.
        bullet.mGameMode = GameMode::TDM;
        if (fromBot) bullet.AISetUp("Bot7", 12, Team::Team2);
        scene.tw.Step(5);
        ASSERT_EQ(probe.received.size(), fromBot ? 1u : 0u);
        if (fromBot) {
            EXPECT_EQ(probe.received[0].From, "Bot7");
            EXPECT_EQ(probe.received[0].Cause, DamageCause::Bot);
            EXPECT_EQ(probe.received[0].GunID, 4);
        }
        // Holds for both runs, even the one in which the body took damage.
        EXPECT_TRUE(scene.Out("blood").empty());
    }
}

TEST(Bullet, BotIsDamagedByRealShotsBleedsForCopiesAndIgnoresItsOwnShot) {
    struct Case {
        const char* label;
        bool isNetwork;
        const char* shooter;  // empty: the local player
        size_t hits;
        size_t blood;
    };
    for (const Case& c : {Case{"player's shot", false, "", 1, 1}, Case{"network copy", true, "", 0, 1},
                          Case{"its own shot", false, "Bot7", 0, 0}}) {
        SCOPED_TRACE(c.label);
        ShotScene scene;
        // This id must come back as viewID in the bot's record when the local player fired.
        hv_GameManager::Statics().LocalPlayerViewID = 1001;
        GameObject& bot = GameObject::Create("Bot7");
        GameObject& hitBox = ShotScene::Wall("AI", 10.0f, 0.3f);
        // The hit box itself is named Wall; the name Bot7 sits on its parent, and it is the name
        // the shooter has in the third case.
        hitBox.transform().SetParent(&bot.transform(), true);
        auto& probe = hitBox.AddComponent<BotProbe>();
        hv_Bullet& bullet = scene.Fire(Shot(400, c.isNetwork));
        // Tests the first character: an empty name skips AISetUp and leaves the shot as the local
        // player's.
        if (*c.shooter) bullet.AISetUp(c.shooter, 12, Team::Team2);
        scene.tw.Step(5);
        // Even the bot's own shot counts as a hit and ends there; it just causes no damage and no
        // blood.
        EXPECT_TRUE(bullet.hasHit);
        ASSERT_EQ(probe.received.size(), c.hits);
        if (c.hits) {
            const BotHit& h = probe.received[0];
            // 27.9 is cut to 27, not rounded to 28.
            EXPECT_EQ(h.damage, 27);
            EXPECT_EQ(h.weaponName, "Rifle");
            EXPECT_EQ(h.direction, Vector3(0, 0, -1));
            EXPECT_EQ(h.viewID, 1001);
            EXPECT_FALSE(h.fromBot);
            EXPECT_FALSE(h.isHeadShot);
        }
        EXPECT_EQ(scene.Out("blood").size(), c.blood);
    }
}

TEST(Bullet, FreeBodyIsPushedByRealShotsOnly) {
    for (bool isNetwork : {false, true}) {
        SCOPED_TRACE(isNetwork ? "copy" : "real");
        ShotScene scene;
        GameObject& crate = ShotScene::Wall("Wood", 10.0f, 0.5f);
        auto& body = crate.AddComponent<engine::Rigidbody>();
        // Without gravity and with a mass of 1, the body's speed along z equals the impulse it
        // received.
        body.setUseGravity(false);
        body.setMass(1.0f);
        scene.Fire(Shot(600, isNetwork));
        scene.tw.Step(3);
        // The push is an impulse of impactForce x 0.02 along the shot: 0.2 m/s on 1 kg.
        EXPECT_NEAR(body.velocity().z, isNetwork ? 0.0f : 0.2f, 1e-3f);
        // The mark on the surface appears for copies as well; only the push is kept for real
        // shots.
        EXPECT_EQ(scene.Out("decalw").size(), 1u);
    }
}

TEST(Bullet, ShotIntoTheOpenIsSwitchedOffAfterFiveSecondsBeforeAFarWall) {
    ShotScene scene;
    // At about 201 m/s the bullet covers roughly 1005 m in five seconds, so it is switched off
    // long before this wall.
    GameObject& wall = ShotScene::Wall("Untagged", 2000.0f, 1.0f);
    (void)wall;
    hv_Bullet& bullet = scene.Fire(Shot(200));
    // The checks at 4.9 s and 5.1 s close in on the five-second limit from both sides.
    scene.tw.StepSeconds(4.9);
    EXPECT_TRUE(bullet.gameObject().activeSelf());
    scene.tw.StepSeconds(0.2);
    EXPECT_FALSE(bullet.gameObject().activeSelf());
    EXPECT_FALSE(bullet.hasHit);
    EXPECT_TRUE(scene.Out("decal").empty());
}

TEST(Bullet, CopyHandedOutAgainKeepsNoTimerOfItsPreviousFlight) {
    ShotScene scene;
    hv_Bullet& bullet = scene.Fire(Shot(200));
    scene.tw.StepSeconds(3.0);
    // The ring of three wraps round: the same copy starts a new flight while still out.
    scene.Fire(Shot(200));
    // Together with the shot before it, this uses up copies two and three, so the next one must
    // get the first copy back.
    scene.Fire(Shot(200));
    ASSERT_EQ(&scene.Fire(Shot(200)), &bullet);
    // 7.5 s have now passed since the first shot but only 4.5 s since the last. A timer left from
    // the first flight would have switched the copy off at 5 s.
    scene.tw.StepSeconds(4.5);
    EXPECT_TRUE(bullet.gameObject().activeSelf());
    // 5.1 s into the new flight its own timer has run out.
    scene.tw.StepSeconds(0.6);
    EXPECT_FALSE(bullet.gameObject().activeSelf());
}

TEST(Bullet, PausedFrameCastsNothingBehindTheBullet) {
    ShotScene scene;
    hv_Bullet& bullet = scene.Fire(Shot(400));
    scene.tw.Step(1);
    // The deviation (0, 0, 1) is added to the velocity: 401 m/s.
    ASSERT_NEAR(bullet.transform().position().z, 8.02f, 1e-3f);
    // A wall appearing on the stretch already flown is not struck while time stands still.
    ShotScene::Wall("Untagged", 4.0f);
    // These frames run with a time step of zero, so the bullet moves 0 m and the stretch to check
    // has no length. Casting again from its earlier position would meet the wall at 4.
    scene.tw.Step(3, 0.0f);
    EXPECT_FALSE(bullet.hasHit);
    EXPECT_TRUE(bullet.gameObject().activeSelf());
    EXPECT_TRUE(scene.Out("decal").empty());
}

TEST(Bullet, TracerIsRemovedForGoodWhenTracersAreOff) {
    for (bool tracers : {true, false}) {
        SCOPED_TRACE(tracers ? "tracers on" : "tracers off");
        ShotScene scene;
        ASSERT_NE(GetGameData(), nullptr);
        GetGameData()->BulletTracer = tracers;
        hv_Bullet& bullet = scene.Fire(Shot(100));
        // The trail is attached after the SetUp inside Fire has run, so the second SetUp is the
        // one that finds it and applies the tracer setting.
        bullet.Trail = bullet.gameObject().AddComponent<engine::TrailRenderer>();
        bullet.SetUp(Shot(100));
        scene.tw.Step(1);
        EXPECT_EQ(bullet.GetComponent<engine::TrailRenderer>() != nullptr, tracers);
        EXPECT_EQ(bullet.Trail != nullptr, tracers);
        // Turning tracers on again must not bring a removed trail back, so the last check expects
        // the same result as before this line.
        GetGameData()->BulletTracer = true;
        bullet.SetUp(Shot(100));
        scene.tw.Step(1);
        EXPECT_EQ(bullet.GetComponent<engine::TrailRenderer>() != nullptr, tracers);
    }
}

// Several hit boxes and a wall inside one frame's step: the nearest one in line takes the shot, alone.
TEST(Bullet, OneFramesStepStrikesOnlyTheNearestInLine) {
    struct Case {
        float wallZ;  // 0: no wall
        int damaged;  // index of the hit box struck, -1: none
    };
    for (const Case& c : {Case{0.0f, 0}, Case{9.0f, -1}, Case{11.0f, 0}}) {
        SCOPED_TRACE(c.wallZ);
        ShotScene scene;
        std::vector<DamageProbe*> boxes;
        // The boxes are added nearest first, so index 0 is the one at 10.
        for (float z : {10.0f, 12.0f, 14.0f})
            boxes.push_back(&ShotScene::Wall("BodyPart", z, 0.3f).AddComponent<DamageProbe>());
        // At 9 the wall shields all three boxes; at 11 it stands behind the first box, which still
        // takes the shot.
        if (c.wallZ > 0.0f) ShotScene::Wall("Concrete", c.wallZ);
        scene.Fire(Shot(3000));  // 60 m a frame: everything lies inside the first step
        scene.tw.Step(5);
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i]->received.size(), static_cast<int>(i) == c.damaged ? 1u : 0u) << i;
        // The concrete mark appears only when the wall itself was struck, so it is the counterpart
        // of a damaged box.
        EXPECT_EQ(scene.Out("decalc").size(), c.damaged < 0 ? 1u : 0u);
    }
}
