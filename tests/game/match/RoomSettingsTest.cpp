// Automatic side choice: the newcomer goes to the smaller team, Team1 on a tie.
#include <gtest/gtest.h>

#include "game/match/RoomSettings.h"
#include "game/network/Extensions.h"
#include "tests/game/match/MatchFixture.h"

using namespace game;
using matchtest::Match;
using matchtest::MatchRoom;

TEST(RoomSettings, BalancingRuleGivesTheSmallerTeam) {
    struct Case {
        int team1, team2;
        Team expected;
    };
    const Case cases[] = {
            {3, 3, Team::Team1}, {4, 3, Team::Team2}, {2, 0, Team::Team2}, {1, 3, Team::Team1}, {0, 0, Team::Team1}};
    for (const Case& c : cases)
        EXPECT_EQ(hv_RoomSettings::ChooseTeam(c.team1, c.team2), c.expected) << c.team1 << "/" << c.team2;
}

TEST(RoomSettings, NewcomerJoinsTheSideThatHasTwoFewer) {
    Match m;
    realtime::RoomOptions room = MatchRoom("TDM", 600, 50);
    // MatchRoom sets mode, time, goal and map but not this key, so automatic side choice has to be
    // switched on by hand.
    room.customProperties.Set(std::string(PropertiesKeys::TeamSelectionKey), realtime::Value(true));
    ASSERT_TRUE(m.net.CreateRoom(0, "arena", room));
    ASSERT_TRUE(m.LoadOn(0));
    ASSERT_TRUE(m.JoinAndLoad(1));
    // Reads the player's team in the viewer's world, so a check also shows whether the team
    // property has reached that viewer.
    const auto teamOf = [&](size_t viewer, size_t player) {
        return m.net.With(viewer, [&] {
            return hv_Extensions::GetPlayerTeam(
                    realtime::Network::GetPlayer(m.net.roomClient(player).localPlayer().actorNumber));
        });
    };
    ASSERT_TRUE(m.net.RunUntil([&] { return teamOf(0, 0) == Team::Team1 && teamOf(0, 1) == Team::Team2; }, 5.0));
    // Client 1 changes sides: Team1 has two players, Team2 none.
    ASSERT_TRUE(m.net.With(1, [&] { return m.gm(1)->SpawnPlayer(Team::Team1); }));
    // The change must have arrived before client 2 joins. With the old sides the count would be 1
    // to 1, a tie that gives Team1, while 2 to 0 gives Team2.
    ASSERT_TRUE(m.net.RunUntil([&] { return teamOf(0, 1) == Team::Team1; }, 2.0));

    ASSERT_TRUE(m.JoinAndLoad(2));
    // None and All both mean that client 2 has no side yet, so the wait ends with Team1 or Team2
    // and the loop below decides which is right.
    ASSERT_TRUE(m.net.RunUntil([&] { return teamOf(0, 2) != Team::None && teamOf(0, 2) != Team::All; }, 5.0));
    for (size_t viewer = 0; viewer < 3; ++viewer) EXPECT_EQ(teamOf(viewer, 2), Team::Team2) << viewer;
    EXPECT_NE(m.gm(2)->LocalPlayer(), nullptr);
}
