/*
 * Covers the match manager at two scales. Tests on a TestWorld build objects by hand in one world
 * and query the manager directly. Tests on a Match run several clients in one room: they start or
 * join the room, act as client i inside net.With(i, ...), step the net so the others catch up,
 * then compare managers, round timers, interface texts and logs. Client indices start at 0 while
 * actor numbers and player names start at 1, so client 2 is actor 3, "Player3".
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "game/match/SpawnPoint.h"
#include "game/match/TeamDeathMatch.h"
#include "game/network/Extensions.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/support/TestWorld.h"

using namespace game;
using matchtest::Match;
using matchtest::MatchRoom;
using matchtest::MatchSetup;

namespace {

// Asks for two players at creation, as a mode that waits for players does.
class WaitForTwo : public engine::Behaviour {
protected:
    void Awake() override {
        // The null check makes the rule do nothing in a world that has no manager.
        if (auto* manager = hv_GameManager::Instance()) manager->WaitForPlayers(2);
    }
};

// Only registers a callback. The rule object is created when the map scene has been built, not
// during this call. Tests hand the function to Match as extraHook.
void AddWaitForTwo(engine::World& world) {
    world.Static<engine::MapSceneHooks>().AddOnBuilt([](engine::World&, const engine::MapData&) {
        engine::GameObject::Create("WaitRule").AddComponent<WaitForTwo>();
    });
}

// The side is set after AddComponent has returned, so the tests call this between
// BeginConstruction and EndConstruction and query the points only after a step. The transform is
// returned because that is what GetAnTeamSpawnPoint hands out.
engine::Transform& AddSpawn(Team team, const std::string& name) {
    engine::GameObject& point = engine::GameObject::Create(name);
    point.AddComponent<hv_SpawnPoint>().m_Team = team;
    return point.transform();
}

}  // namespace

// Spawn points keep their creation order in the side's list, and sequential picks move on before
// they read. With a, b and c at indices 0, 1 and 2, three picks give b, c and then, wrapping
// round, a.
TEST(GameManager, SequentialTeamSpawnPicksStartAtIndexOne) {
    hvtest::TestWorld tw;
    tw->BeginConstruction();
    auto& manager = engine::GameObject::Create("GameManager").AddComponent<hv_GameManager>();
    engine::Transform* points[] = {&AddSpawn(Team::Team2, "a"), &AddSpawn(Team::Team2, "b"),
                                   &AddSpawn(Team::Team2, "c")};
    tw->EndConstruction();
    tw.Step(1);
    ASSERT_EQ(manager.ReconSpawnPoint.size(), 3u);
    EXPECT_EQ(manager.GetAnTeamSpawnPoint(Team::Team2, true), points[1]);
    EXPECT_EQ(manager.GetAnTeamSpawnPoint(Team::Team2, true), points[2]);
    EXPECT_EQ(manager.GetAnTeamSpawnPoint(Team::Team2, true), points[0]);
}

// The only point belongs to Team::All, which does not stand in for a side: Team1 still counts as
// having no points. The refusal has to be complete, with a false result, an error in the log, no
// local player and no side recorded.
TEST(GameManager, EmptySpawnListRefusesTheSpawnAndNamesTheSide) {
    hvtest::TestWorld tw;
    tw->BeginConstruction();
    auto& manager = engine::GameObject::Create("GameManager").AddComponent<hv_GameManager>();
    AddSpawn(Team::All, "everyone");
    tw->EndConstruction();
    tw.Step(1);
    EXPECT_FALSE(manager.SpawnPlayer(Team::Team1));
    EXPECT_TRUE(tw->logHistory().Contains("No spawn point for side Team1: spawn refused.", engine::LogLevel::Error));
    EXPECT_EQ(manager.LocalPlayer(), nullptr);
    EXPECT_EQ(manager.LocalPlayerTeam, Team::None);
    EXPECT_EQ(manager.GetAnTeamSpawnPoint(Team::Team1, true), nullptr);
}

// A "DM" room ends up with no rule object bound. Kills and the end of the round must then get by
// without one: each leaves a warning, the round still counts as finished, and nobody is the
// winner.
TEST(GameManager, WithoutARuleObjectKillsAndTimeOutOnlyLog) {
    Match m({.clients = 1});
    ASSERT_TRUE(m.StartAll(MatchRoom("DM", 600, 10)));
    m.net.Step(2);
    EXPECT_TRUE(
            m.net.client(0).logHistory().Contains("No Game Mode has been assigned yet!", engine::LogLevel::Warning));
    // These calls reach the manager both directly and through the round timer, so neither route
    // may rely on a bound mode.
    m.net.With(0, [&] {
        m.gm(0)->OnLocalPlayerKill();
        m.gm(0)->OnGameTimeFinish(false);
        m.timer(0)->FinishRound();
    });
    EXPECT_TRUE(m.gm(0)->GameFinish);
    EXPECT_FALSE(m.gm(0)->isLocalPlayerWinner());
    EXPECT_TRUE(m.net.client(0).logHistory().Contains("Kill not scored: no game mode is bound.",
                                                      engine::LogLevel::Warning));
    EXPECT_TRUE(m.net.client(0).logHistory().Contains("Round end not ruled: no game mode is bound.",
                                                      engine::LogLevel::Warning));
}

TEST(GameManager, SecondRuleObjectIsRefused) {
    Match m({.clients = 1});
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 10)));
    EXPECT_TRUE(m.net.client(0).logHistory().Contains("Game Mode: Team Death Match"));
    hv_TeamDeathMatch* second = nullptr;
    m.net.With(0, [&] { second = &engine::GameObject::Create("Extra").AddComponent<hv_TeamDeathMatch>(); });
    m.net.Step(1);
    EXPECT_TRUE(m.net.client(0).logHistory().Contains(
            "A GameMode has been assigned before, only 1 game mode can be assigned per match.",
            engine::LogLevel::Error));
    // The cast compares both objects as IGameMode pointers, the type the manager stores its mode
    // under. The late arrival must not have replaced the bound one.
    EXPECT_NE(m.gm(0)->GameModeLogic(), static_cast<IGameMode*>(second));
}

TEST(GameManager, ActorRegistryKeysRemoteBodiesByViewWithTheirOwnersNames) {
    Match m;
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, 50)));
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m.net.With(i, [&] { return m.gm(i)->SpawnPlayer(Team::All); })) << i;
    // Two records for three players: the registry holds the other players' bodies and leaves out
    // the client's own.
    ASSERT_TRUE(m.net.RunUntil([&] { return m.gm(0)->OthersActorsInScene.size() == 2; }, 3.0));
    // This refers to the live registry, so the checks after the respawn see its later contents.
    auto& actors = m.gm(0)->OthersActorsInScene;
    EXPECT_EQ(actors[0].Name, "Player2");
    EXPECT_EQ(actors[1].Name, "Player3");
    EXPECT_NE(actors[0].ViewID, actors[1].ViewID);
    EXPECT_EQ(m.net.With(0, [&] { return m.gm(0)->FindActor(realtime::NetworkPlayer(3)); }), actors[1].Actor.get());
    EXPECT_EQ(m.gm(0)->LocalPlayer()->name(), "Player1");
    EXPECT_EQ(m.gm(0)->LocalPlayer()->tag(), "Player");
    EXPECT_EQ(actors[0].Actor->gameObject().tag(), "Remote");
    // Lookup by name gives the whole record, while the lookup by player above gives the actor
    // itself.
    const auto* found = m.net.With(0, [&] { return m.gm(0)->FindActor(std::string("Player3")); });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ViewID, actors[1].ViewID);

    // Player 2 respawns: its old copy is marked dead, the new one gets its own record.
    const int32_t oldView = actors[0].ViewID;
    ASSERT_TRUE(m.net.With(1, [&] { return m.gm(1)->SpawnPlayer(Team::All); }));
    // The registry grows from 2 to 3 because a respawn appends. Two records are then named
    // "Player2", at index 0 (dead) and index 2 (alive), so a name alone does not identify a body;
    // the view does.
    ASSERT_TRUE(m.net.RunUntil([&] { return m.gm(0)->OthersActorsInScene.size() == 3; }, 3.0));
    EXPECT_EQ(actors[0].ViewID, oldView);
    EXPECT_FALSE(actors[0].isAlive);
    EXPECT_TRUE(actors[1].isAlive);
    EXPECT_TRUE(actors[2].isAlive);
    EXPECT_EQ(actors[2].Name, "Player2");
}

// Having enough players is not sufficient in a team mode. Two players on Team1 meet the required
// two, yet the match waits because Team2 is empty. The third player joins Team2, and 2 against 1
// is accepted, so the sides need not be equal.
TEST(GameManager, TeamWaitKeepsWaitingForBalanceThenPlays) {
    Match m({.extraHook = AddWaitForTwo});
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 10)));
    m.net.Step(2);
    EXPECT_TRUE(m.AllInState(MatchState::Waiting));
    // The round clock must not start while the match is still waiting.
    EXPECT_FALSE(m.timer(0)->Initialized);
    m.net.With(0, [&] { m.gm(0)->SetLocalPlayerToTeam(Team::Team1); });
    m.net.With(1, [&] { m.gm(1)->SetLocalPlayerToTeam(Team::Team1); });
    m.net.StepSeconds(1.0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m.ui(i)->waitingText(), "Waiting for balance team players") << i;
        EXPECT_TRUE(m.ui(i)->isWaitingTextShown()) << i;
    }
    EXPECT_TRUE(m.AllInState(MatchState::Waiting));
    m.net.With(2, [&] { m.gm(2)->SetLocalPlayerToTeam(Team::Team2); });
    // Starting is a passing state, so it is awaited on its own. Its text has to be read before
    // Playing, where the waiting text is hidden.
    ASSERT_TRUE(m.net.RunUntil([&] { return m.AllInState(MatchState::Starting); }, 2.0));
    EXPECT_EQ(m.ui(1)->waitingText(), "STARTING MATCH...");
    ASSERT_TRUE(m.net.RunUntil([&] { return m.AllInState(MatchState::Playing); }, 5.0));
    m.net.Step(2);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(m.timer(i)->Initialized) << i;
        EXPECT_NE(m.gm(i)->LocalPlayer(), nullptr) << i;
        EXPECT_FALSE(m.ui(i)->isWaitingTextShown()) << i;
    }
    EXPECT_EQ(m.gm(2)->LocalPlayerTeam, Team::Team2);
}

// With one player out of two the head count fails first, so the text shows the count and not the
// balance message.
TEST(GameManager, WaitingShowsPlayerCountUntilEnoughPlayers) {
    Match m({.clients = 1, .extraHook = AddWaitForTwo});
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 10)));
    m.net.Step(2);
    m.net.With(0, [&] { m.gm(0)->SetLocalPlayerToTeam(Team::Team1); });
    m.net.Step(5);
    EXPECT_EQ(m.ui(0)->waitingText(), "WAITING FOR PLAYERS <b>1 OF 2</b>");
    EXPECT_EQ(m.gm(0)->GameMatchState, MatchState::Waiting);
}

TEST(GameManager, DisconnectionLeavesTheMessageQueueRunning) {
    Match m({.clients = 2});
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, 10)));
    m.net.Disconnect(1);
    m.net.StepSeconds(1.0);
    // Only the fixed start of the message is checked; the cause that follows is left open.
    EXPECT_TRUE(m.net.client(1).logHistory().Contains("Clean up a bit after server quit, cause: "));
    EXPECT_TRUE(m.net.roomClient(1).isMessageQueueRunning());
    EXPECT_EQ(m.net.client(1).scenes().activeScene().name(), "MainMenu");
}

// Clients are loaded one at a time here instead of through StartAll. Client 2 joins when the other
// two are already Playing, so it missed the change of state and has to learn it from the master.
TEST(GameManager, LateJoinerIsSyncedWithTheMatchState) {
    Match m;
    ASSERT_TRUE(m.net.CreateRoom(0, "arena", MatchRoom("FFA", 600, 50)));
    ASSERT_TRUE(m.LoadOn(0));
    ASSERT_TRUE(m.JoinAndLoad(1));
    m.net.StepSeconds(1.0);
    EXPECT_EQ(m.gm(0)->GameMatchState, MatchState::Playing);
    EXPECT_EQ(m.gm(1)->GameMatchState, MatchState::Playing);
    ASSERT_TRUE(m.JoinAndLoad(2));
    m.net.Step(2);
    EXPECT_TRUE(m.net.client(2).logHistory().Contains("Game sync by master, match state: Playing"));
    EXPECT_EQ(m.gm(2)->GameMatchState, MatchState::Playing);
}

// One player on each side satisfies the wait for two, so the match starts although client 2 never
// chooses.
TEST(GameManager, ClientWithoutASideStillTakesTheClockAfterTheWait) {
    Match m({.extraHook = AddWaitForTwo});
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 10)));
    m.net.With(0, [&] { m.gm(0)->SetLocalPlayerToTeam(Team::Team1); });
    m.net.With(1, [&] { m.gm(1)->SetLocalPlayerToTeam(Team::Team2); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.AllInState(MatchState::Playing); }, 6.0));
    m.net.StepSeconds(1.0);
    // Client 2 chose no side: it is not spawned, but it counts the round like everyone else.
    EXPECT_EQ(m.gm(2)->LocalPlayer(), nullptr);
    EXPECT_TRUE(m.timer(2)->Initialized);
    EXPECT_NEAR(m.timer(2)->CurrentTime, m.timer(0)->CurrentTime, 0.1f);
    EXPECT_FALSE(m.ui(2)->timeText().empty());
}

// A stored camera gives way only to a deeper one, or to any of these once it is switched off. At
// depth 1 the first camera holds against another of depth 1, loses to depth 2, and the disabled
// depth 2 camera then loses to depth 1.
TEST(GameManager, RenderedCameraKeepsAnActiveCameraAgainstShallowerOnes) {
    hvtest::TestWorld tw;
    auto& manager = engine::GameObject::Create("GameManager").AddComponent<hv_GameManager>();
    auto& first = engine::GameObject::Create("first").AddComponent<engine::Camera>();
    auto& shallow = engine::GameObject::Create("shallow").AddComponent<engine::Camera>();
    auto& deep = engine::GameObject::Create("deep").AddComponent<engine::Camera>();
    first.setDepth(1.0f);
    // Equal to the first camera's depth on purpose: a tie must not replace the stored camera.
    shallow.setDepth(1.0f);
    deep.setDepth(2.0f);
    manager.setCameraRendered(&first);
    manager.setCameraRendered(&shallow);
    EXPECT_EQ(manager.CameraRendered(), &first);
    manager.setCameraRendered(&deep);
    EXPECT_EQ(manager.CameraRendered(), &deep);
    deep.setEnabled(false);
    manager.setCameraRendered(&shallow);  // the stored one is off: replaced
    EXPECT_EQ(manager.CameraRendered(), &shallow);
}
