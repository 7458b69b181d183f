#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/ui/UIQuery.h"
#include "game/player/DamageCallChecks.h"
#include "tests/game/player/LossyNetwork.h"
#include "tests/game/player/PlayerBodyRig.h"

using namespace game;
using bodytest::BodyMatch;
using engine::HumanBodyBones;

using playertest::Lossy;
using playertest::NetCase;

namespace {}  // namespace

// Two shooters whose fatal hits cross: the victim's client decides, so exactly one of them is credited, the
// same one on every client, and every client shows its kill line.
TEST(PlayerDeath, CrossingFatalHitsCreditOneKillerOnEveryClient) {
    for (const NetCase& c : {NetCase{"clean", {}}, NetCase{"20% loss, 150 ms jitter", Lossy(13)}}) {
        SCOPED_TRACE(c.name);
        BodyMatch m(3, c.conditions);
        ASSERT_TRUE(m.Start("FFA"));
        for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Spawn(i, Team::All)) << i;

        m.Hit(0, 1, 50.0f);
        ASSERT_TRUE(m.net.RunUntil(
                [&] {
                    for (size_t v = 0; v < 3; ++v)
                        if (m.Health(v, 1)->health != 50.0f) return false;
                    return true;
                },
                5.0));
        // Two fatal hits in the same frame: each shooter's own would come first on its own client.
        m.Hit(0, 1, 60.0f);
        m.Hit(2, 1, 60.0f);
        ASSERT_TRUE(m.net.RunUntil(
                [&] {
                    for (size_t v = 0; v < 3; ++v)
                        if (m.Deaths(v, 1) != 1 || m.Kills(v, 0) + m.Kills(v, 2) != 1) return false;
                    return true;
                },
                10.0));
        m.net.StepSeconds(1.0);  // nothing more arrives

        const size_t killer = m.Kills(0, 0) == 1 ? 0 : 2;
        const std::string line = "Player" + std::to_string(killer + 1) + " Player2";
        for (size_t v = 0; v < 3; ++v) {
            EXPECT_EQ(m.Kills(v, killer), 1) << "seen by " << v;
            EXPECT_EQ(m.Kills(v, 2 - killer), 0) << "seen by " << v;
            EXPECT_EQ(m.Deaths(v, 1), 1) << "seen by " << v;
            EXPECT_EQ(m.Score(v, killer), 100) << "seen by " << v;
            EXPECT_TRUE(m.FeedShows(v, line))
                    << "seen by " << v << ": " << ::testing::PrintToString(m.ui(v)->killFeedTexts());
        }
    }
}

// The head box's multiplier reaches the victim, and a kill through the head bone scores the head-shot bonus
// whatever that box's multiplier is.
TEST(PlayerDeath, HeadShotKillScoresTheBonus) {
    struct Case {
        HumanBodyBones bone;
        float multiplier;
        float damage;
        int score;
    };
    for (const Case& c : {Case{HumanBodyBones::Head, 10.0f, 12.0f, 150}, Case{HumanBodyBones::Head, 1.0f, 120.0f, 150},
                          Case{HumanBodyBones::Spine, 1.0f, 120.0f, 100}}) {
        SCOPED_TRACE(std::string(engine::ToString(c.bone)) + " x" + std::to_string(c.multiplier));
        BodyMatch m(2);
        ASSERT_TRUE(m.Start("FFA"));
        for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
        hv_BodyPart* part = m.Part(0, 1, c.bone);
        ASSERT_NE(part, nullptr);
        part->BodyManager->HitBoxs[static_cast<size_t>(part->HitBoxIdentifier)].DamageMultiplier = c.multiplier;

        m.Hit(0, 1, c.damage, c.bone);
        ASSERT_TRUE(m.net.RunUntil([&] { return m.Score(0, 0) == c.score && m.Score(1, 0) == c.score; }, 5.0));
        EXPECT_EQ(m.Kills(1, 0), 1);
    }
}

