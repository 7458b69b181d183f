/*
 * Plays matches in simulated time and checks the round clock that the clients of a room share,
 * from the start countdown through the running round to the end countdown and the next round.
 * Apart from the plain format check, the tests build a room with Match, advance it with Step,
 * StepSeconds or RunUntil, and then compare the clients' timers with their UI and game state.
 * Clients agree on a round through one start instant, reference(), from which the time left
 * follows. Because that instant travels as a float room property, it is compared after a cast to
 * float.
 */
#include <gtest/gtest.h>

#include "game/core/EventHandler.h"
#include "tests/game/match/MatchFixture.h"

using namespace game;
using matchtest::Match;
using matchtest::MatchRoom;
using matchtest::MatchSetup;

TEST(MatchTime, FormatsMinutesAndSecondsRoundedUp) {
    // Seconds are rounded up before they are split: 479.2 becomes 480 and shows 08:00, and 59.5
    // becomes 60 and shows 01:00. Full hours are dropped, so 3600 shows 00:00 and 3661 shows
    // 01:01.
    const std::pair<float, const char*> cases[] = {{480.0f, "08:00"}, {479.2f, "08:00"}, {10.0f, "00:10"},
                                                   {0.3f, "00:01"},   {59.5f, "01:00"},  {3600.0f, "00:00"},
                                                   {3661.0f, "01:01"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(hv_MatchTimeManager::FormatTime(seconds), text) << seconds;
}

TEST(MatchTime, LateJoinerShowsRemainingTimeAtOnce) {
    Match m;
    ASSERT_TRUE(m.net.CreateRoom(0, "arena", MatchRoom("FFA", 600, 50)));
    ASSERT_TRUE(m.LoadOn(0));
    ASSERT_TRUE(m.JoinAndLoad(1));
    // Client 2 is connected ahead of time but stays out of the room, so that JoinAndLoad below
    // spends no time on connecting.
    ASSERT_TRUE(m.net.ConnectAll());
    ASSERT_TRUE(m.timer(0)->Initialized);
    const double start = m.timer(0)->reference();
    const auto elapsed = [&] { return m.net.With(0, [] { return realtime::Network::time(); }) - start; };
    // Stops just before the two-minute mark. At 119.92 s there are 480.08 s left, which would
    // round up to 08:01; joining and loading carry the clock past 120 s, where anything above 479
    // s left shows 08:00.
    ASSERT_TRUE(m.net.RunUntil([&] { return elapsed() >= 119.92; }, 130.0));
    ASSERT_TRUE(m.JoinAndLoad(2));
    EXPECT_EQ(m.ui(2)->timeText(), "08:00") << "at " << elapsed() << " s";
    EXPECT_TRUE(m.timer(2)->Initialized);
    EXPECT_FLOAT_EQ(static_cast<float>(m.timer(2)->reference()), static_cast<float>(start));
    EXPECT_EQ(m.gm(2)->GameMatchState, MatchState::Playing);
}

TEST(MatchTime, StartCountdownShowsFourToZeroThenPlays) {
    Match m({.countdown = true, .countdownTime = 5});
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, 50)));
    EXPECT_EQ(m.timer(0)->TimeState, RoomTimeState::Countdown);
    // While the countdown runs there is no round start yet, so the timer does not count as
    // initialized.
    EXPECT_FALSE(m.timer(0)->Initialized);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.timer(1)->Initialized && m.timer(2)->Initialized; }, 8.0));
    m.net.Step(2);
    for (size_t i = 0; i < 3; ++i) {
        // A countdown of 5 shows five numbers, beginning with 4 and ending with 0.
        EXPECT_EQ(m.ui(i)->startCounts(), (std::vector<int>{4, 3, 2, 1, 0})) << "client " << i;
        EXPECT_EQ(m.timer(i)->TimeState, RoomTimeState::Started) << i;
        // The round clock starts after the countdown, so nearly the full 600 s are left, not 595.
        EXPECT_NEAR(m.timer(i)->CurrentTime, 600.0f, 0.5f) << i;
    }
    EXPECT_TRUE(m.AllInState(MatchState::Playing));
}

TEST(MatchTime, NewMasterRestartsTheCountdownWhenTheMasterLeaves) {
    Match m({.countdown = true, .countdownTime = 5});
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, 50)));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.ui(1)->startCounts().size() == 2; }, 4.0));  // 4, 3
    m.net.Disconnect(0);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.roomClient(1).isMasterClient(); }, 5.0));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.timer(1)->Initialized && m.timer(2)->Initialized; }, 10.0));
    m.net.Step(2);
    // The list keeps what was shown before the switch. The first 4 and 3 come from the old master,
    // and the new one begins again at 4 instead of going on with 2.
    EXPECT_EQ(m.ui(1)->startCounts(), (std::vector<int>{4, 3, 4, 3, 2, 1, 0}));
    EXPECT_EQ(m.ui(2)->startCounts(), (std::vector<int>{4, 3, 4, 3, 2, 1, 0}));
    EXPECT_EQ(m.gm(1)->GameMatchState, MatchState::Playing);
    EXPECT_EQ(m.gm(2)->GameMatchState, MatchState::Playing);
}

