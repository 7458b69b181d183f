// Rounds one after another: who starts the next round when the master is gone, the reset between rounds,
// late joiners between rounds and the room's open flag in every round.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/game/match/MatchFixture.h"

using namespace game;
using matchtest::Match;
using matchtest::MatchRoom;
using matchtest::SetKills;
using matchtest::MatchSetup;

namespace {

// Serves both as the room's goal and as the kill count that EndRoundByGoal writes, so the two
// cannot drift apart.
constexpr int Goal = 3;


int KillsSeenBy(Match& m, size_t viewer, int actor) {
    return m.net.With(viewer, [&] {
        const auto player = realtime::Network::client().GetPlayer(actor);
        // An unknown player, a missing property and a value that is not an integer all read as 0
        // here.
        const realtime::Value* kills = player ? player->customProperties.Find("Kills") : nullptr;
        return kills && kills->AsInt() ? static_cast<int>(*kills->AsInt()) : 0;
    });
}

/// The clients count the same round (rounds ended before it: `rounds`, -1 for any) and play it.
bool PlayingTogether(Match& m, const std::vector<size_t>& clients, int rounds) {
    // The first client in the list sets the start instant the others are compared with, so the
    // list must not be empty.
    const hv_MatchTimeManager* first = m.timer(clients.front());
    if (!first) return false;
    for (size_t i : clients) {
        const hv_MatchTimeManager* t = m.timer(i);
        const hv_GameManager* gm = m.gm(i);
        // A client that has finished, or that still waits for the start instant of the next round,
        // is not playing, even if its old values look complete.
        if (!t || !gm || !t->Initialized || t->isFinish || t->awaitingNewReference()) return false;
        if (rounds >= 0 && t->roundsFinished() != rounds) return false;
        if (gm->GameMatchState != MatchState::Playing) return false;
        // The comparison is exact on purpose: the clients must hold the same start instant, not
        // instants they each worked out that happen to lie close together.
        if (static_cast<float>(t->reference()) != static_cast<float>(first->reference())) return false;
    }
    return true;
}

bool AllFinished(Match& m, const std::vector<size_t>& clients) {
    // A client without a timer, for instance one that has not loaded the map, counts as not
    // finished.
    for (size_t i : clients)
        if (!m.timer(i) || !m.timer(i)->isFinish) return false;
    return true;
}

/// Client `scorer` reaches the goal and the round ends on the given clients.
bool EndRoundByGoal(Match& m, size_t scorer, const std::vector<size_t>& clients) {
    // This writes the total and does not add to it, so one call reaches the goal whatever the
    // scorer had before.
    SetKills(m, scorer, Goal);
    return m.net.RunUntil([&] { return AllFinished(m, clients); }, 3.0);
}

// One phase in which the master disappears. The round count lets the test tell a round that goes
// on from one that was ended or started once too often.
struct MasterDropCase {
    const char* phase;
    bool countdown;
    int roundsBefore;                   // rounds ended when the master drops
    std::function<bool(Match&)> reach;  // brings the room into the phase
};

}  // namespace