// The whole road with a real shot: client 0's bullet strikes the head box of its copy of client 1, and the
// kill is a head shot on every client.
TEST(PlayerDeath, BulletThroughTheHeadBoxKillsWithAHeadShotEverywhere) {
    BodyMatch m(3);
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    m.net.With(0, [&] {
        engine::GameObject& victim = m.Health(0, 1)->gameObject();
        // A remote copy's root lets shots through to its hit boxes; this one stands apart from the others.
        victim.setLayer(engine::Layers::IgnoreRaycast);
        victim.transform().setPosition(engine::Vector3(0.0f, 1.1f, 40.0f));
    });
    m.net.Step(2);
    m.net.With(0, [&] {
        const engine::Collider& shape = *m.Part(0, 1, HumanBodyBones::Head)->HitBox()->collider;
        const engine::Vector3 target = shape.transform().TransformPoint(shape.center());
        engine::GameObject* copy =
                hv_ObjectPooling::Instance()->Instantiate("bullet", target + engine::Vector3(0.0f, 0.0f, -1.5f),
                                                          engine::Quaternion::LookRotation(engine::Vector3::forward()));
        BulletData shot;
        shot.WeaponName = "Rifle";
        shot.Damage = 12.0f;
        shot.Speed = 300.0f;
        shot.WeaponID = 1;
        copy->GetComponent<hv_Bullet>()->SetUp(shot);
    });
    ASSERT_TRUE(m.net.RunUntil(
            [&] {
                for (size_t v = 0; v < 3; ++v)
                    if (m.Score(v, 0) != 150 || m.Deaths(v, 1) != 1 || !m.FeedShows(v, "Player1 Player2")) return false;
                return true;
            },
            5.0));
    for (size_t v = 0; v < 3; ++v) EXPECT_EQ(m.Kills(v, 0), 1) << v;
}

// A team-mate's death is reported but rewards nothing; an enemy's scores for the team.
TEST(PlayerDeath, TeamKillIsReportedButNotRewarded) {
    BodyMatch m(3);
    ASSERT_TRUE(m.Start("TDM"));
    ASSERT_TRUE(m.Spawn(0, Team::Team1));
    ASSERT_TRUE(m.Spawn(1, Team::Team1));
    ASSERT_TRUE(m.Spawn(2, Team::Team2));

    m.Hit(0, 1, 150.0f);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.EveryFeedShows("Player1 Player2") && m.Deaths(0, 1) == 1; }, 5.0));
    m.net.StepSeconds(0.5);
    for (size_t v = 0; v < 3; ++v) {
        EXPECT_EQ(m.Kills(v, 0), 0) << v;
        EXPECT_EQ(m.Score(v, 0), 0) << v;
    }
    EXPECT_EQ(m.net.With(0, [] { return hv_Extensions::GetRoomScore(realtime::Network::room(), Team::Team1); }), 0);

    m.Hit(0, 2, 150.0f);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.Kills(1, 0) == 1 && m.Kills(2, 0) == 1; }, 5.0));
    EXPECT_TRUE(m.net.RunUntil(
            [&] {
                return m.net.With(2, [] {
                    return hv_Extensions::GetRoomScore(realtime::Network::room(), Team::Team1);
                }) == 1;
            },
            5.0));
}

// Deaths the victim's client reports itself, and a bot's kill the master reports: suicides, falls and bot
// kills credit no player; fire names its thrower, who is credited like any other attacker.
TEST(PlayerDeath, DeathsByHazardsAndBotsCreditTheRightAttacker) {
    struct Case {
        DamageCause cause;
        size_t sender;  // the client that reports the damage
        const char* from;
        bool thrownByPlayer1;
        const char* line;
        int player1Kills;
    };
    for (const Case& c : {Case{DamageCause::Player, 1, "Player2", false, "Player2 Has committed suicide", 0},
                          Case{DamageCause::FallDamage, 1, "Player2", false, "Player2 Death by Fall", 0},
                          Case{DamageCause::Fire, 1, "Player1", true, "Player1 Player2", 1},
                          Case{DamageCause::Bot, 0, "Bot Anna", false, "Bot Anna Player2", 0},
                          // A bot that bears a player's name earns that player nothing.
                          Case{DamageCause::Bot, 0, "Player1", false, "Player1 Player2", 0}}) {
        SCOPED_TRACE(c.line);
        BodyMatch m(3);
        ASSERT_TRUE(m.Start("FFA"));
        for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
        m.net.With(c.sender, [&] {
            DamageData data;
            data.Damage = 500.0f;
            data.Cause = c.cause;
            data.From = c.from;
            if (c.thrownByPlayer1) data.Actor = m.PlayerOf(0);
            m.Health(c.sender, 1)->GetDamage(data);
        });
        ASSERT_TRUE(m.net.RunUntil([&] { return m.EveryFeedShows(c.line) && m.Deaths(2, 1) == 1; }, 5.0));
        m.net.StepSeconds(0.5);
        for (size_t v = 0; v < 3; ++v) EXPECT_EQ(m.Kills(v, 0), c.player1Kills) << v;
        EXPECT_FALSE(c.cause == DamageCause::Fire && m.FeedShows(0, "suicide"));
    }
}

