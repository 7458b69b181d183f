// The bot's weapon and health in a room: real shots at a player that a wall stops, damage in one order on every
// client, death decided by the bot's owner, and kills credited to the killer (bot or player) on every client.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/bots/AIHitBox.h"
#include "game/bots/AIShooterHealth.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkEvents.h"
#include "game/player/PlayerHealthManager.h"
#include "tests/game/bots/BotFixture.h"

using namespace game;
using namespace bottest;
using engine::Vector3;

namespace {

constexpr int PlayerViewOfClient1 = 4242;  // stands for client 1's own player

/// Every bot holds its fire, so that the only hits are the ones a test makes.
void HoldFire(BotMatch& m) {
    for (hv_AIShooterAgent* a : m.agents(0)) a->AIWeapon->canFire = false;
}

/// Starts a two-client team death match with bots in which client 1's player is on Team1 (its bot seat's bot
/// leaves) and its view id stands for its body; every bot holds its fire.
bool StartTeamDuel(BotMatch& m) {
    if (!m.StartTogether(BotRoom("TDM", true, 6), 2)) return false;
    m.net.With(1, [&] {
        hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), Team::Team1);
        hv_GameManager::Statics().LocalPlayerViewID = PlayerViewOfClient1;
    });
    m.net.Step(5);
    HoldFire(m);
    return true;
}

hv_AIShooterAgent* BotOf(BotMatch& m, Team team) {
    for (hv_AIShooterAgent* a : m.agents(0))
        if (a->AITeam == team && !a->death) return a;
    return nullptr;
}

int ViewOf(const hv_AIShooterAgent& a) { return a.networkView()->viewID(); }

hv_AIShooterHealth& HealthOf(hv_AIShooterAgent& a) { return *a.gameObject().GetComponent<hv_AIShooterHealth>(); }

}  // namespace

// A held bot fires real bullets at a player: none while the pillar stands between them, hits in the open.
TEST(BotCombat, ShootsAPlayerInTheOpenAndNotThroughAWall) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", false, 3), 1));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.gm(0)->SpawnPlayer(Team::All); }, 5.0));
    engine::GameObject* body = m.gm(0)->LocalPlayer();
    ASSERT_NE(body, nullptr);
    auto* health = body->GetComponent<hv_PlayerHealthManager>();
    ASSERT_NE(health, nullptr);
    m.net.StepSeconds(4.0);  // past the spawn protection
    hv_AIShooterAgent* shooter = m.net.With(0, [&] { return m.bots(0)->SpawnBot(Team::None); });
    ASSERT_NE(shooter, nullptr);
    shooter->setEnabled(false);
    shooter->Agent->setEnabled(false);
    m.net.Step(2);  // the weapon is chosen at its start
    hv_AIShooterWeapon& weapon = *shooter->AIWeapon;
    ASSERT_NE(weapon.Weapon(), nullptr);

    struct Case {
        const char* what;
        Vector3 player;
        bool hit;
    };
    for (const Case& c :
         {Case{"behind the pillar", Vector3(0, 0, 8), false}, Case{"in the open", Vector3(6, 0, -8), true}}) {
        SCOPED_TRACE(c.what);
        const float before = health->health;
        const int shots = weapon.shotsFired;
        for (int frame = 0; frame < 100 && health->health >= before; ++frame) {
            m.net.With(0, [&] {
                shooter->transform().setPosition(Vector3(0, 0, -8));
                body->transform().setPosition(c.player + Vector3(0, body->transform().position().y, 0));
                shooter->Target = body->transform();
                shooter->time = static_cast<float>(engine::Time::time());
                shooter->CalculateAngle();
                weapon.Fire(hv_AIShooterWeapon::FireReason::Forced);
            });
            m.net.Step(1);
        }
        EXPECT_EQ(weapon.shotsFired > shots, c.hit) << "shots fired";
        EXPECT_EQ(health->health < before, c.hit) << "player hurt";
    }
}

