// A RoomClient sent by its home lobby to another server's room, and its way back: a home server and a room
// server scripted on one loopback network.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "ScriptedServer.h"

namespace realtime {
namespace {

using testing::ScriptedRig;
using testing::ScriptedServer;

// The room server's address on the loopback network it shares with the home server; the redirect
// carries it and the client dials it.
constexpr const char* RoomServerAddress = "room-server";

/// The client in the home lobby, then in room "far" on the room server through a redirect of its join.
class RedirectReturn : public ::testing::Test {
protected:
    // Stops as soon as the room server has received the join and before it answers, so that each
    // test can choose to admit or to refuse. Each message is awaited before its reply is sent,
    // because the scripted servers do not answer lobby or room requests on their own.
    void SetUp() override {
        ASSERT_TRUE(rig.Connect());
        ASSERT_TRUE(client().JoinLobby("arena-lobby").ok());
        ASSERT_TRUE(RunUntil([&] { return home().CountReceived(MessageType::JoinLobby) == 1; }));
        home().Send(LobbyJoined{"arena-lobby"});
        ASSERT_TRUE(RunUntil([&] { return client().inLobby(); }));

        ASSERT_TRUE(client().JoinRoom("far").ok());
        ASSERT_TRUE(RunUntil([&] { return home().CountReceived(MessageType::JoinRoom) == 1; }));
        home().Send(RoomRedirect{MessageType::JoinRoom, RoomServerAddress, "far", "ticket"});
        ASSERT_TRUE(RunUntil([&] { return room.CountReceived(MessageType::JoinRoom) == 1; }));
    }

    /// The room server answers the join with a room holding the client alone.
    void AdmitThere() {
        // The client is the only player and therefore also the master, so nobody else's actions
        // can interfere with the leave.
        RoomJoined joined;
        joined.roomName = "far";
        joined.actorNumber = 1;
        joined.masterActorNumber = 1;
        PlayerInfo self;
        self.actorNumber = 1;
        self.nickName = client().nickName();
        self.userId = client().userId();
        joined.players.push_back(self);
        room.Send(joined);
        ASSERT_TRUE(RunUntil([&] { return client().inRoom(); }));
    }

    /// Leaves the room there; the room server confirms.
    void LeaveThere() {
        ASSERT_TRUE(client().LeaveRoom().ok());
        ASSERT_TRUE(RunUntil([&] { return room.CountReceived(MessageType::LeaveRoom) == 1; }));
        // Does not wait for the client to handle the confirmation, so the caller can watch the way
        // home from its start.
        room.Send(RoomLeft{});
    }

    // Stands in for the rig's own RunUntil, which polls the home server alone and would leave the
    // room server silent. Each pass moves simulated time on by 10 ms, so the default limit of 10 s
    // is about 1000 passes.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0) {
        const double end = rig.now + maxSeconds;
        while (!done() && rig.now < end) {
            rig.now += 0.01;
            // Skipping the poll makes home look dead to the client: nothing it sends there is read
            // or answered.
            if (homeAnswers) home().Poll(rig.now);
            room.Poll(rig.now);
            client().Service(rig.now);
        }
        return done();
    }

    RoomClient& client() { return *rig.client; }
    ScriptedServer& home() { return rig.server; }
    const testing::RecordingListener& saw() const { return rig.recorder; }

