#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "game/hazards/DamageArea.h"
#include "game/hazards/DeathZone.h"
#include "game/weapons/BotDamageable.h"
#include "tests/game/player/PlayerBodyRig.h"
#include "tests/support/TestWorld.h"

using namespace game;
using bodytest::BodyMatch;

namespace {

/// A bot's health as the hazards see it: it records every hit.
class RecordingBot : public engine::Behaviour, public BotDamageable {
public:
    struct Hit {
        int damage;
        std::string weapon;
        int viewID;
        bool fromBot;
    };
    void DoDamage(int damage, const std::string& weaponName, const engine::Vector3&, int viewID, bool fromBot, Team,
                  bool) override {
        hits.push_back({damage, weaponName, viewID, fromBot});
    }
    std::vector<Hit> hits;
};

RecordingBot& MakeBot(const char* name = "Bot") {
    engine::GameObject& bot = engine::GameObject::Create(name);
    bot.setTag("AI");
    bot.AddComponent<engine::BoxCollider>();
    return bot.AddComponent<RecordingBot>();
}

engine::Collider& ColliderOf(engine::Behaviour& b) { return *b.GetComponent<engine::Collider>(); }

const engine::Vector3 InDeathZone(0.0f, -10.0f, 0.0f);  // the Arena's zone under the floor
const engine::Vector3 InHazard(-6.0f, 1.0f, -12.0f);    // the Arena's damage area, 5 a second
const engine::Vector3 Safe(0.0f, 1.0f, 0.0f);

void Stand(BodyMatch& m, size_t player, const engine::Vector3& position) {
    m.net.With(player, [&] { m.Health(player, player)->transform().setPosition(position); });
    m.net.Step(2);
}

hv_DeathZone* Zone(BodyMatch& m, size_t c) { return m.net.Find<hv_DeathZone>(c).front(); }

std::string Shown(int seconds) {
    return "you're in a zone prohibited \n returns to the playing area or die at \n<color=red><size=25>0" +
           std::to_string(seconds) + "</size>s</color>";
}

}  // namespace

// The zone counts 05 to 01 a second apart and kills at the next tick: a death with nobody credited. Leaving
// before the end resets the count for the next entry.
TEST(DeathZone, CountsDownAndKillsTheLocalPlayer) {
    BodyMatch m(2);
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));

    Stand(m, 1, InDeathZone);
    EXPECT_EQ(Zone(m, 1)->WarningText, Shown(5));
    m.net.StepSeconds(2.0);
    EXPECT_EQ(Zone(m, 1)->WarningText, Shown(3));
    Stand(m, 1, Safe);
    EXPECT_FALSE(Zone(m, 1)->mOn);
    EXPECT_EQ(Zone(m, 1)->CountDown, 5);

    Stand(m, 1, InDeathZone);
    for (int left = 4; left >= 1; --left) {
        m.net.StepSeconds(1.0);
        EXPECT_EQ(Zone(m, 1)->WarningText, Shown(left));
    }
    EXPECT_FALSE(m.Health(1, 1)->dead);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.Deaths(0, 1) == 1 && m.Deaths(1, 1) == 1; }, 3.0));
    EXPECT_EQ(m.Kills(0, 0), 0);
    EXPECT_FALSE(Zone(m, 1)->mOn);
    EXPECT_TRUE(Zone(m, 1)->WarningText.empty());
    EXPECT_FALSE(Zone(m, 0)->mOn) << "the copy on the other client starts nothing";
}

// A player shot dead inside the zone gets no exit from his disabled body: the countdown ends with him and
// never reaches the next body.
TEST(DeathZone, CountdownClearsWhenThePlayerDiesOfSomethingElse) {
    BodyMatch m(2);
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    Stand(m, 1, InDeathZone);
    m.net.StepSeconds(1.5);
    ASSERT_TRUE(Zone(m, 1)->mOn);
    m.Hit(0, 1, 500.0f);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.Deaths(1, 1) == 1; }, 3.0));
    m.net.Step(2);
    EXPECT_FALSE(Zone(m, 1)->mOn);
    EXPECT_TRUE(Zone(m, 1)->WarningText.empty());
    EXPECT_EQ(Zone(m, 1)->CountDown, 5);
    m.net.StepSeconds(5.0);
    EXPECT_EQ(m.Deaths(1, 1), 1);
    EXPECT_EQ(m.Kills(1, 0), 1);
}

// Bots die in the zone on the master, which simulates them, after the zone's time; other clients leave them.
TEST(DeathZone, KillsBotsOnTheMaster) {
    BodyMatch m(2);
    ASSERT_TRUE(m.Start("FFA"));
    std::vector<RecordingBot*> bots;
    for (size_t c = 0; c < 2; ++c)
        bots.push_back(m.net.With(c, [&] {
            RecordingBot& bot = MakeBot();
            Zone(m, c)->OnTriggerEnter(ColliderOf(bot));
            return &bot;
        }));
    m.net.StepSeconds(4.5);
    EXPECT_TRUE(bots[0]->hits.empty());
    m.net.StepSeconds(1.0);
    ASSERT_EQ(bots[0]->hits.size(), 1u);
    EXPECT_GE(bots[0]->hits[0].damage, 1000);
    EXPECT_TRUE(bots[1]->hits.empty());
}