// In a mode that spawns only after the round, the dead player's ragdoll and kill camera go after 5 s and
// no respawn comes.
TEST(PlayerDeath, SpawnAfterRoundModeRemovesRagdollAndKillCamera) {
    BodyMatch m(1);
    ASSERT_TRUE(m.Start("FFA"));
    m.net.With(0, [] {
        for (GameModesEnabled& row : hv_GameData::Instance()->gameModes)
            if (row.gameMode == GameMode::FFA) row.onPlayerDie = OnPlayerDie::SpawnAfterRoundFinish;
    });
    ASSERT_TRUE(m.Spawn(0, Team::All));
    engine::Ref<hv_BodyPartManager> ragdoll(*m.Health(0, 0)->BodyManager);
    m.net.With(0, [&] { m.Health(0, 0)->Suicide(); });
    m.net.Step(2);
    ASSERT_TRUE(ragdoll);
    engine::Ref<engine::GameObject> camera = ragdoll->KillCameraCache;
    ASSERT_TRUE(camera);
    m.net.StepSeconds(5.2);
    EXPECT_FALSE(ragdoll);
    EXPECT_FALSE(camera);
    EXPECT_EQ(m.Health(0, 0), nullptr);
    EXPECT_FALSE(m.net.With(0, [] { return engine::UIQuery(nullptr, true).Find("KillCamView")->activeSelf(); }));
}

// Once the round is over, hits in flight and new hits change nobody's health.
TEST(PlayerDeath, DamageAfterTheRoundEndedIsIgnored) {
    BodyMatch m(2);
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    m.Hit(0, 1, 30.0f);
    ASSERT_TRUE(
            m.net.RunUntil([&] { return m.Health(1, 1)->health == 70.0f && m.Health(0, 1)->health == 70.0f; }, 3.0));

    m.net.With(0, [&] { hv_MatchTimeManager::Instance()->FinishRound(); });
    ASSERT_TRUE(m.net.RunUntil(
            [&] {
                return m.net.With(0, [] { return hv_PlayerHealthManager::RoundOver(); }) &&
                       m.net.With(1, [] { return hv_PlayerHealthManager::RoundOver(); });
            },
            5.0));
    ASSERT_NE(m.Part(0, 1, HumanBodyBones::Spine), nullptr);
    m.Hit(0, 1, 150.0f);
    m.net.StepSeconds(1.0);
    ASSERT_NE(m.Health(1, 1), nullptr);
    EXPECT_FLOAT_EQ(m.Health(1, 1)->health, 70.0f);
    EXPECT_FALSE(m.Health(0, 1)->dead);
    EXPECT_EQ(m.Deaths(1, 1), 0);
}