TEST(MatchTime, RoomHiddenInLastThirtySecondsAndBackAfterEndCountdown) {
    Match m;
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 45, 50)));
    const auto room = [&](size_t i) { return m.net.roomClient(i).currentRoom(); };
    // After 10 s of a 45 s round 35 s are left, so the room must still be open. It closes at 30 s
    // left, about 5 s later.
    m.net.StepSeconds(10.0);
    EXPECT_TRUE(room(1).isOpen());
    ASSERT_TRUE(m.net.RunUntil([&] { return !room(1).isOpen(); }, 10.0));
    EXPECT_FALSE(room(2).isVisible());
    EXPECT_NEAR(m.timer(0)->CurrentTime, 30.0f, 0.2f);
    // The round ends by time on every client, once.
    ASSERT_TRUE(m.net.RunUntil([&] { return m.AllInState(MatchState::Finishing); }, 35.0));
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(m.timer(i)->isFinish) << i;
    EXPECT_FALSE(room(1).isOpen());
    // After the 10-second end countdown the room is listed again and the next round plays everywhere.
    ASSERT_TRUE(m.net.RunUntil([&] { return room(1).isOpen() && room(1).isVisible(); }, 12.0));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.AllInState(MatchState::Playing); }, 2.0));
    m.net.StepSeconds(3.0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(m.timer(i)->isFinish) << "client " << i << " ended the new round at once";
        // One finished round is counted per client, although the old start instant was long used
        // up when the new round began.
        EXPECT_EQ(m.timer(i)->roundsFinished(), 1) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(m.timer(i)->reference()), static_cast<float>(m.timer(0)->reference())) << i;
        // Three seconds into the new 45 s round leave 42 s; the tolerance covers the waits before
        // those three seconds.
        EXPECT_NEAR(m.timer(i)->CurrentTime, 42.0f, 1.5f) << i;
    }
}

TEST(MatchTime, NoRoundEndsInTheFirstSevenSecondsAfterLoading) {
    Match m({.clients = 2});
    ASSERT_TRUE(m.net.CreateRoom(0, "arena", MatchRoom("FFA", 600, 50)));
    ASSERT_TRUE(m.LoadOn(0));
    m.net.StepSeconds(8.0);
    // A start instant this client's clock cannot match: the round would be long over.
    m.net.With(0, [] {
        // With a 600 s round, a start 1000 s ago means that the round ended 400 s ago.
        const float stale = static_cast<float>(realtime::Network::time() - 1000.0);
        (void)realtime::Network::client().SetRoomProperties({{std::string("RoomTime"), realtime::Value(stale)}});
    });
    m.net.Step(5);
    ASSERT_TRUE(m.JoinAndLoad(1));
    const double loaded = m.net.now();
    ASSERT_TRUE(m.net.RunUntil([&] { return m.timer(1)->isFinish; }, 10.0));
    // The time is taken after JoinAndLoad returns, a little later than the scene really started,
    // so the bound is 6.9 s instead of 7.
    EXPECT_GE(m.net.now() - loaded, 6.9);
    EXPECT_FALSE(m.timer(0)->isFinish);
}

TEST(MatchTime, GoalAndTimeOutTogetherEndTheRoundOnce) {
    std::vector<int> roundEnds(3, 0);  // before the worlds: their hooks write to it
    Match m;
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 3)));
    for (size_t i = 0; i < 3; ++i)
        m.net.With(i, [&, i] { hv_EventHandler::OnRoundEnd().Add([&roundEnds, i] { ++roundEnds[i]; }); });
    // The goal of this room is 3, so writing a score of 3 for Team1 ends the round at once on all
    // clients.
    m.net.With(0, [] {
        (void)realtime::Network::client().SetRoomProperties({{std::string("rTs1"), realtime::Value(int32_t(3))}});
    });
    ASSERT_TRUE(
            m.net.RunUntil([&] { return m.timer(1)->isFinish && m.timer(2)->isFinish && m.timer(0)->isFinish; }, 2.0));
    // Ends the already finished round a second time on each client, as a time-out in the same
    // moment would.
    for (size_t i = 0; i < 3; ++i) m.net.With(i, [&, i] { m.timer(i)->FinishRound(); });  // time runs out as well
    m.net.StepSeconds(1.5);
    for (size_t i = 0; i < 3; ++i) {
        // Two events come with one finished round, so a handler of OnRoundEnd cannot use its
        // number of calls as a number of rounds.
        EXPECT_EQ(roundEnds[i], 2) << i;
        EXPECT_EQ(m.timer(i)->roundsFinished(), 1) << i;
        // The end countdown lasts 10 s and 1.5 s have passed. A second countdown running beside
        // the first would have brought the number below 9.
        EXPECT_EQ(m.timer(i)->endCountdown(), 9) << i;  // one end countdown running
    }
    EXPECT_TRUE(m.AllInState(MatchState::Finishing));
}

TEST(MatchTime, TenSecondsLeftShowAndEndTheRoundOnTimeEverywhere) {
    Match m;
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, 50)));
    const double start = m.timer(0)->reference();
    const auto elapsed = [&] { return m.net.With(0, [] { return realtime::Network::time(); }) - start; };
    ASSERT_TRUE(m.net.RunUntil([&] { return elapsed() >= 590.0; }, 600.0));
    // RunUntil stops on the first frame at or after 590 s; one more frame lets every client draw
    // the 10 s that are left.
    m.net.Step(1);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m.ui(i)->timeText(), "00:10") << i;
        EXPECT_FALSE(m.timer(i)->isFinish) << i;
    }
    // Brings the clock to about 599.5 s, where no client may have finished. The 0.6 s step below
    // carries it past 600 s, where all must have.
    m.net.StepSeconds(9.5);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(m.timer(i)->isFinish) << i;
    m.net.StepSeconds(0.6);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(m.timer(i)->isFinish) << i;
}
