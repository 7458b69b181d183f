// Connecting, refusals, time-outs, bad frames and disconnecting, against a scripted server.
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedServer.h"

namespace realtime {
namespace {

using testing::ScriptedRig;
using testing::ScriptedServer;

// Runs a RoomClient against a server whose replies each test scripts, and checks how sessions
// begin, fail and end. A test sets the server's fields first, then lets time pass with Step,
// RunFor or RunUntil, and then compares the client's state and disconnect cause, the callback
// lines kept by the recorder, and the messages or counters on either side. The order matters,
// because a reply scripted after the handshake has run would no longer affect it. Several tests
// also reconnect on the same client, so an ended session must leave it reusable.
TEST(RoomClientConnection, HandshakeWalksTheStatesAndSendsTheSettings) {
    ScriptedRig rig;
    RoomClient& client = *rig.client;
    EXPECT_EQ(client.state(), ConnectionState::Initial);
    EXPECT_FALSE(client.isConnected());
    ASSERT_TRUE(client.ConnectUsingSettings().ok());
    EXPECT_EQ(client.state(), ConnectionState::Connecting);
    // isConnected() is already true while the handshake is running; code that wants to send
    // requests has to wait for isConnectedAndReady().
    EXPECT_TRUE(client.isConnected());
    EXPECT_FALSE(client.isConnectedAndReady());
    EXPECT_EQ(client.ConnectUsingSettings().code(), ErrorCode::InvalidOperation);

    ASSERT_TRUE(rig.RunUntil([&] { return client.state() == ConnectionState::ConnectedToMaster; }));
    EXPECT_TRUE(client.isConnectedAndReady());
    EXPECT_FALSE(client.inLobby());
    EXPECT_EQ(rig.recorder.lines, (std::vector<std::string>{"Connected", "ConnectedToMaster"}));
    const std::vector<Connect> connects = rig.server.Received<Connect>();
    // ConnectUsingSettings was called twice, yet one Connect arrived: the call refused with
    // InvalidOperation sent nothing.
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].appVersion, "scripted-test");
    EXPECT_EQ(connects[0].nickName, "Ann");
    EXPECT_EQ(connects[0].userId, "ann-id");
    EXPECT_EQ(connects[0].regionCode, "eu");
    EXPECT_EQ(connects[0].protocolVersion, ProtocolVersion);
}

TEST(RoomClientConnection, EmptyUserIdReportsTheOneTheServerRegistered) {
    ClientSettings settings = ScriptedRig::DefaultSettings();
    settings.userId.clear();
    ScriptedRig rig({}, settings);
    rig.server.connectAnswer.userId = "registered";
    rig.server.connectAnswer.regionCode = "eu";
    // Before the handshake the accessor returns the configured value, here empty; afterwards it
    // returns the id from the server's answer.
    EXPECT_EQ(rig.client->userId(), "");
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.server.Received<Connect>().at(0).userId, "");
    EXPECT_EQ(rig.client->userId(), "registered");
    EXPECT_EQ(rig.client->currentRegion(), "eu");
}

// NotAllowed is the one code here whose cause has another name, Refused. Each case gets a new rig,
// so the recorder must hold exactly one disconnect.
TEST(RoomClientConnection, RefusedSessionEndsWithItsCause) {
    struct Case {
        ErrorCode refusal;
        ClientDisconnectCause cause;
    };
    const Case cases[] = {
            {ErrorCode::ProtocolVersionMismatch, ClientDisconnectCause::ProtocolVersionMismatch},
            {ErrorCode::NotAllowed, ClientDisconnectCause::Refused},  // application version not served
            {ErrorCode::ServerFull, ClientDisconnectCause::ServerFull},
            {ErrorCode::UserIdTaken, ClientDisconnectCause::UserIdTaken},
    };
    for (const Case& c : cases) {
        ScriptedRig rig;
        rig.server.connectAnswer.result = c.refusal;
        rig.server.connectAnswer.message = "no";
        ASSERT_TRUE(rig.client->ConnectUsingSettings().ok());
        // The error code is streamed into the message because a bare failure inside the loop would
        // not tell which case broke.
        ASSERT_TRUE(rig.RunUntil([&] { return rig.client->state() == ConnectionState::Disconnected; }))
                << ToString(c.refusal);
        EXPECT_EQ(rig.client->disconnectCause(), c.cause) << ToString(c.refusal);
        EXPECT_EQ(rig.recorder.disconnects, std::vector<ClientDisconnectCause>{c.cause});
        EXPECT_EQ(rig.recorder.Count("ConnectedToMaster"), 0u);
        // A refused client may try again.
        rig.server.connectAnswer.result = ErrorCode::Ok;
        ASSERT_TRUE(rig.Connect()) << ToString(c.refusal);
    }
}

