// The kick vote with four clients: one vote per player, none from the target, decided once by the master;
// late votes change nothing; the vote closes everywhere when its target leaves.
#include <gtest/gtest.h>

#include "engine/ui/UIQuery.h"
#include "game/match/KickVotation.h"
#include "tests/game/match/MatchFixture.h"

using namespace game;
using matchtest::Match;
using matchtest::MatchRoom;

namespace {

// This is a client index, not an actor number. Taking the last of the four clients lets the loops
// over 0 to 2 cover exactly those who stay after the kick.
constexpr size_t Target = 3;

class Vote {
public:
    Vote() : m({.clients = 4}) {}
    Match m;

    hv_KickVotation* kv(size_t i) {
        return m.net.With(i, [] { return hv_KickVotation::Instance(); });
    }
    // Takes the actor number from the client's own room connection, because harness clients are
    // counted from 0 and an index cannot stand in for an actor number.
    realtime::NetworkPlayer Player(size_t i) {
        return realtime::NetworkPlayer(m.net.roomClient(i).localPlayer().actorNumber);
    }
    /// Client i sends a vote call as it stands, past the local once-per-vote guard.
    void RawVote(size_t i, bool yes) {
        // The call goes out under client i's identity, so the receivers see the real sender. The
        // 0.3 s after it gives the message time to arrive before a test reads the counters.
        m.net.With(i, [&] { kv(i)->networkView()->RPC("RPCReceiveVote", realtime::RpcTarget::All, yes); });
        m.net.StepSeconds(0.3);
    }
    // Waits up to 2 s until all four clients show an open vote. It includes client 3, so it cannot
    // succeed once that client has left the room.
    bool Open() {
        if (!m.net.RunUntil(
                    [&] {
                        for (size_t i = 0; i < 4; ++i)
                            if (!kv(i)->IsOpen) return false;
                        return true;
                    },
                    2.0))
            return false;
        return true;
    }
    // RequestKick gives no result that is used here, so a refused proposal shows up only as Open
    // running into its time limit.
    bool Propose(size_t by, size_t target) {
        m.net.With(by, [&] { kv(by)->RequestKick(Player(target)); });
        return Open();
    }
    bool InRoom(size_t i) { return m.net.roomClient(i).inRoom(); }
    /// What client i's kick-vote panel shows ("" for a hidden widget).
    std::string Shown(size_t i, std::string_view widget) {
        // A hidden widget and a visible one without text both give "", so a check against "" means
        // that nothing can be read there, not strictly that the widget is hidden.
        return m.net.With(i, [&] {
            const engine::UIQuery ui;
            const std::string path = "KickVotePanel/" + std::string(widget);
            return ui.IsVisible(path) ? ui.ReadText(path).value_or("") : std::string();
        });
    }
    // The result is false when the panel does not take the click, which is how the target's
    // missing vote button is checked below.
    bool Click(size_t i, std::string_view button) {
        return m.net.With(i, [&] { return engine::UIQuery().Click("KickVotePanel/" + std::string(button)); });
    }
};

}  // namespace

TEST(KickVotation, DuplicateTargetAndLateVotesAreNotCounted) {
    Vote v;
    ASSERT_TRUE(v.m.StartAll(MatchRoom("TDM", 600, 50)));
    ASSERT_TRUE(v.Propose(1, Target));
    // Four players minus the target leave three voters.
    EXPECT_EQ(v.kv(0)->AllVoters, 3);  // half is 1: two yes votes kick

    // Three calls arrive but one counts: the first from client 1. The repeat and the target's own
    // vote must both be dropped, since either of them would bring the count to two and end the
    // vote here.
    v.RawVote(1, true);
    v.RawVote(1, true);
    v.RawVote(Target, true);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(v.kv(i)->IsOpen) << i;
        EXPECT_EQ(v.kv(i)->YesCount, 1) << i;
    }
    // Client 2 votes through the regular Vote call. This is the second valid yes, and 2 is more
    // than half of 3 voters rounded down to 1.
    v.m.net.With(2, [&] { v.kv(2)->Vote(true); });
    // The kick is observed as the target being out of the room, not as a flag of the vote.
    ASSERT_TRUE(v.m.net.RunUntil([&] { return !v.InRoom(Target); }, 3.0));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(v.kv(i)->IsOpen) << i;
        EXPECT_EQ(v.kv(i)->votesClosed, 1) << i;
        EXPECT_NE(v.kv(i)->outcomeText.find("HAS BEEN KICKED!"), std::string::npos) << i;
    }
    // A vote still on its way after the end neither kicks again nor ends another vote.
    v.RawVote(0, true);
    v.RawVote(1, true);
    // The counter stays at 1 because a vote call that finds no open vote is not counted and so
    // cannot reach a second decision.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(v.kv(i)->votesClosed, 1) << i;
    EXPECT_TRUE(v.InRoom(0) && v.InRoom(1) && v.InRoom(2));
}

TEST(KickVotation, MajorityOfNoEndsTheVoteWithoutAKick) {
    Vote v;
    ASSERT_TRUE(v.m.StartAll(MatchRoom("TDM", 600, 50)));
    ASSERT_TRUE(v.Propose(0, Target));
    // Two of the three voters say no, which settles the vote before client 3's time limit or a
    // third vote matters.
    v.m.net.With(1, [&] { v.kv(1)->Vote(false); });
    v.m.net.With(2, [&] { v.kv(2)->Vote(false); });
    ASSERT_TRUE(v.m.net.RunUntil([&] { return !v.kv(Target)->IsOpen; }, 3.0));
    // The extra second leaves time for a kick that came after the close, so that finding the
    // target still in the room means something.
    v.m.net.StepSeconds(1.0);
    EXPECT_TRUE(v.InRoom(Target));
    EXPECT_NE(v.kv(Target)->outcomeText.find("HAS NOT BEEN KICKED!"), std::string::npos);
}