    ScriptedRig rig;
    // Declared after rig because it is built on the rig's network; members are initialised in the
    // order of declaration.
    ScriptedServer room{rig.server.network, RoomServerAddress};
    bool homeAnswers = true;
};

TEST_F(RedirectReturn, AfterLeavingTheClientIsBackInItsHomeLobbyAndCreatesThere) {
    AdmitThere();
    // Has to be set before the leave, since the next poll would otherwise answer the login and the
    // waiting state could not be observed.
    home().answerConnect = false;  // the test answers the second login itself
    LeaveThere();
    // The first Connect at home is from SetUp, so a count of 2 means the client has come back and
    // logged in again.
    ASSERT_TRUE(RunUntil([&] { return home().CountReceived(MessageType::Connect) == 2; })) << "no login at home";
    // The condition is never met, so this simply lets 0.2 s pass with the login unanswered. Its
    // false result is expected.
    RunUntil([] { return false; }, 0.2);
    EXPECT_EQ(client().state(), ConnectionState::Leaving) << "the leave waits until home took the session";
    EXPECT_EQ(saw().Count("LeftRoom"), 0u);

    ConnectResult accepted;
    accepted.userId = "ann-id";
    home().Send(accepted);
    // The client asks for its old lobby by itself; the test makes no second JoinLobby call.
    ASSERT_TRUE(RunUntil([&] { return home().CountReceived(MessageType::JoinLobby) == 2; }))
            << "the lobby it was in is not joined again at home";
    EXPECT_EQ(home().Received<JoinLobby>().back().lobbyName, "arena-lobby");
    EXPECT_EQ(room.CountReceived(MessageType::JoinLobby), 0u);
    home().Send(LobbyJoined{"arena-lobby"});
    ASSERT_TRUE(RunUntil([&] { return client().inLobby(); }));

    ASSERT_TRUE(client().CreateRoom("next").ok());
    ASSERT_TRUE(RunUntil([&] { return home().CountReceived(MessageType::CreateRoom) == 1; }));
    EXPECT_EQ(room.CountReceived(MessageType::CreateRoom), 0u);
    // The game saw one connection, one leave and the lobby again: nothing of the move.
    EXPECT_TRUE(saw().disconnects.empty());
    // std::count compares whole lines, so "ConnectedToMaster" is not taken for "Connected".
    EXPECT_EQ(std::count(saw().lines.begin(), saw().lines.end(), "Connected"), 1);
    EXPECT_EQ(saw().Count("ConnectedToMaster"), 1u);
    EXPECT_EQ(saw().Count("LeftRoom"), 1u);
}

TEST_F(RedirectReturn, ARefusalThereIsReportedAtHomeBackInTheLobby) {
    room.Send(OperationError{MessageType::JoinRoom, ErrorCode::RoomFull, "full", 0});
    // A refused join leaves the client on a server whose room it never entered, so it must go home
    // without a LeaveRoom call. The second lobby join shows that it did.
    ASSERT_TRUE(RunUntil([&] { return home().CountReceived(MessageType::JoinLobby) == 2; }));
    EXPECT_EQ(saw().Count("JoinRoomFailed RoomFull"), 1u);
    home().Send(LobbyJoined{"arena-lobby"});
    ASSERT_TRUE(RunUntil([&] { return client().inLobby(); }));
    EXPECT_TRUE(saw().disconnects.empty());
    ASSERT_TRUE(client().JoinRoom("other").ok());
    // Two at home, one from SetUp and this one, while the room server stays at one: the new join
    // went to the home server.
    ASSERT_TRUE(RunUntil([&] { return home().CountReceived(MessageType::JoinRoom) == 2; }));
    EXPECT_EQ(room.CountReceived(MessageType::JoinRoom), 1u);
}

// One way for the return to fail. With answers false, home is not polled at all and refusal plays
// no part; otherwise home answers the login with refusal.
struct HomeLost {
    const char* what;
    bool answers;
    ErrorCode refusal;
    ClientDisconnectCause cause;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const HomeLost& homeLost, std::ostream* out) { *out << homeLost.what; }

class RedirectReturnHomeLost : public RedirectReturn, public ::testing::WithParamInterface<HomeLost> {};

TEST_P(RedirectReturnHomeLost, TheGameLearnsItLeftThenThatTheSessionEndedWithTheCause) {
    AdmitThere();
    // Both settings come after the first login and before the leave, so they affect only the login
    // on the way back.
    homeAnswers = GetParam().answers;
    home().connectAnswer.result = GetParam().refusal;
    LeaveThere();
    ASSERT_TRUE(RunUntil([&] { return client().state() == ConnectionState::Disconnected; }));
    ASSERT_EQ(saw().disconnects.size(), 1u);
    EXPECT_EQ(saw().disconnects[0], GetParam().cause);
    EXPECT_EQ(client().disconnectCause(), GetParam().cause);
    // A missing line gives a negative index, which would pass the comparison below; this check
    // makes sure the leave was reported at all.
    ASSERT_GE(saw().IndexOf("LeftRoom"), 0);
    EXPECT_LT(saw().IndexOf("LeftRoom"), saw().IndexOf("Disconnected"));
}

// The last argument turns what into the suffix of the test name, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Causes, RedirectReturnHomeLost,
                         ::testing::Values(HomeLost{"gone", false, ErrorCode::Ok, ClientDisconnectCause::ConnectFailed},
                                           HomeLost{"full", true, ErrorCode::ServerFull,
                                                    ClientDisconnectCause::ServerFull}),
                         [](const ::testing::TestParamInfo<HomeLost>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace realtime
