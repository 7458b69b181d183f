#include <gtest/gtest.h>

#include <algorithm>

#include "engine/navigation/NavMeshAgent.h"
#include "game/bots/AICoverPoint.h"
#include "game/bots/AICovertPointManager.h"
#include "tests/game/bots/BotFixture.h"

using namespace game;
using bottest::BotMatch;
using bottest::BotRoom;
using engine::Vector3;

namespace {

float Flat(const Vector3& a, const Vector3& b) { return Vector3::Distance(Vector3(a.x, 0, a.z), Vector3(b.x, 0, b.z)); }

// A bot of the master whose own decisions are held, placed by hand (its navigation agent off).
hv_AIShooterAgent& HeldBot(BotMatch& m, const Vector3& at, float yaw = 0.0f) {
    hv_AIShooterAgent* bot = m.net.With(0, [&] { return m.bots(0)->SpawnBot(Team::None); });
    bot->setEnabled(false);
    bot->Agent->setEnabled(false);
    bot->transform().setPosition(at);
    bot->transform().setRotation(engine::Quaternion::Euler(0, yaw, 0));
    return *bot;
}

}  // namespace

// The master's bot walks the Arena mesh to a point; the other client's copy only follows its stream.
TEST(BotAgent, ReachesAPointOnTheArenaMeshAndCopiesFollowTheStream) {
    BotMatch m(2);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", false, 3), 2));
    hv_AIShooterAgent* bot = m.net.With(0, [&] { return m.bots(0)->SpawnBot(Team::None); });
    ASSERT_NE(bot, nullptr);
    const Vector3 spawn = bot->transform().position();
    bot->setEnabled(false);  // no patrol of its own
    ASSERT_TRUE(m.net.RunUntil([&] { return m.agent(1, bot->AIName()) != nullptr; }));
    hv_AIShooterAgent* copy = m.agent(1, bot->AIName());
    // Until the first record the copy stands where the bot was made; it never drifts toward the origin.
    float drift = 0.0f;
    for (int frame = 0; frame < 10; ++frame, m.net.Step(1))
        drift = std::max(drift, Flat(copy->transform().position(), spawn));
    EXPECT_LT(drift, 0.5f);

    const Vector3 goal(10, 0, -10);
    m.net.With(0, [&] { bot->SetDestination(goal, 0.1f); });
    EXPECT_EQ(bot->Agent->pathStatus(), engine::NavMeshPathStatus::PathComplete);
    ASSERT_TRUE(m.net.RunUntil([&] { return Flat(bot->transform().position(), goal) < 0.3f; }, 15.0));
    m.net.StepSeconds(1.5);
    EXPECT_LT(Flat(copy->transform().position(), goal), 0.5f);
    EXPECT_FALSE(copy->HasAuthority());
    EXPECT_FALSE(copy->Agent->isActiveAndEnabled());
    EXPECT_EQ(copy->AgentState, AIAgentState::Idle);
    EXPECT_EQ(copy->AIWeapon->firesRequested, 0);
    // The copy's footsteps came from the streamed velocity (its own navigation agent never moved).
    EXPECT_GT(copy->stepTime, 0.0f);
}

// Sight is a line from the bot's eyes to the enemy's aim point against the map: the pillar of the Arena hides
// an enemy behind it; one in the open is taken, and lost once it has been behind the pillar too long.
TEST(BotAgent, SeesATargetInTheOpenNotThroughAWallAndLosesItBehindOne) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", false, 3), 1));
    hv_AIShooterAgent& seer = HeldBot(m, Vector3(0, 0, -8));
    hv_AIShooterAgent& other = HeldBot(m, Vector3(0, 0, 8));  // the pillar stands between them
    m.net.With(0, [&] {
        seer.GetRandomTargetOnStart = false;
        seer.UpdateList();
        ASSERT_EQ(seer.PlayersInRoom.size(), 1u);
        seer.time = 1.0f;
        seer.SearchPlayers();
        EXPECT_FALSE(seer.Target) << "seen through the pillar";

        other.transform().setPosition(Vector3(6, 0, -8));  // in the open
        seer.SearchPlayers();
        ASSERT_EQ(seer.Target.get(), other.AimTarget.get());
        seer.CalculateAngle();
        EXPECT_FALSE(seer.ObstacleBetweenTarget) << "the target's own body counts as an obstacle";

        other.transform().setPosition(Vector3(0, 0, 8));  // behind the pillar again
        seer.time = 2.0f;
        seer.CalculateAngle();
        EXPECT_TRUE(seer.ObstacleBetweenTarget);
        EXPECT_TRUE(seer.Target) << "dropped before it was out of sight for long";
        seer.time = 1.0f + hv_AIShooterAgent::LoseSightTime + 0.5f;
        seer.CalculateAngle();
        EXPECT_FALSE(seer.Target);
        EXPECT_EQ(seer.AgentState, AIAgentState::Searching);
    });
}