// A bot's kill of a bot and a player's kill of a bot are credited on every client, once.
TEST(BotCombat, KillsAreCreditedToTheKillerOnEveryClient) {
    BotMatch m(2);
    ASSERT_TRUE(StartTeamDuel(m));
    hv_AIShooterAgent* killer = BotOf(m, Team::Team1);
    hv_AIShooterAgent* victim = BotOf(m, Team::Team2);
    ASSERT_TRUE(killer && victim);
    const std::string killerName = killer->AIName(), victimName = victim->AIName();
    std::vector<std::string> feed;
    m.net.With(1, [&] {
        hv_NetworkEvents::KillFeedReceived().Add(
                [&](const KillFeed& line) { feed.push_back(line.Killer + ">" + line.Killed); });
    });

    // Friendly fire on a bot does nothing in team death match.
    m.net.With(0, [&] {
        HealthOf(*victim).DoDamage(100, "Assault Rifle", Vector3::zero(), ViewOf(*killer), true, Team::Team2, false);
    });
    m.net.Step(5);
    EXPECT_EQ(HealthOf(*victim).Health, 100);

    m.net.With(0, [&] {
        HealthOf(*victim).DoDamage(100, "Assault Rifle", Vector3::zero(), ViewOf(*killer), true, Team::Team1, false);
    });
    m.net.Step(10);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(m.bots(i)->FindStats(killerName), nullptr);
        EXPECT_EQ(m.bots(i)->FindStats(killerName)->Kills, 1);
        EXPECT_EQ(m.bots(i)->FindStats(victimName)->Deaths, 1);
        hv_AIShooterAgent* copy = m.agent(i, victimName);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->death);
    }
    EXPECT_EQ(feed, std::vector<std::string>{killerName + ">" + victimName});

    // Client 1's player shoots the other Team2 bot with a head hit: its own client credits the kill.
    hv_AIShooterAgent* second = nullptr;
    for (hv_AIShooterAgent* a : m.agents(1))
        if (a->AITeam == Team::Team2 && !a->death) second = a;
    ASSERT_NE(second, nullptr);
    const std::string secondName = second->AIName();
    m.net.With(1, [&] {
        hv_AIHitBox* head = second->gameObject().GetComponentInChildren<hv_AIHitBox>();
        ASSERT_NE(head, nullptr);
        ASSERT_TRUE(head->isHead);
        head->DoDamage(30, "Assault Rifle", Vector3::zero(), PlayerViewOfClient1, false, Team::Team1, false);
    });
    m.net.Step(10);
    const realtime::NetworkPlayer shooter = m.net.With(1, [] { return realtime::Network::localPlayer(); });
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.net.With(i, [&] { return hv_Extensions::GetKills(shooter); }), 1);
        EXPECT_EQ(m.bots(i)->FindStats(secondName)->Deaths, 1);
        EXPECT_EQ(m.bots(i)->FindStats(killerName)->Kills, 1);
    }
    EXPECT_EQ(m.gm(1)->Headshots, 1);
    EXPECT_EQ(m.gm(0)->Headshots, 0);
}

// Two fatal hits that cross (a bot's on the master, a player's on another client) make one death and one
// credited kill: the bot's owner decides the death from the damage in the server's order.
TEST(BotCombat, CrossingFatalHitsCreditOneKiller) {
    BotMatch m(2);
    ASSERT_TRUE(StartTeamDuel(m));
    hv_AIShooterAgent* killer = BotOf(m, Team::Team1);
    hv_AIShooterAgent* victim = BotOf(m, Team::Team2);
    ASSERT_TRUE(killer && victim);
    const std::string killerName = killer->AIName(), victimName = victim->AIName();
    hv_AIShooterAgent* copy = m.agent(1, victimName);
    ASSERT_NE(copy, nullptr);
    m.net.With(0, [&] {
        HealthOf(*victim).DoDamage(100, "SMG", Vector3::zero(), ViewOf(*killer), true, Team::Team1, false);
    });
    m.net.With(1, [&] {
        HealthOf(*copy).DoDamage(100, "SMG", Vector3::zero(), PlayerViewOfClient1, false, Team::Team1, false);
    });
    m.net.Step(10);
    const realtime::NetworkPlayer player = m.net.With(1, [] { return realtime::Network::localPlayer(); });
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const int kills = m.bots(i)->FindStats(killerName)->Kills +
                          m.net.With(i, [&] { return hv_Extensions::GetKills(player); });
        EXPECT_EQ(kills, 1);
        EXPECT_EQ(m.bots(i)->FindStats(victimName)->Deaths, 1);
    }
}

// A late joiner learns every live bot's weapon and current health from the master.
TEST(BotCombat, ALateJoinerGetsEachBotsWeaponAndHealth) {
    BotMatch m(2);
    ASSERT_TRUE(m.StartTogether(BotRoom("TDM", true, 6), 1));
    HoldFire(m);
    hv_AIShooterAgent* bot = BotOf(m, Team::Team2);
    ASSERT_NE(bot, nullptr);
    m.net.With(0, [&] { HealthOf(*bot).DoDamage(40, "SMG", Vector3::zero(), 1, false, Team::Team1, false); });
    m.net.Step(5);
    ASSERT_EQ(HealthOf(*bot).Health, 60);
    ASSERT_TRUE(m.JoinLate(1));
    m.net.Step(20);
    hv_AIShooterAgent* copy = m.agent(1, bot->AIName());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(HealthOf(*copy).Health, 60);
    EXPECT_GE(bot->AIWeapon->WeaponID, 0);
    EXPECT_EQ(copy->AIWeapon->WeaponID, bot->AIWeapon->WeaponID);
}
