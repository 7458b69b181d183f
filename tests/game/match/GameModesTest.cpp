/*
 * Checks how the team and free-for-all rules keep score, end a round and name its winner, and how
 * objects tied to a mode and the room's goal setting behave. Tests write scores or kills as one
 * client and step the net. Each client's own rule object then judges the result, so the checks
 * look at several clients' timers, winner queries and final texts. The last argument of MatchRoom
 * is the goal that ends the round.
 */
#include <gtest/gtest.h>

#include "game/match/FreeForAll.h"
#include "game/match/GameModeObject.h"
#include "game/match/MatchRoom.h"
#include "game/match/TeamDeathMatch.h"
#include "game/network/Extensions.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/support/TestWorld.h"

using namespace game;
using matchtest::Match;
using matchtest::MatchRoom;
using matchtest::SetKills;

namespace {

// Writes the property as client i and drops the call's result. Step the net before expecting any
// client to have acted on the new value.
void SetRoomInt(Match& m, size_t i, const char* key, int value) {
    m.net.With(i, [&] {
        (void)realtime::Network::client().SetRoomProperties({{std::string(key), realtime::Value(int32_t(value))}});
    });
}


// Gives client i's bound rule object, or null if the bound mode is not a T, so T has to match the
// mode the room was created with.
template <class T>
T* Rules(Match& m, size_t i) {
    return m.net.With(i, [] { return dynamic_cast<T*>(hv_GameManager::Instance()->GameModeLogic()); });
}

}  // namespace

// Both rule objects run here with no room, players or scores. The best player falls back to the
// local player, yet that player is not reported as a winner, so leading an empty list is not a
// win.
TEST(GameModes, WinnerSearchesWithoutPlayersOrScoresAreWellDefined) {
    hvtest::TestWorld tw;
    auto& tdm = engine::GameObject::Create("tdm").AddComponent<hv_TeamDeathMatch>();
    auto& ffa = engine::GameObject::Create("ffa").AddComponent<hv_FreeForAll>();
    tw.Step(1);
    EXPECT_EQ(tdm.GetWinnerTeam(), Team::None);
    EXPECT_FALSE(tdm.isLocalPlayerWinner());
    ffa.CheckScore();
    EXPECT_TRUE(ffa.FFAPlayerSort.empty());
    EXPECT_EQ(ffa.GetBestPlayer(), realtime::Network::localPlayer());
    EXPECT_FALSE(ffa.isLocalPlayerWinner());
}

TEST(GameModes, TeamDeathMatchEndsAtTheGoalAndNamesTheWinner) {
    Match m;
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 10)));
    m.net.With(0, [&] { m.gm(0)->SetLocalPlayerToTeam(Team::Team1); });
    m.net.With(1, [&] { m.gm(1)->SetLocalPlayerToTeam(Team::Team2); });
    // These two keys hold the team scores. Team1 is left at 9, one short of the goal of 10, so the
    // round must still be running after the wait below.
    SetRoomInt(m, 0, "rTs2", 4);
    SetRoomInt(m, 0, "rTs1", 9);
    m.net.StepSeconds(0.5);
    EXPECT_FALSE(m.timer(2)->isFinish);
    EXPECT_EQ(m.net.With(2, [] { return engine::UIQuery().ReadText("TeamDeathMatchUI/Content/Team1ScoreText"); }), "9");
    m.net.With(0, [&] { m.gm(0)->OnLocalPlayerKill(); });  // Team1 reaches 10
    // All three timers have to stop, including that of client 2, which chose no side.
    ASSERT_TRUE(
            m.net.RunUntil([&] { return m.timer(0)->isFinish && m.timer(1)->isFinish && m.timer(2)->isFinish; }, 2.0));
    EXPECT_EQ(Rules<hv_TeamDeathMatch>(m, 1)->GetWinnerTeam(), Team::Team1);
    EXPECT_TRUE(m.net.With(0, [&] { return m.gm(0)->isLocalPlayerWinner(); }));
    EXPECT_FALSE(m.net.With(1, [&] { return m.gm(1)->isLocalPlayerWinner(); }));
    // The final text is upper-cased as a whole, team name included, so the expected string is
    // built the same way.
    const std::string winner = ToUpperAscii(hv_Extensions::GetTeamName(Team::Team1) + " Won this round!");
    EXPECT_EQ(m.net.With(2, [] { return engine::UIQuery().ReadText("FinalPanel/FinalWinner"); }), winner);
    EXPECT_EQ(m.net.With(2, [] { return engine::UIQuery().ReadText("FinalPanel/FinalHeading"); }), "Next Round in");
}