// Without a target, a cover registry or a mesh result the bot keeps its way: it never heads for the origin,
// fires at nothing, or takes an infinite point as its destination.
TEST(BotAgent, MissingTargetsCoverAndMeshResultsNeverSteerToTheOrigin) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", false, 3), 1));
    const Vector3 at(10, 0, -10);
    hv_AIShooterAgent& bot = HeldBot(m, at);
    m.net.With(0, [&] {
        bot.Agent->setEnabled(true);
        bot.Agent->Warp(at);
        EXPECT_FALSE(bot.TargetPosition().has_value());
        for (int i = 0; i < 30; ++i) {
            bot.hasFinalPosition = false;
            bot.RandomPatrol(false);
            EXPECT_LT(Flat(bot.finalPosition, at), bot.PatrolRadius + 1.0f) << "patrol point far from the bot";
        }
        const int fires = bot.AIWeapon->firesRequested;
        bot.ObstacleBetweenTarget = false;
        EXPECT_TRUE(bot.Cover(false, false));
        EXPECT_EQ(bot.AIWeapon->firesRequested, fires) << "fired without a target";
        bot.CoverManager->MaxDistance = 0.01f;  // nothing in reach: the nearest cover anywhere
        EXPECT_FALSE(bot.Cover(false, false));
        ASSERT_TRUE(bot.CoverPoint);
        EXPECT_LT(Flat(bot.Agent->destination(), bot.CoverPoint->transform().position()), 0.5f);
        bot.CoverManager.reset();
        bot.SetDestination(Vector3(12, 0, -10), 1.0f);
        const Vector3 kept = bot.Agent->destination();
        EXPECT_FALSE(bot.Cover(false, false));
        bot.SetDestination(Vector3::positiveInfinity(), 1.0f);
        EXPECT_EQ(bot.Agent->destination(), kept);
    });
}

TEST(BotAgent, FacesWhereTheLastHitCameFrom) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", false, 3), 1));
    hv_AIShooterAgent& bot = HeldBot(m, Vector3(10, 0, -10));
    struct Case {
        Vector3 from;
        Vector3 facing;
    };
    for (const Case& c :
         {Case{{20, 0, -10}, {1, 0, 0}}, Case{{10, 2, -20}, {0, 0, -1}}, Case{{0, 0, -10}, {-1, 0, 0}}}) {
        m.net.With(0, [&] {
            bot.transform().setRotation(engine::Quaternion::identity());
            bot.LastHitDirection = c.from;
            bot.delta = 1.0f;  // a full turn in one call
            bot.LookToHitDirection();
        });
        EXPECT_LT(Vector3::Distance(bot.transform().forward(), c.facing), 1e-3f) << c.from.x << " " << c.from.z;
    }
}

// The strafe point is picked as the strafing phase begins, beside the bot, not left at the origin.
TEST(BotAgent, StrafingStartsWithAPointBesideTheBot) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", false, 3), 1));
    const Vector3 at(10, 0, -10);
    hv_AIShooterAgent& bot = HeldBot(m, at);
    hv_AIShooterAgent& enemy = HeldBot(m, Vector3(10, 0, 5));
    m.net.With(0, [&] {
        bot.Agent->setEnabled(true);
        bot.Agent->Warp(at);
        bot.Target = *enemy.AimTarget;
        bot.AgentState = AIAgentState::Following;
        bot.time = 30.0f;
        bot.delta = 0.02f;
        bot.strafingTime = 4.99f;
        bot.OnTargetInSight(false);
        ASSERT_TRUE(bot.strafing);
        EXPECT_EQ(bot.AgentState, AIAgentState::Covering);
        EXPECT_LE(Flat(bot.strafingPosition, bot.transform().position()), 3.01f);
        EXPECT_GT(Flat(bot.strafingPosition, Vector3::zero()), 5.0f);
    });
}

