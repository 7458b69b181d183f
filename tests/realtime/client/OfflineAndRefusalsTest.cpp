// Offline mode, refused local calls and listener changes during callbacks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedServer.h"
#include "realtime/server/ServerConfig.h"
#include "realtime/server/StaffPassword.h"

namespace realtime {
namespace {

using testing::RecordingListener;
using testing::ScriptedRig;

/// An offline client with no transport at all, stepped on a fake clock.
struct OfflineRig {
    // The client is given the recorder's address, so a rig must stay where it was built; moving it
    // would leave the client calling the old recorder.
    OfflineRig() {
        ClientSettings settings;
        settings.nickName = "Solo";
        client = std::make_unique<RoomClient>(settings, nullptr);
        client->AddListener(&recorder);
    }
    // The clock advances before it is passed on, so the first Service sees 7.02. Tests call this
    // whenever an answer or callback is due.
    void Step() { client->Service(now += 0.02); }
    std::unique_ptr<RoomClient> client;
    RecordingListener recorder;
    double now = 7.0;
};

// Walks one offline session from start to end. Calls return at once, while their callbacks and
// state changes mostly wait for the next Step, so most checks come in pairs around one.
TEST(OfflineMode, RoomHoldsTheLocalPlayerAsMasterAndLoopsBack) {
    OfflineRig rig;
    RoomClient& client = *rig.client;
    ASSERT_TRUE(client.SetOfflineMode(true).ok());
    EXPECT_TRUE(client.offlineMode());
    EXPECT_TRUE(client.isConnected());  // at once
    rig.Step();
    EXPECT_EQ(client.state(), ConnectionState::ConnectedToMaster);
    EXPECT_EQ(rig.recorder.lines, std::vector<std::string>{"ConnectedToMaster"});

    RoomOptions options;
    options.customProperties = Hashtable{{"rGm", "TDM"}};
    ASSERT_TRUE(client.CreateRoom("solo", options).ok());
    // CreateRoom only moves the client to Joining; the room exists for the game after the next
    // Service.
    EXPECT_EQ(client.state(), ConnectionState::Joining);
    rig.Step();
    ASSERT_TRUE(client.inRoom());
    EXPECT_EQ(rig.recorder.lines, (std::vector<std::string>{"ConnectedToMaster", "CreatedRoom", "JoinedRoom"}));
    // The view is kept on purpose: it shows later property writes without being fetched again, and
    // turns invalid once the room is left.
    const RoomView room = client.currentRoom();
    EXPECT_EQ(room.name(), "solo");
    EXPECT_EQ(room.playerCount(), 1);
    EXPECT_EQ(room.customProperties().GetAs<std::string>("rGm"), "TDM");
    EXPECT_EQ(client.localPlayer().actorNumber, 1);
    EXPECT_EQ(client.localPlayer().nickName, "Solo");
    EXPECT_TRUE(client.localPlayer().isMasterClient);
    EXPECT_TRUE(client.isMasterClient());

    rig.recorder.Clear();
    ASSERT_TRUE(client.SetRoomProperties(Hashtable{{"rTs", int32_t{3}}}).ok());
    // A plain write is visible before any Step, unlike a compare-and-set, which must wait for the
    // host's verdict.
    EXPECT_EQ(room.customProperties().GetAs<int32_t>("rTs"), 3);
    // A compare-and-set is sent; the offline host answers it as the server would (here: refused).
    ASSERT_TRUE(client.SetRoomProperties(Hashtable{{"rTs", int32_t{4}}}, Hashtable{{"rTs", int32_t{9}}}).ok());
    // Four events, three of which come back. The local player is actor 1, alone and master, so All
    // (101), MasterClient (103) and the explicit target 1 (104) reach it, while Others (102) has
    // nobody to go to.
    ASSERT_TRUE(client.RaiseEvent(101, Value(int32_t{1}), RaiseEventOptions::To(ReceiverGroup::All)).ok());
    ASSERT_TRUE(client.RaiseEvent(102, Value(int32_t{2}), RaiseEventOptions::To(ReceiverGroup::Others)).ok());
    ASSERT_TRUE(client.RaiseEvent(103, Value(int32_t{3}), RaiseEventOptions::To(ReceiverGroup::MasterClient)).ok());
    RaiseEventOptions targeted;
    targeted.targetActors = {1};
    ASSERT_TRUE(client.RaiseEvent(104, Value(), targeted).ok());
    EXPECT_TRUE(rig.recorder.lines.empty());  // delivered at the next Service, like online
    rig.Step();
    EXPECT_EQ(rig.recorder.EventCodes(), (std::vector<int>{101, 103, 104}));
    EXPECT_EQ(rig.recorder.events.at(0).senderActor, 1);
    // One callback for the accepted write of 3 and one failure for the compare-and-set, which
    // expected 9 but found 3. The value therefore stays 3.
    EXPECT_EQ(rig.recorder.Count("RoomProps"), 1u);
    EXPECT_EQ(rig.recorder.Count("WriteFailed"), 1u);
    EXPECT_EQ(room.customProperties().GetAs<int32_t>("rTs"), 3);

    ASSERT_TRUE(client.LeaveRoom().ok());
    rig.Step();
    // Leaving a room does not leave offline mode, so the client is back where it can create or
    // join again.
    EXPECT_EQ(client.state(), ConnectionState::ConnectedToMaster);
    EXPECT_FALSE(room.isValid());

    // The earlier room has been left and nobody else can offer one, yet a random join still has to
    // end in a room.
    ASSERT_TRUE(client.JoinRandomRoom().ok());
    rig.Step();
    EXPECT_TRUE(client.inRoom());
    EXPECT_GT(client.serverTime(), 0.0);

    // Switching the mode off ends the session as a requested disconnect, with the state following
    // at the next Step.
    ASSERT_TRUE(client.SetOfflineMode(false).ok());
    rig.Step();
    EXPECT_EQ(client.state(), ConnectionState::Disconnected);
    EXPECT_EQ(client.disconnectCause(), ClientDisconnectCause::ClientRequest);
    EXPECT_FALSE(client.offlineMode());
}

// Offline rooms are served by a real room server, so its rules hold offline as online: a player table over
// the server's size limit is refused (and taken back), a join gives a room of the player's own.
TEST(OfflineMode, TheRoomServersRulesHold) {
    OfflineRig rig;
    RoomClient& client = *rig.client;
    ASSERT_TRUE(client.SetOfflineMode(true).ok());
    // Set outside any room, so the table must be kept by the client and carried into the join that
    // follows.
    ASSERT_TRUE(client.SetLocalPlayerProperties(Hashtable{{"Team", "Team1"}}).ok());
    rig.Step();
    ASSERT_TRUE(client.JoinRoom("mine").ok());
    rig.Step();
    ASSERT_TRUE(client.inRoom());
    EXPECT_EQ(client.currentRoom().name(), "mine");
    // Joining a name that does not exist yet creates the room, which is why CreatedRoom is
    // reported for a JoinRoom call.
    EXPECT_EQ(rig.recorder.Count("CreatedRoom"), 1u);
    EXPECT_EQ(client.localPlayer().customProperties.GetAs<std::string>("Team"), "Team1");

    rig.recorder.Clear();
    // The value is four times the server's limit, but the call itself succeeds, because the size
    // is judged by the server. The returned request id is what links the later failure to this
    // write.
    const Result<uint32_t> oversize = client.SetLocalPlayerProperties(
            Hashtable{{"Bio", std::string(4 * ServerConfig{}.maxPlayerPropertiesBytes, 'x')}});
    ASSERT_TRUE(oversize.ok());
    EXPECT_TRUE(client.localPlayer().customProperties.Contains("Bio"));  // applied locally at once
    rig.Step();
    ASSERT_EQ(rig.recorder.writeFailures.size(), 1u);
    EXPECT_EQ(rig.recorder.writeFailures[0].requestId, *oversize);
    EXPECT_FALSE(client.localPlayer().customProperties.Contains("Bio"));  // taken back
    // Taking back the refused write must restore only what it changed; the earlier Team entry
    // stays.
    EXPECT_EQ(client.localPlayer().customProperties.GetAs<std::string>("Team"), "Team1");
}

// Records the answers to StaffLogin.
struct StaffLoginRecorder : ClientListener {
    // Answers are appended as they arrive, so a test can compare their order with the order of its
    // login calls.
    void OnStaffLoginResult(ErrorCode result, const std::string& role) override { answers.emplace_back(result, role); }
    std::vector<std::pair<ErrorCode, std::string>> answers;
};

TEST(OfflineMode, StaffLoginsUseTheAccountsHandedToTheOfflineServer) {
    ClientSettings settings;
    settings.nickName = "Warden";
    // The account holds a name, a role and the hashed password, whereas StaffLogin is given the
    // plain one.
    settings.offlineStaffAccounts = {{"Warden", "Moderator", HashStaffPassword("right")}};
    RoomClient client(settings, nullptr);
    StaffLoginRecorder recorder;
    client.AddListener(&recorder);
    double now = 7.0;
    // Each call services the client three times, 0.06 s in all, giving a request and its answer
    // more than one pass.
    const auto step = [&] {
        for (int i = 0; i < 3; ++i) client.Service(now += 0.02);
    };
    ASSERT_TRUE(client.SetOfflineMode(true).ok());
    step();
    // Both logins are sent before any step: the failed one must not block the next, and the
    // answers must keep the order of the calls. A failure carries an empty role.
    ASSERT_TRUE(client.StaffLogin("Warden", "wrong").ok());
    ASSERT_TRUE(client.StaffLogin("Warden", "right").ok());
    step();
    using Answer = std::pair<ErrorCode, std::string>;
    EXPECT_EQ(recorder.answers, (std::vector<Answer>{{ErrorCode::NotAuthenticated, ""}, {ErrorCode::Ok, "Moderator"}}));
    // The login happened outside any room, so the role has to be remembered and then appear among
    // the player's properties after the join.
    ASSERT_TRUE(client.CreateRoom("solo").ok());
    step();
    ASSERT_TRUE(client.inRoom());
    EXPECT_EQ(client.localPlayer().customProperties.GetAs<std::string>(StaffRoleKey), "Moderator");
    // Locals are destroyed in reverse order, so the recorder goes before the client and has to be
    // unregistered first.
    client.RemoveListener(&recorder);
}

// Online and offline use exclude each other: a live session blocks offline mode, and a client
// built without a transport cannot go online and stays in Initial.
TEST(OfflineMode, RefusedWhileOnlineAndConnectNeedsATransport) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.client->SetOfflineMode(true).code(), ErrorCode::InvalidOperation);
    EXPECT_FALSE(rig.client->offlineMode());