TEST(GameModes, TeamDeathMatchTieHasNoWinner) {
    Match m;
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 10)));
    m.net.With(0, [&] { m.gm(0)->SetLocalPlayerToTeam(Team::Team1); });
    SetRoomInt(m, 0, "rTs1", 3);
    SetRoomInt(m, 0, "rTs2", 3);
    m.net.StepSeconds(0.5);
    // At 3 to 3 neither side has reached 10, so the round is ended by hand on each client.
    for (size_t i = 0; i < 3; ++i) m.net.With(i, [&, i] { m.timer(i)->FinishRound(); });
    EXPECT_EQ(m.net.With(1, [] { return engine::UIQuery().ReadText("FinalPanel/FinalWinner"); }),
              "NO ONE WON THIS ROUND!");
    EXPECT_FALSE(m.net.With(0, [&] { return m.gm(0)->isLocalPlayerWinner(); }));
    // A client without a side holds Team::None, the same value GetWinnerTeam gives when nobody
    // leads. Comparing the two for equality alone would make this client a winner.
    EXPECT_FALSE(m.net.With(2, [&] { return m.gm(2)->isLocalPlayerWinner(); }));  // no side: no win on a tie
}

// The client never picked a side, so its kill must be credited to neither team.
TEST(GameModes, KillWithoutTeamScoresNothing) {
    Match m({.clients = 1});
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 10)));
    m.net.With(0, [&] { m.gm(0)->OnLocalPlayerKill(); });
    m.net.StepSeconds(0.5);
    EXPECT_EQ(m.net.With(0, [] { return hv_Extensions::GetRoomScore(realtime::Network::room(), Team::Team1); }), 0);
    EXPECT_EQ(m.net.With(0, [] { return hv_Extensions::GetRoomScore(realtime::Network::room(), Team::Team2); }), 0);
}

TEST(GameModes, FreeForAllEndsWhenTheBestPlayerReachesTheGoal) {
    Match m;
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, 5)));
    // Clients 1 and 2 are actors 2 and 3. Both stay one kill below the goal of 5, which sets up a
    // tie without ending the round.
    SetKills(m, 1, 4);
    SetKills(m, 2, 4);
    m.net.StepSeconds(0.5);
    EXPECT_FALSE(m.timer(0)->isFinish);
    // Equal kills: the lower actor number leads, the same on every client.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Rules<hv_FreeForAll>(m, i)->GetBestPlayer().actorNumber(), 2) << i;
    EXPECT_EQ(m.net.With(0, [] { return engine::UIQuery().ReadText("FreeForAllUI/Content/ScoreText"); }),
              "PLAYER STAR:\nPlayer2");
    // This is the new total, not an increase: 5 breaks the tie and meets the goal exactly.
    SetKills(m, 2, 5);
    ASSERT_TRUE(
            m.net.RunUntil([&] { return m.timer(0)->isFinish && m.timer(1)->isFinish && m.timer(2)->isFinish; }, 2.0));
    EXPECT_TRUE(m.net.With(2, [&] { return m.gm(2)->isLocalPlayerWinner(); }));
    EXPECT_FALSE(m.net.With(1, [&] { return m.gm(1)->isLocalPlayerWinner(); }));
    EXPECT_EQ(m.net.With(0, [] { return engine::UIQuery().ReadText("FinalPanel/FinalWinner"); }),
              "PLAYER3 WON THIS ROUND!");
}