// No "Connected" line is expected, since the transport never opened. The silent handshake below
// ends with the same cause but does report "Connected", so the callbacks tell the two failures
// apart.
TEST(RoomClientConnection, NobodyListeningEndsWithConnectFailed) {
    ClientSettings settings = ScriptedRig::DefaultSettings();
    settings.serverAddress = "nobody-here";
    ScriptedRig rig({}, settings);
    ASSERT_TRUE(rig.client->ConnectUsingSettings().ok());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.client->state() == ConnectionState::Disconnected; }));
    EXPECT_EQ(rig.client->disconnectCause(), ClientDisconnectCause::ConnectFailed);
    EXPECT_EQ(rig.recorder.lines, std::vector<std::string>{"Disconnected ConnectFailed"});
}

TEST(RoomClientConnection, SilentHandshakeTimesOutAsConnectFailed) {
    ScriptedRig rig;
    // The transport still connects; just the answer to Connect is withheld, so the client has to
    // give up by itself.
    rig.server.answerConnect = false;
    ASSERT_TRUE(rig.client->ConnectUsingSettings().ok());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.client->state() == ConnectionState::Disconnected; }));
    EXPECT_EQ(rig.client->disconnectCause(), ClientDisconnectCause::ConnectFailed);
    EXPECT_EQ(rig.recorder.lines, (std::vector<std::string>{"Connected", "Disconnected ConnectFailed"}));
}

// The time-out counts from the last sign of life on the transport, not from the last Pong. The
// test first stops the Pongs alone, then all traffic.
TEST(RoomClientConnection, SilentServerTimesOutTheSession) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.RunFor(2.0);
    // Two seconds at one Ping per 0.5 s make about four, so asking for more than two leaves slack
    // for timing.
    EXPECT_GT(rig.server.CountReceived(MessageType::Ping), 2u);  // keep-alives every 0.5 s
    EXPECT_GT(rig.client->stats().pongsReceived, 2u);
    // Pongs stop but the transport still hears the server: a live server is not timed out for a lost Pong.
    rig.server.answerPings = false;
    // One second past the time-out: a client that counted Pongs alone would have disconnected by
    // now.
    rig.RunFor(rig.client->settings().serverTimeoutSeconds + 1.0);
    EXPECT_TRUE(rig.client->isConnectedAndReady());
    // Nothing at all comes any more, as from a hung server.
    rig.server.frozen = true;
    ASSERT_TRUE(rig.RunUntil([&] { return rig.client->state() == ConnectionState::Disconnected; }));
    EXPECT_EQ(rig.client->disconnectCause(), ClientDisconnectCause::Timeout);
    EXPECT_EQ(rig.recorder.disconnects, std::vector<ClientDisconnectCause>{ClientDisconnectCause::Timeout});
}

TEST(RoomClientConnection, ServerNoticeNamesTheCause) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.server.Send(DisconnectNotice{DisconnectCause::RateLimited, "slow down"});
    // This step lets the notice reach the client before the link closes; without a notice the same
    // close is reported as Kicked, as the next test shows.
    rig.Step();
    rig.server.transport->Disconnect(rig.server.peer);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.client->state() == ConnectionState::Disconnected; }));
    EXPECT_EQ(rig.client->disconnectCause(), ClientDisconnectCause::RateLimited);
}

TEST(RoomClientConnection, ServerClosingWithoutNoticeIsKicked) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.server.transport->Disconnect(rig.server.peer);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.client->state() == ConnectionState::Disconnected; }));
    EXPECT_EQ(rig.client->disconnectCause(), ClientDisconnectCause::Kicked);
}