    OfflineRig offline;
    EXPECT_EQ(offline.client->ConnectUsingSettings().code(), ErrorCode::InvalidOperation);
    EXPECT_EQ(offline.client->state(), ConnectionState::Initial);
}

// Goes from unconnected to connected to joined, as the same call can be refused for a different
// reason in each state: CreateRoom gives NotConnected first and AlreadyInRoom later.
TEST(LocalRefusals, InvalidCallsReturnAnErrorAndChangeNothing) {
    ScriptedRig rig;
    RoomClient& client = *rig.client;
    // Not connected at all.
    EXPECT_EQ(client.RaiseEvent(1, Value()).code(), ErrorCode::NotInRoom);
    EXPECT_EQ(client.JoinLobby().code(), ErrorCode::NotConnected);
    EXPECT_EQ(client.CreateRoom("r").code(), ErrorCode::NotConnected);
    EXPECT_EQ(client.SetRoomProperties(Hashtable{{"a", true}}).code(), ErrorCode::NotInRoom);
    EXPECT_EQ(client.LeaveRoom().code(), ErrorCode::NotInRoom);
    EXPECT_EQ(client.LeaveLobby().code(), ErrorCode::NotInLobby);
    EXPECT_EQ(client.state(), ConnectionState::Initial);
    // Connected, outside rooms.
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(client.RaiseEvent(1, Value()).code(), ErrorCode::NotInRoom);
    EXPECT_EQ(client.SetMasterClient(1).code(), ErrorCode::NotInRoom);
    EXPECT_EQ(client.JoinRoom("").code(), ErrorCode::InvalidArgument);
    // In a room.
    ASSERT_TRUE(rig.EnterRoom());
    EXPECT_EQ(client.CreateRoom("other").code(), ErrorCode::AlreadyInRoom);
    EXPECT_EQ(client.JoinLobby().code(), ErrorCode::AlreadyInRoom);
    // Out of the wire's ranges: the codec refuses to encode it, in the same call.
    RaiseEventOptions options;
    options.channel = MaxEventChannel + 1;
    EXPECT_EQ(client.RaiseEvent(1, Value(), options).code(), ErrorCode::OutOfRange);
    // The options are reset before each case so that it breaks a single rule; a leftover field
    // could cause the refusal instead.
    options = {};
    options.targetActors = {2};
    options.caching = EventCaching::AddToRoomCache;
    // The room rules' code, the same the server answers with.
    EXPECT_EQ(client.RaiseEvent(1, Value(), options).code(), ErrorCode::InvalidOperation);
    options = {};
    // An event sent unreliably may not be cached, just as one aimed at chosen actors may not.
    options.reliable = false;
    options.caching = EventCaching::AddToRoomCacheGlobal;
    EXPECT_EQ(client.RaiseEvent(1, Value(), options).code(), ErrorCode::InvalidOperation);
    options = {};
    options.targetActors = {0};
    EXPECT_EQ(client.RaiseEvent(1, Value(), options).code(), ErrorCode::OutOfRange);
    // Too large to encode: refused at the sender, nothing goes out.
    const size_t eventsBefore = rig.server.CountReceived(MessageType::RaiseEvent);
    EXPECT_EQ(client.RaiseEvent(1, Value(Bytes(100 * 1024, 0))).code(), ErrorCode::TooManyElements);
    EXPECT_EQ(client.SetMasterClient(7).code(), ErrorCode::ActorNotFound);
    // Time for anything wrongly sent to arrive, without which the unchanged count would prove
    // nothing.
    rig.RunFor(0.2);
    EXPECT_EQ(rig.server.CountReceived(MessageType::RaiseEvent), eventsBefore);
    // Each refused call above counts once: 6 unconnected, 3 outside rooms and 8 in the room make
    // 17. Adding or removing a refusal here changes this number.
    EXPECT_EQ(client.stats().refusedSends, 17u);
    EXPECT_TRUE(client.inRoom());
}