TEST(RoundFlow, NewMasterTakesOverWhateverPhaseTheMatchIsIn) {
    // Client 0 is the master that drops, so clients 1 and 2 carry on. Client 2 does the scoring
    // because it is there before and after the switch.
    const std::vector<size_t> rest = {1, 2};
    const MasterDropCase cases[] = {
            {"start countdown", true, 0,
             [](Match& m) { return m.net.RunUntil([&] { return m.ui(1)->startCounts().size() == 2; }, 4.0); }},
            {"playing", false, 0,
             [](Match& m) {
                 m.net.StepSeconds(2.0);
                 return m.timer(1)->Initialized;
             }},
            {"end countdown", false, 1,
             [](Match& m) {
                 if (!EndRoundByGoal(m, 2, {0, 1, 2})) return false;
                 m.net.StepSeconds(1.0);  // the switch comes well before the countdown ends
                 return true;
             }},
            {"between rounds", false, 1,
             [](Match& m) {
                 if (!EndRoundByGoal(m, 2, {0, 1, 2})) return false;
                 // The switch comes after the others' end countdowns ran out.
                 return m.net.RunUntil([&] { return m.timer(1)->endCountdown() <= 1; }, 11.0);
             }},
    };
    for (const MasterDropCase& c : cases) {
        SCOPED_TRACE(c.phase);
        // The server notices the silent master only after 3 s, and the phase moves on meanwhile.
        // Dropped with about 9 s of end countdown left, the room gets its new master at about 6 s;
        // dropped with 1 s left, it gets one after the others' countdowns have run out.
        Match m({.countdown = c.countdown, .countdownTime = 5, .peerTimeoutSeconds = 3.0});
        ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, Goal)));
        ASSERT_TRUE(c.reach(m));
        m.Drop(0);
        // Waits until both remaining clients see two players and client 1 is master, so that what
        // follows is the work of the new master.
        ASSERT_TRUE(m.net.RunUntil(
                [&] { return m.SeesPlayers(1, 2) && m.SeesPlayers(2, 2) && m.net.roomClient(1).isMasterClient(); },
                6.0));

        // The count must equal roundsBefore: a switch during the end countdown or after it leads
        // into the next round without ending another one.
        ASSERT_TRUE(m.net.RunUntil([&] { return PlayingTogether(m, rest, c.roundsBefore); }, 15.0));
        // The new master runs the rounds from here on.
        ASSERT_TRUE(EndRoundByGoal(m, 2, rest));
        ASSERT_TRUE(m.net.RunUntil([&] { return PlayingTogether(m, rest, c.roundsBefore + 1); }, 12.0));
        m.net.StepSeconds(2.0);
        // Still playing after 2 s shows that the new round was not ended again by leftovers of the
        // last one.
        EXPECT_TRUE(PlayingTogether(m, rest, c.roundsBefore + 1));
    }
}

TEST(RoundFlow, RoundAfterAGoalWinStartsWithEveryonesKillsReset) {
    // Delay and jitter spread out the arrival of the property changes, so the resets and the new
    // round start do not reach all clients in the same frame.
    Match m({.conditions = {.seed = 7, .latencySeconds = 0.03, .jitterSeconds = 0.04}});
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 600, Goal)));
    // Client 1 stays below the goal of 3, so the check at the end also covers the kills of someone
    // who did not win.
    SetKills(m, 1, 1);
    ASSERT_TRUE(EndRoundByGoal(m, 2, {0, 1, 2}));
    ASSERT_TRUE(m.net.RunUntil([&] { return PlayingTogether(m, {0, 1, 2}, 1); }, 12.0));
    // If the winner's 3 kills outlived the reset, they would meet the goal again and end the new
    // round within these seconds.
    m.net.StepSeconds(3.0);
    EXPECT_TRUE(PlayingTogether(m, {0, 1, 2}, 1)) << "a client ended the new round at once";
    for (size_t viewer = 0; viewer < 3; ++viewer)
        for (int actor = 1; actor <= 3; ++actor)
            EXPECT_EQ(KillsSeenBy(m, viewer, actor), 0) << viewer << " sees actor " << actor;
}