// Frames that fail to decode and messages that decode but are not meant for this client go to
// separate counters, two of each here. Neither kind ends the session.
TEST(RoomClientConnection, UndecodableAndMisdirectedFramesAreCountedAndDropped) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.server.SendRaw({0xc1});                                 // not msgpack
    rig.server.SendRaw({0x92, 0xcc, 0xfa, 0x01});               // unknown message type 250
    rig.server.SendRaw(EncodeMessage(JoinLobby{"x"}).value());  // a client-to-server message
    rig.server.SendRaw(EncodeMessage(ChatError{}).value());     // the chat service's
    // A valid message sent last serves as a marker: once the client is in the lobby, the four
    // frames before it have been handled and the counters can be read.
    rig.server.Send(LobbyJoined{""});
    ASSERT_TRUE(rig.RunUntil([&] { return rig.client->inLobby(); }));
    EXPECT_EQ(rig.client->stats().undecodableFrames, 2u);
    EXPECT_EQ(rig.client->stats().unexpectedMessages, 2u);
    EXPECT_EQ(rig.recorder.Count("JoinedLobby"), 1u);
}

TEST(RoomClientConnection, DisconnectEndsWithClientRequestAndDropsHeldMessages) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.Connect());
    // Pausing keeps LobbyJoined in the held queue, so there is something to drop when Disconnect
    // is called.
    rig.client->SetMessageQueueRunning(false);
    rig.server.Send(LobbyJoined{""});
    ASSERT_TRUE(rig.RunUntil([&] { return rig.client->heldMessageCount() > 0; }));
    rig.client->Disconnect();
    // Disconnect only starts the closing; Disconnected is reached later, while the rig runs.
    EXPECT_EQ(rig.client->state(), ConnectionState::Disconnecting);
    EXPECT_EQ(rig.client->heldMessageCount(), 0u);  // what was held belonged to the session given up
    // With the queue running again, a message that had wrongly survived would now show up as a
    // JoinedLobby callback, which the count of zero below rules out.
    rig.client->SetMessageQueueRunning(true);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.client->state() == ConnectionState::Disconnected; }));
    EXPECT_EQ(rig.client->disconnectCause(), ClientDisconnectCause::ClientRequest);
    EXPECT_EQ(rig.recorder.Count("JoinedLobby"), 0u);
    EXPECT_EQ(rig.recorder.disconnects, std::vector<ClientDisconnectCause>{ClientDisconnectCause::ClientRequest});
    EXPECT_EQ(rig.client->stats().droppedHeldMessages, 1u);
    // Wait until the server side has also let go of the old peer, so that the new connection does
    // not overlap with it.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.server.transport->peerCount() == 0; }));
    // And it can connect again.
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.client->disconnectCause(), ClientDisconnectCause::ClientRequest);  // the last end's cause
}

TEST(RoomClientConnection, ServerTimeConvergesUnderLatencyAndJitter) {
    LoopbackConditions conditions;
    conditions.seed = 11;
    conditions.latencySeconds = 0.05;
    conditions.jitterSeconds = 0.02;
    ScriptedRig rig(conditions);
    rig.server.serverClockStart = 30.0;  // the server started 20 s before the client's clock reads 50
    ASSERT_TRUE(rig.Connect());
    // Six seconds leave time for about twelve Pings at 0.5 s each, enough samples for the clock
    // estimate to settle within 20 ms despite the jitter.
    rig.RunFor(6.0);
    // The server's true time now is now - 30.
    EXPECT_NEAR(rig.client->serverTime(), rig.now - 30.0, 0.02);
    EXPECT_NEAR(rig.client->ServerTimeAt(rig.now + 1.0), rig.now + 1.0 - 30.0, 0.02);
    // Two trips of 50 ms make 100 ms. The bounds allow 5 ms below that, and 60 ms above it for
    // jitter and stepping.
    EXPECT_GE(rig.client->ping(), 95);
    EXPECT_LE(rig.client->ping(), 160);
}

}  // namespace
}  // namespace realtime
