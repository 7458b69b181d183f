// Bots in capture the flag: a bot of the master goes for the enemy flag, takes it and brings it home, and every
// client counts the capture.
#include <gtest/gtest.h>

#include "game/match/CaptureOfFlag.h"
#include "game/match/FlagPoint.h"
#include "game/network/Extensions.h"
#include "tests/game/bots/BotFixture.h"

using namespace game;
using bottest::BotMatch;
using bottest::BotRoom;

TEST(CaptureTheFlagBots, ABotTakesTheEnemyFlagAndBringsItHome) {
    BotMatch m(2);
    ASSERT_TRUE(m.StartTogether(BotRoom("CTF", true, 4), 2));
    // Both sides have a player (with no body): the match leaves its wait.
    m.net.With(0, [&] { m.gm(0)->SetLocalPlayerToTeam(Team::Team1); });
    m.net.With(1, [&] { m.gm(1)->SetLocalPlayerToTeam(Team::Team2); });
    ASSERT_TRUE(m.net.RunUntil([&] { return !m.agents(0).empty() && m.timer(0)->Initialized; }, 10.0));
    const auto captures = [&](size_t i) {
        return m.net.With(i, [] {
            const realtime::RoomView room = realtime::Network::room();
            return hv_Extensions::GetRoomScore(room, Team::Team1) + hv_Extensions::GetRoomScore(room, Team::Team2);
        });
    };
    bool carried = false;
    ASSERT_TRUE(m.net.RunUntil(
            [&] {
                for (Team team : {Team::Team1, Team::Team2})
                    if (m.net.With(1, [&] { return hv_CaptureOfFlag::Instance()->GetFlag(team)->isCarried(); }))
                        carried = true;
                return captures(0) >= 1 && captures(1) >= 1;
            },
            120.0));
    EXPECT_TRUE(carried) << "the other client never saw the flag carried";
}