TEST(GameModes, ModeBoundObjectsAreActiveOnlyInTheirMode) {
    const auto AddMarkers = [](engine::World& world) {
        world.Static<engine::MapSceneHooks>().AddOnBuilt([](engine::World&, const engine::MapData&) {
            engine::GameObject::Create("CtfOnly").AddComponent<hv_GameModeObject>().m_GameMode = GameMode::CTF;
            engine::GameObject::Create("TdmOnly").AddComponent<hv_GameModeObject>().m_GameMode = GameMode::TDM;
        });
    };
    Match m({.clients = 1, .extraHook = AddMarkers});
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 10)));
    m.net.With(0, [] {
        // The second argument makes the search include inactive objects. Without it the
        // switched-off CtfOnly could not be found and checked.
        const engine::UIQuery all(nullptr, true);
        // A failed ASSERT leaves only this lambda, which is enough to protect the dereferences
        // that follow.
        ASSERT_NE(all.Find("CtfOnly"), nullptr);
        EXPECT_FALSE(all.Find("CtfOnly")->activeSelf());
        EXPECT_TRUE(all.Find("TdmOnly")->activeSelf());
    });
}

// Outside a room no mode is being played, so the object is switched off whatever its own setting.
// This holds as soon as construction ends, without a step.
TEST(GameModes, ModeBoundObjectIsInactiveOutsideRooms) {
    hvtest::TestWorld tw;
    tw->BeginConstruction();
    engine::GameObject& object = engine::GameObject::Create("FfaOnly");
    object.AddComponent<hv_GameModeObject>();
    tw->EndConstruction();
    EXPECT_FALSE(object.activeSelf());
}

// Markup in a nickname must come out as visible characters. The tags are upper-cased with the rest
// of the name and are neither dropped nor applied. The OneMacht style also changes the heading to
// the lobby text.
TEST(GameModes, FinalTextShowsANickNameAsPlainText) {
    hvtest::TestWorld tw;
    engine::GameObject& root = BuildMatchInterface();
    root.GetComponent<hv_UIReferences>()->SetFinalText("<b>x</b> & co", RoundStyle::OneMacht);
    const engine::UIQuery ui;
    EXPECT_EQ(ui.ReadText("FinalPanel/FinalWinner"), "<B>X</B> & CO WON THIS ROUND!");
    EXPECT_EQ(ui.ReadText("FinalPanel/FinalHeading"), "Return to Lobby in");
}

// A goal that is absent, of the wrong type, zero or negative is replaced by the first goal option
// of the mode asked for, with a warning. Each case runs in a fresh match and also shows that the
// rules end the round at that same fallback.
TEST(GameModes, MissingOrMalformedGoalReadsAsTheModesDefault) {
    struct Case {
        const char* name;
        std::optional<realtime::Value> goal;  // nullopt: the room has no goal
    };
    const Case cases[] = {{"missing", std::nullopt},
                          {"text", realtime::Value(std::string("ten"))},
                          {"zero", realtime::Value(int32_t(0))},
                          {"negative", realtime::Value(int32_t(-3))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match m({.clients = 2});
        realtime::RoomOptions options = MatchRoom("FFA", 600, 1);
        // Erased first, so that the "missing" case really has no key; the other cases then store
        // their bad value.
        options.customProperties.Erase(std::string(PropertiesKeys::RoomGoal));
        if (c.goal) options.customProperties.Set(std::string(PropertiesKeys::RoomGoal), *c.goal);
        ASSERT_TRUE(m.StartAll(options));
        const auto modeDefault = [&](GameMode mode) {
            return m.net.With(1, [mode] { return hv_Extensions::GetModeInfo(mode)->GameGoalsOptions.front(); });
        };
        const int fallback = modeDefault(GameMode::FFA);
        EXPECT_EQ(m.net.With(1, [] { return RoomGoal(GameMode::FFA); }), fallback);
        // The fallback follows the mode passed in, not the room's: this FFA room yields the TDM
        // default when asked for TDM.
        EXPECT_EQ(m.net.With(1, [] { return RoomGoal(GameMode::TDM); }), modeDefault(GameMode::TDM));
        EXPECT_TRUE(m.net.client(1).logHistory().Contains("goal", engine::LogLevel::Warning));

        // One kill would already satisfy a goal of 0 or -3 taken literally, so a round that keeps
        // running shows the bad value was not used.
        SetKills(m, 1, 1);
        m.net.StepSeconds(0.5);
        EXPECT_FALSE(m.timer(0)->isFinish);
        EXPECT_FALSE(m.timer(1)->isFinish);
        SetKills(m, 1, fallback);
        EXPECT_TRUE(m.net.RunUntil([&] { return m.timer(0)->isFinish && m.timer(1)->isFinish; }, 2.0));
    }
}