// Calls that another client forges or fills with unusable values are refused and counted, on the victim's
// client and on the others alike.
TEST(PlayerHealth, ForgedAndMalformedCallsAreRefusedAndCounted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float damage;
        int32_t cause;
        engine::Vector3 direction;
        bool speakForPlayer1;  // the call names client 0 as the attacker
        DamageCallRejection reason;
    };
    const Case cases[] = {
            {"NaN damage", nan, 0, {}, false, DamageCallRejection::BadValue},
            {"infinite damage", inf, 0, {}, false, DamageCallRejection::BadValue},
            {"negative damage heals", -50.0f, 0, {}, false, DamageCallRejection::BadValue},
            {"beyond any weapon", 1e6f, 0, {}, false, DamageCallRejection::BadValue},
            {"NaN origin", 10.0f, 0, {nan, 0, 0}, false, DamageCallRejection::BadValue},
            {"no such cause", 10.0f, 2, {}, false, DamageCallRejection::BadCause},
            {"speaks for another player", 10.0f, 0, {}, true, DamageCallRejection::WrongSender},
            {"a bot's hit not from the master", 10.0f, 1, {}, false, DamageCallRejection::WrongSender},
    };
    BodyMatch m(3);
    ASSERT_TRUE(m.Start("FFA"));
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Spawn(i, Team::All));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before1 = m.net.With(1, [] { return DamageCallChecks::Counters().total(); });
        m.net.With(2, [&] {
            const realtime::NetworkPlayer attacker = c.speakForPlayer1 ? m.PlayerOf(0) : m.PlayerOf(2);
            m.Health(2, 1)->networkView()->RPC("SyncDamage", realtime::RpcTarget::Others, c.damage, std::string("x"),
                                               c.cause, c.direction, false, int32_t(0),
                                               c.cause == 1 ? realtime::NetworkPlayer() : attacker);
        });
        ASSERT_TRUE(m.net.RunUntil(
                [&] { return m.net.With(1, [] { return DamageCallChecks::Counters().total(); }) > before1; }, 3.0));
        EXPECT_FLOAT_EQ(m.Health(1, 1)->health, 100.0f);
        EXPECT_FLOAT_EQ(m.Health(0, 1)->health, 100.0f);
    }
    const DamageCallCounters seen = m.net.With(1, [] { return DamageCallChecks::Counters(); });
    EXPECT_EQ(seen.badValues, 5);
    EXPECT_EQ(seen.badCauses, 1);
    EXPECT_EQ(seen.wrongSenders, 2);

    // Health and death come only from the body's owner.
    m.net.With(2, [&] {
        realtime::NetworkView* view = m.Health(2, 1)->networkView();
        view->RPC("PickUpHealth", realtime::RpcTarget::Others, 5.0f);
        view->RPC("RpcDie", realtime::RpcTarget::Others, std::string("Player3"), m.PlayerOf(2).actorNumber(),
                  int32_t(0), int32_t(0), false, engine::Vector3::zero());
    });
    ASSERT_TRUE(m.net.RunUntil(
            [&] { return m.net.With(0, [] { return DamageCallChecks::Counters().wrongSenders; }) >= 4; }, 3.0));
    EXPECT_FALSE(m.Health(0, 1)->dead);
    EXPECT_FLOAT_EQ(m.Health(0, 1)->health, 100.0f);
    EXPECT_EQ(m.Kills(2, 2), 0);
}

// The local ragdoll waits PlayerRespawnTime, then the player spawns again and the ragdoll goes; a refused
// spawn leaves it until the player really spawns.
TEST(PlayerDeath, RespawnCountdownSpawnsAfterTheRespawnTime) {
    BodyMatch m(1);
    ASSERT_TRUE(m.Start("FFA"));
    m.net.With(0, [] { hv_GameData::Instance()->PlayerRespawnTime = 6.0f; });
    ASSERT_TRUE(m.Spawn(0, Team::All));
    engine::Ref<hv_BodyPartManager> ragdoll(*m.Health(0, 0)->BodyManager);
    m.net.With(0, [&] { m.Health(0, 0)->Suicide(); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.Health(0, 0) == nullptr; }, 2.0));
    EXPECT_TRUE(ragdoll);
    EXPECT_TRUE(ragdoll->isRagdolled());
    m.net.StepSeconds(3.7);
    EXPECT_FLOAT_EQ(m.ui(0)->fadeTarget(), 0.0f);
    m.net.StepSeconds(0.4);
    EXPECT_FLOAT_EQ(m.ui(0)->fadeTarget(), 1.0f) << "the fade starts 4 s after the death";
    m.net.StepSeconds(1.4);
    EXPECT_TRUE(ragdoll);
    EXPECT_EQ(m.Health(0, 0), nullptr);
    m.net.StepSeconds(0.7);
    EXPECT_FALSE(ragdoll);
    ASSERT_NE(m.Health(0, 0), nullptr);
    EXPECT_FALSE(m.Health(0, 0)->dead);

    // A refused spawn (the round is over): the ragdoll stays until the next spawn.
    engine::Ref<hv_BodyPartManager> second(*m.Health(0, 0)->BodyManager);
    m.net.With(0, [&] { m.Health(0, 0)->Suicide(); });
    m.net.StepSeconds(0.5);
    m.net.With(0, [&] { m.gm(0)->spawnInQueque = true; });
    m.net.StepSeconds(7.0);
    EXPECT_TRUE(second);
    m.net.With(0, [&] {
        m.gm(0)->spawnInQueque = false;
        m.gm(0)->SpawnPlayer(Team::All);
    });
    m.net.Step(2);
    EXPECT_FALSE(second);
}