// A map area of the repeating kind hurts at entry and then each second with the map as cause, until the
// player leaves or the area goes away while he stands in it.
TEST(DamageArea, MapFireBurnsUntilLeftOrRemoved) {
    for (bool removeArea : {false, true}) {
        SCOPED_TRACE(removeArea ? "area removed" : "player leaves");
        BodyMatch m(2);
        m.NoRegeneration();
        ASSERT_TRUE(m.Start("FFA"));
        for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
        Stand(m, 1, InHazard);
        EXPECT_FLOAT_EQ(m.Health(1, 1)->health, 95.0f);
        m.net.StepSeconds(2.0);
        EXPECT_FLOAT_EQ(m.Health(1, 1)->health, 85.0f);
        if (removeArea)
            m.net.With(1, [&] { engine::Destroy(m.net.Find<hv_DamageArea>(1).front()->gameObject()); });
        else
            Stand(m, 1, Safe);
        m.net.StepSeconds(3.0);
        EXPECT_FLOAT_EQ(m.Health(1, 1)->health, 85.0f);
    }
}

// A death in an incendiary's fire is the thrower's kill when the area names him, on every client; fire that
// names nobody is a death without a killer.
TEST(DamageArea, FireKillIsCreditedToTheThrower) {
    for (bool named : {true, false}) {
        SCOPED_TRACE(named ? "thrower named" : "no thrower");
        BodyMatch m(3);
        m.NoRegeneration();
        ASSERT_TRUE(m.Start("FFA"));
        for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
        const realtime::NetworkPlayer thrower = m.PlayerOf(0);
        m.net.With(1, [&] {
            engine::GameObject* fire = engine::Instantiate("FireArea", m.Health(1, 1)->transform().position(),
                                                           engine::Quaternion::identity());
            auto* area = fire->GetComponent<hv_DamageArea>();
            area->Damage = 40;
            // The victim's client holds a network copy of the thrower's incendiary.
            if (named) area->SetInfo(m.net.roomClient(0).localPlayer().nickName, true, thrower);
        });
        ASSERT_TRUE(m.net.RunUntil([&] { return m.Deaths(0, 1) == 1 && m.Deaths(2, 1) == 1; }, 5.0));
        m.net.StepSeconds(0.5);
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(m.Kills(c, 0), named ? 1 : 0) << c;
    }
}

// Bots burn only in an area a player's or a bot's throw made, and only on the client whose area is not a
// network copy: at entry and each second, until they leave or the area goes.
TEST(DamageArea, BotsBurnOnlyInARealThrowsArea) {
    struct Case {
        const char* name;
        bool setInfo;
        bool network;
        bool removeArea;
        size_t hitsInside;  // at entry and after one and two seconds
    };
    for (const Case& c : {Case{"no throw", false, false, false, 0}, Case{"network copy", true, true, false, 0},
                          Case{"real throw, bot leaves", true, false, false, 3},
                          Case{"real throw, area removed", true, false, true, 3}}) {
        SCOPED_TRACE(c.name);
        hvtest::TestWorld tw;
        tw->BeginConstruction();
        engine::GameObject& fire = engine::GameObject::Create("FireArea");
        fire.AddComponent<engine::BoxCollider>().setIsTrigger(true);
        auto& area = fire.AddComponent<hv_DamageArea>();
        area.m_Type = AreaType::OneTime;
        area.Damage = 7;
        RecordingBot& bot = MakeBot();
        bot.transform().setPosition(engine::Vector3(50, 0, 0));
        tw->EndConstruction();
        if (c.setInfo) {
            area.SetInfo("Thrower", c.network);
            area.SetBotAttacker(1001, false, Team::Team1);
        }
        area.OnTriggerEnter(ColliderOf(bot));
        tw.StepSeconds(2.05);
        EXPECT_EQ(bot.hits.size(), c.hitsInside);
        if (c.removeArea)
            engine::Destroy(fire);
        else
            area.OnTriggerExit(ColliderOf(bot));
        tw.StepSeconds(3.0);
        EXPECT_EQ(bot.hits.size(), c.hitsInside);
        if (!bot.hits.empty()) {
            EXPECT_EQ(bot.hits[0].damage, 7);
            EXPECT_EQ(bot.hits[0].weapon, "Molotov");
            EXPECT_EQ(bot.hits[0].viewID, 1001);
        }
    }
}

// Fire from a bot's throw burns in the bot's name with the bot as cause, so the bot, not a player of the same
// name, is credited; fire from a player's throw names that player and the incendiary.
TEST(DamageArea, ThrowsFireNamesItsThrower) {
    struct Case {
        const char* name;
        bool fromBot;
        DamageCause cause;
    };
    for (const Case& c :
         {Case{"player's throw", false, DamageCause::Player}, Case{"bot's throw", true, DamageCause::Bot}}) {
        SCOPED_TRACE(c.name);
        bodytest::BodyScene scene;
        engine::GameObject& victim = scene.parts.health->gameObject();
        victim.setTag("Player");
        auto& body = victim.AddComponent<engine::BoxCollider>();
        engine::GameObject& fire = engine::GameObject::Create("FireArea");
        auto& area = fire.AddComponent<hv_DamageArea>();
        area.m_Type = AreaType::Repeting;
        area.SetInfo("Thrower", false, realtime::NetworkPlayer(), c.fromBot);
        area.OnTriggerEnter(body);
        const std::optional<DamageData>& tick = scene.parts.health->RepetingDamageInfo;
        ASSERT_TRUE(tick.has_value());
        EXPECT_EQ(tick->Cause, c.cause);
        EXPECT_EQ(tick->From, "Thrower");
        EXPECT_EQ(tick->GunID, hv_GameData::Instance()->GetWeaponID("Molotov"));
        EXPECT_FLOAT_EQ(scene.parts.health->health, 995.0f);
    }
}
