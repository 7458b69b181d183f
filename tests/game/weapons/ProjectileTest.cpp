/*
 * Checks when thrown grenades go off, whom the blast harms and by how much, and which bodies it
 * pushes. A scene registers the templates, a test places boxes and recording probes, launches a
 * grenade or makes an explosion directly, and then steps the world so that the blast acts. Fields
 * set by hand have to be in place before that step, because damage is dealt on the explosion's
 * first frame. The expected numbers follow a linear falloff to zero at 50 m. The last test runs
 * the explosion in a networked room, where names and team properties decide who is harmed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "game/content/ProjectileTemplates.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/weapons/BotDamageable.h"
#include "game/weapons/Damageable.h"
#include "game/weapons/ExplosionDamage.h"
#include "game/weapons/Projectile.h"
#include "tests/game/network/NetGlueSupport.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

// A bot's health: keeps the arguments of every hit.
struct ProjectileBotHit {
    // Whole points, so the tests can compare exact values such as 40 and 25.
    int damage;
    std::string weaponName;
    Vector3 direction;
    int viewID;
    // True when the explosion was given a bot thrower through AISetUp; a view ID alone leaves it
    // false, as the falloff test checks.
    bool fromBot;
};
class ProjectileBotProbe : public engine::Behaviour, public BotDamageable {
public:
    std::vector<ProjectileBotHit> received;
    void DoDamage(int damage, const std::string& weaponName, const Vector3& direction, int viewID, bool fromBot, Team,
                  bool) override {
        received.push_back({damage, weaponName, direction, viewID, fromBot});
    }
};

// Damage 80 sets a thrown grenade's blast apart from an explosion made without a projectile, whose
// own default amounts to 50 at the centre. At 10 m the first gives 64 and the second 40.
BulletData Throw(float speed, bool isNetwork = false) {
    BulletData data;
    data.WeaponName = "Grenade";
    data.Damage = 80.0f;
    data.ImpactForce = 2.0f;
    data.Speed = speed;
    data.WeaponID = 6;
    data.isNetwork = isNetwork;
    return data;
}

// A map with the thrown weapons' templates and "Blast", a plain explosion tagged "Blast" to count explosions.
class BlastScene {
public:
    // Registration comes first because the tests instantiate these templates by name.
    BlastScene() {
        RegisterProjectileTemplates(tw.world());
        // A projectile whose explosion field names this template leaves a harmless marker instead
        // of a damaging blast. Nothing here removes the marker, so it can still be counted long
        // after the moment of the explosion.
        tw.world().templates().Register("Blast", [](engine::World&) -> GameObject& {
            GameObject& o = GameObject::Create("Blast");
            o.setTag("Blast");
            return o;
        });
        tw.Step(1);
    }

    // Static, because it builds in whichever world is current: the room test uses it too, without
    // a BlastScene. The position is the centre of the box, so a floor 1 m thick whose top is to
    // lie at y = 0 is placed at y = -0.5.
    static GameObject& Box(const std::string& name, const std::string& tag, Vector3 at, Vector3 size) {
        GameObject& o = GameObject::Create(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        o.AddComponent<engine::BoxCollider>().setSize(size);
        return o;
    }

    /// A bot root at `at` whose 1 m box collider, tagged "AI", is the root itself.
    static ProjectileBotProbe& Bot(const std::string& name, Vector3 at) {
        return Box(name, "AI", at, Vector3(1, 1, 1)).AddComponent<ProjectileBotProbe>();
    }

    // Returns before the world is stepped, so a caller can still change fields such as explosion
    // or TimeToExploit, or name a bot thrower, and the projectile flies with the new values. The
    // template has to carry an hv_Projectile.
    hv_Projectile& Launch(const std::string& templateName, Vector3 at, Vector3 forward, const BulletData& data) {
        GameObject* o = engine::Instantiate(templateName, at, Quaternion::LookRotation(forward));
        hv_Projectile* projectile = o->GetComponent<hv_Projectile>();
        projectile->SetUp(data);
        return *projectile;
    }

    /// A frag explosion at the origin, filled the way its projectile fills it.
    hv_ExplosionDamage& Explosion(bool isNetwork = false) {
        // Damage is left at its default and AISetUp is not called, so hits carry view ID 1001
        // without being marked as coming from a bot.
        GameObject* o = engine::Instantiate("FragExplosion", Vector3::zero(), Quaternion::identity());
        auto* blast = o->GetComponent<hv_ExplosionDamage>();
        blast->isNetwork = isNetwork;
        blast->WeaponID = 6;
        blast->AIViewID = 1001;
        return *blast;
    }

    static size_t Blasts() { return GameObject::FindGameObjectsWithTag("Blast").size(); }

    hvtest::TestWorld tw;
};

}  // namespace

// The two waits, 2.9 s and then 0.2 s, put the checks on either side of a fuse of about 3 s.
TEST(Projectile, FuseGrenadeExplodesWhenItsFuseRunsOut) {
    BlastScene scene;
    BlastScene::Box("Floor", "Untagged", Vector3(0, -0.5f, 0), Vector3(100, 1, 100));
    hv_Projectile& grenade = scene.Launch("FragGrenade", Vector3(0, 1, 0), Vector3::forward(), Throw(5));
    grenade.explosion = "Blast";
    // The reference tests false once the object is destroyed, so it can be asked after the
    // explosion, when the plain C++ reference may no longer be used.
    engine::Ref<GameObject> object = &grenade.gameObject();
    // It lands and rolls on the floor without exploding on contact.
    scene.tw.StepSeconds(2.9);
    EXPECT_TRUE(object);
    EXPECT_EQ(BlastScene::Blasts(), 0u);
    // Having moved more than 1 m shows that the grenade really travelled, so the missing explosion
    // is not just a grenade that never left its place.
    EXPECT_GT(object->transform().position().z, 1.0f);
    scene.tw.StepSeconds(0.2);
    EXPECT_FALSE(object);
    EXPECT_EQ(BlastScene::Blasts(), 1u);
}

// Two contacts in one step must still give one explosion, and surfaces tagged "Projectile" must
// give none and leave the grenade alive.
TEST(Projectile, ImpactGrenadeExplodesOnceOnItsFirstContactButNotOnAnotherProjectile) {
    struct Case {
        const char* floorTag;
        size_t blasts;
    };
    for (const Case& c : {Case{"Untagged", 1}, Case{"Projectile", 0}}) {
        SCOPED_TRACE(c.floorTag);
        BlastScene scene;
        // A floor and a wall meeting in a corner: the grenade drops into it and touches both in the same step.
        BlastScene::Box("Floor", c.floorTag, Vector3(0, -0.5f, 0), Vector3(100, 1, 100));
        // The wall's near face lies at z = 0.575 - 0.5 = 0.075 and the floor's top at y = 0, so
        // the grenade, starting at y = 0.075 and z = 0, is equally far from both.
        BlastScene::Box("Wall", c.floorTag, Vector3(0, 5, 0.575f), Vector3(100, 10, 1));
        hv_Projectile& grenade = scene.Launch("ImpactGrenade", Vector3(0, 0.075f, 0), Vector3::down(), Throw(2));
        grenade.explosion = "Blast";
        engine::Ref<GameObject> object = &grenade.gameObject();
        scene.tw.StepSeconds(1.0);
        EXPECT_EQ(BlastScene::Blasts(), c.blasts);
        EXPECT_EQ(static_cast<bool>(object), c.blasts == 0);
        if (c.blasts) {
            GameObject* blast = GameObject::FindWithTag("Blast");
            // Placed at the first contact, its forward along the contact normal.
            EXPECT_LT(blast->transform().position().y, 0.1f);
            const Vector3 forward = blast->transform().forward();
            // Either surface may be reported first, so the check accepts the floor's normal along
            // y as well as the wall's along z.
            EXPECT_NEAR(std::max(std::abs(forward.y), std::abs(forward.z)), 1.0f, 1e-3f);
        }
    }
}

// A fuse and an impact set off the explosion by different code, and the bot's identity has to
// survive both. Here the projectile keeps its template's own explosion, since a marker would harm
// nobody.
TEST(Projectile, ExplosionOfEitherPathIsCreditedToTheThrowingBot) {
    for (const char* kind : {"FragGrenade", "ImpactGrenade"}) {
        SCOPED_TRACE(kind);
        BlastScene scene;
        BlastScene::Box("Floor", "Untagged", Vector3(0, -0.5f, 0), Vector3(100, 1, 100));
        ProjectileBotProbe& bot = BlastScene::Bot("Bot2", Vector3(10, 0.5f, 0));
        hv_Projectile& grenade = scene.Launch(kind, Vector3(0, 0.5f, 0), Vector3::down(), Throw(2));
        grenade.AISetUp(77, Team::Team2, "Bot7");
        // Long enough for the slower of the two, the fuse of about 3 s; the impact grenade has
        // gone off well before.
        scene.tw.StepSeconds(3.1);
        ASSERT_EQ(bot.received.size(), 1u);
        EXPECT_EQ(bot.received[0].viewID, 77);
        EXPECT_TRUE(bot.received[0].fromBot);
        // About 10 m away the falloff gives 80 x (1 - 10 / 50) = 64. The grenade does not rest at
        // an exact spot, so only a lower bound is checked.
        EXPECT_GT(bot.received[0].damage, 60);
    }
}

TEST(ExplosionDamage, FallsOffLinearlyToNothingAtTheRadius) {
    struct Case {
        Vector3 at;
        int damage;  // 0: not damaged at all
    };
    // With 50 at the centre and a radius of 50 m, 10 m gives 50 x 0.8 = 40 and 25 m gives 50 x 0.5
    // = 25. The bot at exactly 50 m comes out at zero and must get no call, rather than a hit of
    // 0. Each bot stands in its own direction, so none shields another.
    const Case cases[] = {
            {Vector3(10, 0, 0), 40},
            {Vector3(0, 0, 25), 25},
            {Vector3(-50, 0, 0), 0},
            {Vector3(0, 0, -60), 0},
    };
    BlastScene scene;
    std::vector<ProjectileBotProbe*> bots;
    for (size_t i = 0; i < std::size(cases); ++i)
        bots.push_back(&BlastScene::Bot("Bot" + std::to_string(i), cases[i].at));
    engine::Ref<GameObject> object = &scene.Explosion().gameObject();
    scene.tw.Step(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(bots[i]->received.size(), cases[i].damage ? 1u : 0u);
        if (!cases[i].damage) continue;
        const ProjectileBotHit& hit = bots[i]->received[0];
        EXPECT_EQ(hit.damage, cases[i].damage);
        // The helper sets no name, only WeaponID 6, so the explosion has to supply the name
        // itself.
        EXPECT_EQ(hit.weaponName, "Grenade");
        EXPECT_EQ(hit.direction, Vector3::zero());
        EXPECT_EQ(hit.viewID, 1001);
        EXPECT_FALSE(hit.fromBot);
    }
    // Damage is dealt on the first frame only; the object goes after DisappearIn x 0.5 s.
    scene.tw.StepSeconds(1.4);
    EXPECT_TRUE(object);
    EXPECT_EQ(bots[0]->received.size(), 1u);
    scene.tw.StepSeconds(0.2);
    EXPECT_FALSE(object);
}

// The wall stands halfway between the blast and the bot, and only its height changes.
TEST(ExplosionDamage, WallShieldsUnlessTheRayPassesAboveIt) {
    struct Case {
        const char* label;
        float wallHeight;  // 0: no wall
        size_t hits;
    };
    for (const Case& c : {Case{"open", 0.0f, 1}, Case{"behind a wall", 4.0f, 0}, Case{"behind a low wall", 0.5f, 1}}) {
        SCOPED_TRACE(c.label);
        BlastScene scene;
        ProjectileBotProbe& bot = BlastScene::Bot("Bot", Vector3(10, 0, 0));
        // Both walls stand on y = -0.5. The one of 4 m reaches y = 3.5 and blocks the way; the one
        // of 0.5 m ends at y = 0, level with the centres of the blast and the bot, and must not
        // shield.
        if (c.wallHeight > 0)
            BlastScene::Box("Wall", "Concrete", Vector3(5, c.wallHeight / 2 - 0.5f, 0),
                            Vector3(0.3f, c.wallHeight, 10));
        scene.Explosion();
        scene.tw.Step(1);
        EXPECT_EQ(bot.received.size(), c.hits);
    }
}

// The root has the health but no collider, while each child box has a collider and a probe of its
// own. Damage must climb to the root's health and be counted once, not once per box.
TEST(ExplosionDamage, BotWithSeveralCollidersInRangeIsDamagedOnceThroughItsHealth) {
    BlastScene scene;
    GameObject& root = GameObject::Create("Bot");
    root.transform().setPosition(Vector3(10, 0, 0));
    auto& health = root.AddComponent<ProjectileBotProbe>();
    std::vector<ProjectileBotProbe*> boxes;
    for (float y : {-0.6f, 0.0f, 0.6f}) {
        GameObject& box = BlastScene::Box("Box", "AI", Vector3(10, y, 0), Vector3(0.5f, 0.5f, 0.5f));
        // The boxes are placed in world space first, and the true argument keeps them there when
        // they are parented.
        box.transform().SetParent(&root.transform(), true);
        boxes.push_back(&box.AddComponent<ProjectileBotProbe>());
    }
    scene.Explosion();
    scene.tw.Step(1);
    ASSERT_EQ(health.received.size(), 1u);
    // Measured at 10 m: 50 x (1 - 10 / 50) = 40.
    EXPECT_EQ(health.received[0].damage, 40);
    for (ProjectileBotProbe* box : boxes) EXPECT_TRUE(box->received.empty());
}

TEST(ExplosionDamage, RealExplosionPushesFreeBodiesOnceAndDamagesWhileANetworkCopyDoesNeither) {
    for (bool isNetwork : {false, true}) {
        SCOPED_TRACE(isNetwork ? "copy" : "real");
        BlastScene scene;
        ProjectileBotProbe& bot = BlastScene::Bot("Bot", Vector3(0, 0, 10));
        // A crate of two colliders on one body, and a kinematic door.
        GameObject& crate = BlastScene::Box("Crate", "Wood", Vector3(5, 0, 0), Vector3(1, 1, 1));
        GameObject& lid = BlastScene::Box("Lid", "Wood", Vector3(5, 0.75f, 0), Vector3(1, 0.5f, 1));
        lid.transform().SetParent(&crate.transform(), true);
        auto& body = crate.AddComponent<engine::Rigidbody>();
        // Without gravity, and with a mass of 1, the body's speed at the end equals the impulse it
        // got.
        body.setUseGravity(false);
        body.setMass(1.0f);
        GameObject& door = BlastScene::Box("Door", "Wood", Vector3(-5, 0, 0), Vector3(1, 2, 0.1f));
        auto& doorBody = door.AddComponent<engine::Rigidbody>();
        doorBody.setIsKinematic(true);
        // Thrown by a projectile, which hands its network flag to the explosion.
        hv_Projectile& grenade = scene.Launch("FragGrenade", Vector3::zero(), Vector3::up(), Throw(0, isNetwork));
        // A fuse of 1 s instead of the usual one. Made kinematic, the grenade also stays at the
        // origin, so the distances below are measured from the true centre of the blast.
        grenade.TimeToExploit = 1;
        grenade.gameObject().GetComponent<engine::Rigidbody>()->setIsKinematic(true);
        scene.tw.Step(1);
        // Taken after a step and before the explosion, while the crate is still at rest. The lid
        // shifts the centre of mass, so the distance is slightly more than 5 m and is measured
        // rather than assumed.
        const float distance = body.worldCenterOfMass().magnitude();
        scene.tw.StepSeconds(1.0);
        ASSERT_FALSE(GameObject::Find("FragGrenade"));
        // The copy must explode as well: otherwise the absence of damage and push would prove
        // nothing.
        ASSERT_TRUE(GameObject::Find("FragExplosion"));
        EXPECT_EQ(bot.received.size(), isNetwork ? 0u : 1u);
        if (!isNetwork) {
            EXPECT_EQ(bot.received[0].damage, 64);  // 80 x (50 - 10) / 50
        }
        // Impulse 10 x (1 - distance / 50) away from the centre, once for the two colliders.
        const float expected = isNetwork ? 0.0f : 10.0f * (1.0f - distance / 50.0f);
        EXPECT_NEAR(body.velocity().magnitude(), expected, 1e-3f);
        EXPECT_GE(body.velocity().x, 0.0f);
        EXPECT_EQ(doorBody.velocity(), Vector3::zero());
    }
}

namespace {

// A player's health: keeps every record it is handed.
class HealthProbe : public engine::Behaviour, public Damageable {
public:
    std::vector<DamageData> received;
    void GetDamage(const DamageData& data) override { received.push_back(data); }
    // The probes give the same answer for each player, so a teammate and an enemy can differ only
    // through the room's "Team" property.
    Team DamageTeam() const override { return Team::All; }
};

}  // namespace

// Three players in a room, seen from client 0 ("Player1", Team1), where the explosion is real: "Player2" is his
// teammate, "Player3" an enemy. Each stands 10 m from the centre, so a damaged one takes 40.
TEST(ExplosionDamage, PlayersInRangeFollowTheTeamRulesOfTheThrower) {
    struct Case {
        const char* label;
        const char* mode;
        bool selfDamage;
        bool fromBot;  // a bot of Team2
        // Indexed like the players: entry 0 is "Player1", the local one.
        bool damaged[3];
        bool teammateIsAProp = false;  // "Player2" names a prop without a player's health
        bool isNetwork = false;
    };
    // In team mode the thrower's team is spared, but the thrower himself is hit if self damage is
    // on. In the one-team mode teams do not count. A bot's grenade hits the local player even with
    // self damage off, since it is not his own.
    const Case cases[] = {
            {"own grenade, team mode", "TDM", true, false, {true, false, true}},
            {"own grenade, no self damage", "TDM", false, false, {false, false, true}},
            {"enemy bot, team mode", "TDM", false, true, {true, true, false}},
            {"own grenade, one-team mode", "FFA", false, false, {false, true, true}},
            {"bot, one-team mode", "FFA", false, true, {true, true, true}},
            {"bot, a prop of a player's name", "FFA", false, true, {true, false, true}, true},
            {"network copy", "FFA", true, false, {false, false, false}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hvtest::NetHarness net{netglue::Clients(3)};
        realtime::RoomOptions options;
        options.customProperties.Set("rGm", realtime::Value(c.mode));
        ASSERT_TRUE(net.JoinAll("room", options));
        const char* teams[] = {"Team1", "Team1", "Team2"};
        for (size_t i = 0; i < 3; ++i) netglue::SetOwn(net, i, {{"Team", realtime::Value(teams[i])}});
        // Gives the team properties time to reach the other clients before client 0 relies on
        // them.
        net.StepSeconds(0.3);
        net.Use(0);
        ASSERT_NE(GetGameData(), nullptr);
        GetGameData()->SelfGrenadeDamage = c.selfDamage;
        const Vector3 spots[] = {Vector3(10, 0, 0), Vector3(0, 0, 10), Vector3(-10, 0, 0)};
        std::vector<HealthProbe*> players;
        for (size_t i = 0; i < 3; ++i) {
            // The null entry for a prop keeps the list in step with the expected results; the
            // checks below skip it.
            GameObject& body = BlastScene::Box("Player" + std::to_string(i + 1), "Player", spots[i], Vector3(1, 2, 1));
            // Found by name, a prop is passed over.
            players.push_back(i == 1 && c.teammateIsAProp ? nullptr : &body.AddComponent<HealthProbe>());
        }
        std::vector<std::string> shakes;
        hv_EventHandler::onLocalPlayerShake().Add(
                [&](const std::shared_ptr<ShakerPresent>&, const std::string& key, float) { shakes.push_back(key); });
        // Built without a template or a projectile, so it deals its default damage: 50 x 0.8 = 40
        // at 10 m.
        auto& blast = GameObject::Create("Explosion").AddComponent<hv_ExplosionDamage>();
        blast.WeaponID = 6;
        blast.isNetwork = c.isNetwork;
        if (c.fromBot) blast.AISetUp(12, Team::Team2, "Bot7");
        net.Step(1);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (!players[i]) continue;
            ASSERT_EQ(players[i]->received.size(), c.damaged[i] ? 1u : 0u);
            if (!c.damaged[i]) continue;
            const DamageData& d = players[i]->received[0];
            EXPECT_FLOAT_EQ(d.Damage, 40.0f);
            EXPECT_EQ(d.From, c.fromBot ? "Bot7" : "Player1");
            EXPECT_EQ(d.Cause, c.fromBot ? DamageCause::Bot : DamageCause::Explosion);
            EXPECT_EQ(d.GunID, 6);
            // The actor is the local player even when a bot threw the grenade; only From and Cause
            // tell the two apart.
            EXPECT_EQ(d.Actor.actorNumber(), netglue::PlayerOf(net, 0).actorNumber());
        }
        // The local player stands in range: only the real explosion shakes his camera.
        EXPECT_EQ(shakes, c.isNetwork ? std::vector<std::string>{} : std::vector<std::string>{"shakerKey"});
        // Each case sets the flag for itself, so this only matters to code that runs after the
        // loop.
        GetGameData()->SelfGrenadeDamage = true;
    }
}