// The halt at the end of a round is lifted when the next one starts.
TEST(BotAgent, MovesAgainWhenTheNextRoundStarts) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", true, 2), 1));
    ASSERT_EQ(m.agents(0).size(), 2u);
    hv_AIShooterAgent* bot = m.agents(0).front();
    m.timer(0)->isFinish = true;
    m.net.Step(2);
    EXPECT_TRUE(bot->Agent->isStopped());
    m.timer(0)->isFinish = false;
    m.net.Step(2);
    EXPECT_FALSE(bot->Agent->isStopped());
}

// Behind a crate lower than a standing bot, the bot that reached the cover crouches (and so moves slowly).
TEST(BotAgent, ReachesCoverAndCrouchesBehindLowCover) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", false, 3), 1));
    const Vector3 at(-9, 0, -4);
    hv_AIShooterAgent& bot = HeldBot(m, at);
    hv_AIShooterAgent& enemy = HeldBot(m, Vector3(-8, 0, 26));
    m.net.With(0, [&] {
        bot.Agent->setEnabled(true);
        bot.Agent->Warp(at);
        bot.DebugStates = true;
        ASSERT_TRUE(bot.Cover(false, false));
        ASSERT_TRUE(bot.Cover(false, false));
        EXPECT_EQ(bot.DebugPath, std::vector<int>{hv_AIShooterAgent::TraceCover}) << "a repeated decision is kept once";
    });
    ASSERT_TRUE(bot.CoverPoint);
    const Vector3 spot = bot.CoverPoint->transform().position();
    EXPECT_LT(Flat(spot, Vector3(-6.4f, 0, -4)), 0.01f);
    ASSERT_TRUE(m.net.RunUntil([&] { return Flat(bot.transform().position(), spot) < 0.3f; }, 10.0));
    m.net.Step(5);
    m.net.With(0, [&] {
        bot.Target = *enemy.AimTarget;
        bot.time = 1.0f;
        bot.OnCovering();
    });
    EXPECT_EQ(bot.AgentState, AIAgentState::Covering);
    EXPECT_TRUE(bot.crouch);
    EXPECT_FLOAT_EQ(bot.Agent->speed(), 2.0f);
}

// The removal call: a copy ragdolls and removes the body after 5 s, or at once when the call is a late replay;
// the master keeps its corpse, however late its own call comes back, until the respawn removes it.
TEST(BotAgent, RemovalCallKeepsTheMastersCorpseAndTimesTheCopies) {
    struct Case {
        size_t client;
        double age;       // s since the call was sent
        bool goneAtOnce;  // after a frame
        bool goneLater;   // after 6 s
    };
    for (const Case& c : {Case{0, 10.0, false, false}, Case{1, 10.0, true, true}, Case{1, 0.5, false, true}}) {
        SCOPED_TRACE(std::to_string(c.client) + " " + std::to_string(c.age));
        BotMatch m(2);
        ASSERT_TRUE(m.StartTogether(BotRoom("FFA", true, 2), 2));
        const std::string name = m.bots(0)->BotsStatistics.front().Name;
        for (hv_AIShooterAgent* a : m.agents(0)) a->AIWeapon->canFire = false;  // no death but the one staged here
        hv_AIShooterAgent* bot = m.agent(c.client, name);
        ASSERT_NE(bot, nullptr);
        m.net.With(c.client, [&] {
            realtime::MessageInfo info;
            info.sentServerTime = realtime::Network::time() - c.age;
            bot->death = true;
            bot->DestroyRpc(bot->transform().position(), info);
        });
        m.net.Step(1);
        EXPECT_EQ(m.agent(c.client, name) == nullptr, c.goneAtOnce);
        m.net.StepSeconds(6.0);
        EXPECT_EQ(m.agent(c.client, name) == nullptr, c.goneLater);
    }
}