TEST(RoundFlow, LateJoinerDuringTheEndCountdownTakesTheRoomsPhase) {
    Match m;
    ASSERT_TRUE(m.net.CreateRoom(0, "arena", MatchRoom("FFA", 600, Goal)));
    ASSERT_TRUE(m.LoadOn(0));
    ASSERT_TRUE(m.JoinAndLoad(1));
    ASSERT_TRUE(EndRoundByGoal(m, 1, {0, 1}));
    ASSERT_TRUE(m.net.RunUntil([&] { return PlayingTogether(m, {0, 1}, 1); }, 12.0));
    m.net.StepSeconds(20.0);
    // This is the second round to end in this room but the first that client 2 will see, so their
    // round counts differ from here on.
    ASSERT_TRUE(EndRoundByGoal(m, 1, {0, 1}));
    m.net.StepSeconds(3.0);

    ASSERT_TRUE(m.JoinAndLoad(2));
    EXPECT_TRUE(m.timer(2)->isFinish);
    // The newcomer takes up the countdown where the room stands, about 7 of 10 s, instead of
    // beginning its own; one second of difference is allowed for rounding.
    EXPECT_NEAR(m.timer(2)->endCountdown(), m.timer(0)->endCountdown(), 1);
    EXPECT_TRUE(m.net.RunUntil([&] { return m.gm(2)->GameMatchState == MatchState::Finishing; }, 1.0));

    ASSERT_TRUE(m.net.RunUntil([&] { return PlayingTogether(m, {0, 1}, 2); }, 10.0));
    // The count is left open with -1, because clients 0 and 1 have finished two rounds and client
    // 2 just one.
    ASSERT_TRUE(m.net.RunUntil([&] { return PlayingTogether(m, {0, 1, 2}, -1); }, 1.0));
    m.net.StepSeconds(10.0);
    EXPECT_TRUE(PlayingTogether(m, {0, 1, 2}, -1));
    EXPECT_EQ(m.timer(2)->roundsFinished(), 1);
}

TEST(RoundFlow, RoomClosesInTheLastThirtySecondsOfEveryRound) {
    Match m({.clients = 2});
    ASSERT_TRUE(m.StartAll(MatchRoom("FFA", 45, 50)));
    // Both flags are read on client 1, which is not the master, so the checks also show that the
    // change has spread.
    const auto open = [&] { return m.net.roomClient(1).currentRoom().isOpen(); };
    const auto visible = [&] { return m.net.roomClient(1).currentRoom().isVisible(); };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m.net.RunUntil([&] { return PlayingTogether(m, {0, 1}, round); }, 12.0));
        EXPECT_TRUE(open());
        // A 45 s round reaches its last 30 s after 15 s, well inside this limit.
        ASSERT_TRUE(m.net.RunUntil([&] { return !open() && !visible(); }, 20.0));
        EXPECT_NEAR(m.timer(0)->CurrentTime, 30.0f, 0.5f);
        ASSERT_TRUE(m.net.RunUntil([&] { return AllFinished(m, {0, 1}); }, 31.0));
        EXPECT_FALSE(open());
        // The room opens again after the end countdown, before the next pass waits for the
        // following round.
        ASSERT_TRUE(m.net.RunUntil([&] { return open() && visible(); }, 11.0));
    }
}

TEST(RoundFlow, JoinerThatBecomesMasterWhileLoadingKeepsTheRunningRound) {
    Match m;
    ASSERT_TRUE(m.net.CreateRoom(0, "arena", MatchRoom("FFA", 600, Goal)));
    ASSERT_TRUE(m.LoadOn(0));
    // Client 1 is in the room but has not loaded the map, so it has no timer of its own when it
    // becomes master.
    ASSERT_TRUE(m.net.JoinRoom(1, "arena"));  // still in the lobby
    ASSERT_TRUE(m.JoinAndLoad(2));
    m.net.StepSeconds(20.0);
    // The start instant is kept from client 2, since client 0 is about to leave and client 1 has
    // no timer yet.
    const float start = static_cast<float>(m.timer(2)->reference());
    m.net.Disconnect(0);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.roomClient(1).isMasterClient() && m.SeesPlayers(2, 2); }, 5.0));

    ASSERT_TRUE(m.LoadOn(1));
    m.net.StepSeconds(1.0);
    // A count of 0 shows that the switch neither ended the running round nor began another.
    EXPECT_TRUE(PlayingTogether(m, {1, 2}, 0));
    EXPECT_EQ(static_cast<float>(m.timer(1)->reference()), start) << "the round's clock was restarted";
    EXPECT_EQ(static_cast<float>(m.timer(2)->reference()), start);
    // More than 20 s have been played, so less than 580 s must be left; a restarted clock would be
    // close to 600.
    EXPECT_LT(m.timer(2)->CurrentTime, 600.0f - 20.0f);
}
