/*
 * Exercises RedirectFollower without a network, with the tests in the role of the client that acts
 * on what it hands out. Following a redirect goes from Begin to TakeAddressToDial to
 * MessagesOnArrival, and ends with SettleAnswer or Failure. The way back goes from ReturnHome to
 * TakeHomeToDial to ArrivedHome and leads to the address given to StartAtHome. Both paths share
 * one state, so the tests check the flags between the steps as well as the results.
 */
#include "realtime/client/RedirectFollower.h"

#include <gtest/gtest.h>

namespace realtime {
namespace {

RoomRedirect RedirectOf(MessageType operation, std::string address, std::string room) {
    // Built before room is moved into the result below. For "arena" this gives "ticket-arena", so
    // a test can tell which redirect a ticket came from.
    std::string ticket = "ticket-" + room;
    return RoomRedirect{operation, std::move(address), std::move(room), std::move(ticket)};
}

TEST(RedirectFollower, SendsTheTicketThenTheRequestForTheRedirectsRoom) {
    const Hashtable props{{"Team", Value("Blue")}};
    struct Case {
        const char* what;
        AnyMessage request;
        MessageType sentThere;
    };
    // The create request has no name, so the name "arena" checked below can only have come from
    // the redirect. For the random join the first server has already picked the room, which is why
    // the second one is asked for that room by name.
    const std::vector<Case> cases{
            {"create", CreateRoom{"", {}, props}, MessageType::CreateRoom},
            {"join", JoinRoom{"arena", "pw", false, props}, MessageType::JoinRoom},
            {"join or create", JoinOrCreateRoom{"arena", {}, props}, MessageType::JoinOrCreateRoom},
            {"random join becomes a join of the room chosen", JoinRandomRoom{{}, 0, MatchmakingMode::FillRoom, props},
             MessageType::JoinRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RedirectFollower follower;
        ASSERT_TRUE(follower.Begin(RedirectOf(TypeOf(c.request), "10.0.0.2:7350", "arena"), c.request));
        EXPECT_EQ(follower.TakeAddressToDial(), "10.0.0.2:7350");
        // Taking the address uses it up. A caller that asks on every update therefore dials once
        // and not again on each call.
        EXPECT_FALSE(follower.TakeAddressToDial()) << "dialled once";
        const std::vector<AnyMessage> sent = follower.MessagesOnArrival();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(std::get<RedeemTicket>(sent[0]).ticket, "ticket-arena");
        EXPECT_EQ(TypeOf(sent[1]), c.sentThere);
        std::visit(
                [&](const auto& m) {
                    using T = std::decay_t<decltype(m)>;
                    // The lambda is compiled for every message type in the variant, and not all of
                    // them have these two fields. The constexpr condition keeps the checks out of
                    // the other instantiations.
                    if constexpr (std::is_same_v<T, CreateRoom> || std::is_same_v<T, JoinRoom> ||
                                  std::is_same_v<T, JoinOrCreateRoom>) {
                        EXPECT_EQ(m.roomName, "arena");
                        EXPECT_EQ(m.playerProperties, props);
                    }
                },
                sent[1]);
    }
}

TEST(RedirectFollower, GivesARefusalThereTheOperationTheGameAskedFor) {
    RedirectFollower follower;
    const AnyMessage random = JoinRandomRoom{};
    ASSERT_TRUE(follower.Begin(RedirectOf(MessageType::JoinRandomRoom, "a:1", "arena"), random));
    // While a redirect is being followed, errors about other operations may still come in. They
    // must neither end it nor be altered.
    AnyMessage unrelated = OperationError{MessageType::SetProperties, ErrorCode::NotAllowed, "", 0};
    EXPECT_FALSE(follower.SettleAnswer(unrelated));
    EXPECT_TRUE(follower.isActive());
    // The second server names JoinRoom, since that is what it was sent. SettleAnswer changes the
    // message in place to JoinRandomRoom, so the game gets a failure for the call it made.
    AnyMessage refused = OperationError{MessageType::JoinRoom, ErrorCode::RoomFull, "full", 0};
    EXPECT_TRUE(follower.SettleAnswer(refused));
    EXPECT_EQ(std::get<OperationError>(refused).operation, MessageType::JoinRandomRoom);
    EXPECT_FALSE(follower.isActive());
}

TEST(RedirectFollower, FollowsARedirectPassedOnAFewTimesOnly) {
    RedirectFollower follower;
    const AnyMessage request = JoinOrCreateRoom{"arena", {}, {}};
    ASSERT_TRUE(follower.Begin(RedirectOf(MessageType::JoinOrCreateRoom, "a:1", "arena"), request));
    // The mismatch is refused without ending the redirect in progress and without using up a hop,
    // as the loop below relies on.
    EXPECT_FALSE(follower.Begin(RedirectOf(MessageType::CreateRoom, "b:1", "arena"), request))
            << "not a redirect of the request sent there";
    // The first Begin counts as a hop, so the loop starts at 1. If MaxHops were 3, it would add
    // two more, and the next redirect after it would be the one too many.
    for (int hop = 1; hop < RedirectFollower::MaxHops; ++hop)
        ASSERT_TRUE(follower.Begin(RedirectOf(MessageType::JoinOrCreateRoom, "b:1", "arena"), request)) << hop;
    EXPECT_FALSE(follower.Begin(RedirectOf(MessageType::JoinOrCreateRoom, "c:1", "arena"), request));
    // Giving up yields an error under the operation the game asked for and resets the follower.
    AnyMessage failure = follower.Failure(ErrorCode::ConnectFailed, "gone");
    EXPECT_EQ(std::get<OperationError>(failure).operation, MessageType::JoinOrCreateRoom);
    EXPECT_FALSE(follower.isActive());
}

TEST(RedirectFollower, IgnoresARedirectOfAnotherRequest) {
    RedirectFollower follower;
    EXPECT_FALSE(follower.Begin(RedirectOf(MessageType::CreateRoom, "a:1", "x"), JoinRoom{"x", "", false, {}}));
    EXPECT_FALSE(follower.isActive());
}

TEST(RedirectFollower, LeadsBackToTheServerTheSessionStartedOnOnceOnly) {
    RedirectFollower follower;
    follower.StartAtHome("lobby:1");
    EXPECT_FALSE(follower.ReturnHome()) << "at home already";

    const AnyMessage request = JoinRoom{"arena", "", false, {}};
    ASSERT_TRUE(follower.Begin(RedirectOf(MessageType::JoinRoom, "room-a:1", "arena"), request));
    // Being away depends on the address having been taken, not on the redirect having been
    // accepted: until then the client is still connected to its home.
    EXPECT_FALSE(follower.isAway()) << "not dialled yet";
    ASSERT_TRUE(follower.TakeAddressToDial());
    // Passed on by the first room server: the way back still leads to the lobby.
    ASSERT_TRUE(follower.Begin(RedirectOf(MessageType::JoinRoom, "room-b:1", "arena"), request));
    ASSERT_EQ(follower.TakeAddressToDial(), "room-b:1");
    AnyMessage joined = RoomJoined{};
    ASSERT_TRUE(follower.SettleAnswer(joined));
    EXPECT_TRUE(follower.isAway()) << "the join settled, the client is still there";

    ASSERT_TRUE(follower.ReturnHome());
    EXPECT_TRUE(follower.isReturningHome());
    // A second request while the first is under way is refused, so the client does not start the
    // trip twice.
    EXPECT_FALSE(follower.ReturnHome()) << "on the way already";
    EXPECT_EQ(follower.TakeHomeToDial(), "lobby:1");
    EXPECT_FALSE(follower.TakeHomeToDial()) << "dialled once";
    // Arrival clears both flags, after which there is again nowhere to return to.
    follower.ArrivedHome();
    EXPECT_FALSE(follower.isReturningHome());
    EXPECT_FALSE(follower.isAway());
    EXPECT_FALSE(follower.ReturnHome());
}

TEST(RedirectFollower, ANewSessionForgetsTheWayBack) {
    RedirectFollower follower;
    follower.StartAtHome("lobby:1");
    ASSERT_TRUE(follower.Begin(RedirectOf(MessageType::CreateRoom, "room-a:1", "x"), CreateRoom{"x", {}, {}}));
    ASSERT_TRUE(follower.TakeAddressToDial());
    // Starting a session drops the unfinished redirect along with the old way back. Otherwise a
    // later return could lead to lobby:1, which the new session never used.
    follower.StartAtHome("lobby:2");
    EXPECT_FALSE(follower.isActive());
    EXPECT_FALSE(follower.isAway());
    EXPECT_FALSE(follower.ReturnHome());
}

}  // namespace
}  // namespace realtime