TEST(KickVotation, TargetLeavingClosesTheVoteAndANewOneCanStart) {
    Vote v;
    ASSERT_TRUE(v.m.StartAll(MatchRoom("TDM", 600, 50)));
    ASSERT_TRUE(v.Propose(1, Target));
    v.m.net.With(Target, [] { (void)realtime::Network::LeaveRoom(); });
    // Looks at clients 0 to 2 alone, since client 3 has left the room and gets no more news of the
    // vote.
    ASSERT_TRUE(v.m.net.RunUntil([&] { return !v.kv(0)->IsOpen && !v.kv(1)->IsOpen && !v.kv(2)->IsOpen; }, 3.0));
    // Actor number 0 stands for no player: the closed vote must not hold on to the one who left.
    EXPECT_EQ(v.kv(0)->TargetPlayer.actorNumber(), 0);
    // The room has three players again: a new vote opens.
    v.m.net.With(0, [&] { v.kv(0)->RequestKick(v.Player(2)); });
    // Open() would not do here, because it also waits for client 3, which is out of the room.
    EXPECT_TRUE(v.m.net.RunUntil([&] { return v.kv(0)->IsOpen && v.kv(1)->IsOpen && v.kv(2)->IsOpen; }, 2.0));
}

TEST(KickVotation, RoomOfTwoRefusesTheVote) {
    Match m({.clients = 2});
    ASSERT_TRUE(m.StartAll(MatchRoom("TDM", 600, 50)));
    m.net.With(0, [&] {
        hv_KickVotation::Instance()->RequestKick(
                realtime::NetworkPlayer(m.net.roomClient(1).localPlayer().actorNumber));
    });
    // Nothing is expected to happen, so the test has to wait long enough for a wrongly sent
    // proposal to reach client 1.
    m.net.StepSeconds(0.5);
    EXPECT_FALSE(m.net.With(1, [] { return hv_KickVotation::Instance()->IsOpen; }));
}

TEST(KickVotation, UndecidedVoteEndsWithoutAKickAfterItsTimeOut) {
    Vote v;
    ASSERT_TRUE(v.m.StartAll(MatchRoom("TDM", 600, 50)));
    ASSERT_TRUE(v.Propose(1, Target));
    // One yes is short of the two that are needed and two voters stay silent, so the time-out
    // alone can end this vote.
    v.m.net.With(2, [&] { v.kv(2)->Vote(true); });
    // Stops one second before the limit, where the vote must still be open. The 2 s wait that
    // follows then spans the limit, so a vote that ends too early and one that ends too late both
    // fail.
    v.m.net.StepSeconds(hv_KickVotation::VoteTimeout - 1.0);
    EXPECT_TRUE(v.kv(0)->IsOpen);
    ASSERT_TRUE(v.m.net.RunUntil([&] { return !v.kv(0)->IsOpen && !v.kv(Target)->IsOpen; }, 2.0));
    EXPECT_TRUE(v.InRoom(Target));
    // The next vote can be proposed.
    ASSERT_TRUE(v.Propose(2, Target));
}

TEST(KickVotation, PanelShowsTheVoteAndClearsWhenItCloses) {
    Vote v;
    ASSERT_TRUE(v.m.StartAll(MatchRoom("TDM", 600, 50)));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(v.Shown(i, "KickQuestion"), "") << i;
    ASSERT_TRUE(v.Propose(1, Target));
    // Propose returns as soon as the vote is open on the clients; the short step gives the panels
    // frames in which to draw it.
    v.m.net.StepSeconds(0.1);
    const std::string target = v.m.net.With(Target, [] { return realtime::Network::localPlayer().NickName(); });
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.Shown(i, "KickQuestion"), "KICK '" + target + "'?");
        EXPECT_EQ(v.Shown(i, "KickYesCount"), "0");
        EXPECT_EQ(v.Shown(i, "KickNoCount"), "0");
        EXPECT_EQ(v.Shown(i, "KickTimeLeft"), "30");
        // The target has no say.
        EXPECT_EQ(v.Shown(i, "KickYesButton") != "", i != Target);
    }
    EXPECT_FALSE(v.Click(Target, "KickYesButton"));

    ASSERT_TRUE(v.Click(0, "KickNoButton"));
    v.m.net.StepSeconds(0.5);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(v.Shown(i, "KickNoCount"), "1") << i;
    EXPECT_EQ(v.Shown(0, "KickYesButton"), "");  // one vote each
    EXPECT_NE(v.Shown(0, "KickOwnVote").find("NO"), std::string::npos);

    // The second no of three voters decides the vote, so client 1 never has to vote.
    ASSERT_TRUE(v.Click(2, "KickNoButton"));
    ASSERT_TRUE(v.m.net.RunUntil([&] { return !v.kv(Target)->IsOpen; }, 3.0));
    v.m.net.StepSeconds(0.1);
    for (size_t i = 0; i < 4; ++i) {
        // The outcome stays readable after the close while the vote buttons are already gone.
        EXPECT_EQ(v.Shown(i, "KickOutcome"), target + " HAS NOT BEEN KICKED!") << i;
        EXPECT_EQ(v.Shown(i, "KickNoButton"), "") << i;
    }
    // The panel keeps the outcome for ClosePanelDelay and then hides; the half second on top
    // allows for the time the close takes to reach the clients.
    v.m.net.StepSeconds(hv_KickVotation::ClosePanelDelay + 0.5);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(v.Shown(i, "KickQuestion"), "") << i;
}