TEST(LocalRefusals, TheStaffRoleIsNeverWrittenByTheClient) {
    ScriptedRig rig;
    RoomClient& client = *rig.client;
    const Hashtable forged{{std::string(StaffRoleKey), Value("Admin")}};
    EXPECT_EQ(client.StaffLogin("Warden", "right").code(), ErrorCode::NotConnected);
    ASSERT_TRUE(rig.Connect());
    // Outside rooms: never kept for the next join's player properties.
    EXPECT_EQ(client.SetLocalPlayerProperties(forged).code(), ErrorCode::NotAllowed);
    EXPECT_FALSE(client.localPlayer().customProperties.Contains(StaffRoleKey));
    ASSERT_TRUE(rig.EnterRoom());
    const size_t writesBefore = rig.server.CountReceived(MessageType::SetProperties);
    // Both ways to write a player's table are tried, the local shortcut and the call that names an
    // actor, since either could carry the role.
    EXPECT_EQ(client.SetLocalPlayerProperties(forged).code(), ErrorCode::NotAllowed);
    EXPECT_EQ(client.SetPlayerProperties(client.localPlayer().actorNumber, forged).code(), ErrorCode::NotAllowed);
    EXPECT_FALSE(client.localPlayer().customProperties.Contains(StaffRoleKey));
    rig.RunFor(0.2);
    EXPECT_EQ(rig.server.CountReceived(MessageType::SetProperties), writesBefore) << "nothing went out";
    EXPECT_TRUE(client.SetRoomProperties(forged).ok()) << "the room's table is not a player's";
}

TEST(Listeners, RemovedDuringACallbackAreNotCalledAgain) {
    ScriptedRig rig;
    RecordingListener second;
    RecordingListener late;
    rig.client->AddListener(&second);
    // The rig's recorder is called before the second listener, so the removal happens while
    // "Connected" is still being handed out and second must miss even that call. The late
    // listener, added in the same callback, first hears the following one.
    rig.recorder.onLine = [&](const std::string& line) {
        if (line == "Connected") {
            rig.client->RemoveListener(&second);
            rig.client->AddListener(&late);
        }
    };
    ASSERT_TRUE(rig.Connect());
    EXPECT_TRUE(second.lines.empty());
    EXPECT_EQ(late.lines, std::vector<std::string>{"ConnectedToMaster"});
}

}  // namespace
}  // namespace realtime
