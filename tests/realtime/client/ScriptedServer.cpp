/*
 * Lets a test play the server for a real RoomClient over an in-memory loopback network in
 * simulated time. ScriptedServer::Poll takes in what the client sent, answers logins and pings if
 * allowed, and stores each decoded message; every other reply is sent by the test through Send.
 * ScriptedRig joins one such server and one client to a common clock, and its Step moves the
 * clock, polls the server and then services the client. Connect and EnterRoom build on those steps
 * to bring the client to a known state.
 */
#include "ScriptedServer.h"

#include <algorithm>

namespace realtime::testing {

ScriptedServer::ScriptedServer(LoopbackConditions conditions) {
    network = LoopbackNetwork::Create(conditions).value();
    transport = std::make_unique<LoopbackServerTransport>(network);
    EXPECT_TRUE(transport->Start(Address).ok());
}

// Opens a further server on an existing network, so that one client can reach several servers by
// address.
ScriptedServer::ScriptedServer(std::shared_ptr<LoopbackNetwork> sharedNetwork, const char* address)
        : network(std::move(sharedNetwork)) {
    transport = std::make_unique<LoopbackServerTransport>(network);
    EXPECT_TRUE(transport->Start(address).ok());
}

void ScriptedServer::Poll(double nowSeconds) {
    now = nowSeconds;
    std::vector<ServerEvent> polled;
    transport->Poll(now, polled);
    for (ServerEvent& event : polled) {
        // The latest connection wins: after a client has reconnected, Send reaches it over the new
        // connection.
        if (event.kind == ServerEventKind::PeerConnected) peer = event.peer;
        if (event.kind == ServerEventKind::Received) {
            Result<AnyMessage> decoded = DecodeMessage(event.bytes);
            EXPECT_TRUE(decoded.ok()) << "the client sent a frame the codec refuses";
            if (decoded.ok()) {
                AnyMessage& message = decoded.value();
                if (std::holds_alternative<Connect>(message) && answerConnect) {
                    ConnectResult answer = connectAnswer;
                    // A server time of 0 counts as not set and is replaced by the time on the
                    // server's clock. With serverClockStart at 2 and now at 5, the answer says 3.
                    if (answer.serverTime == 0.0) answer.serverTime = now - serverClockStart;
                    if (answer.userId.empty() && answer.result == ErrorCode::Ok)
                        answer.userId = std::get<Connect>(message).nickName;
                    Send(answer);
                } else if (const Ping* ping = std::get_if<Ping>(&message); ping && answerPings) {
                    Send(Pong{ping->clientTime, now - serverClockStart});
                }
                // Moved only after the replies above, which still read from the message.
                received.push_back(std::move(message));
            }
        }
        events.push_back(std::move(event));
    }
}

void ScriptedServer::Send(const AnyMessage& message, uint8_t eventChannel) {
    Result<std::vector<uint8_t>> frame = EncodeMessage(message);
    ASSERT_TRUE(frame.ok()) << frame.error().ToString();
    const bool unreliable = LaneFor(message) == DeliveryLane::Unreliable;
    // Unreliable messages are spread over channels 1 to 3 by the event channel: 0 gives 1, 2 gives
    // 3, and 3 wraps round to 1. Everything reliable shares the control channel and so keeps its
    // order.
    const uint8_t channel = unreliable ? static_cast<uint8_t>(1 + eventChannel % 3) : ControlChannel;
    EXPECT_TRUE(transport
                        ->Send(peer, channel, unreliable ? DeliveryKind::UnreliableSequenced : DeliveryKind::Reliable,
                               frame.value())
                        .ok());
}

// Bypasses the codec, so a test can send bytes that EncodeMessage would never produce.
void ScriptedServer::SendRaw(const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(transport->Send(peer, ControlChannel, DeliveryKind::Reliable, bytes).ok());
}

size_t ScriptedServer::CountReceived(MessageType type) const {
    return static_cast<size_t>(
            std::count_if(received.begin(), received.end(), [&](const AnyMessage& m) { return TypeOf(m) == type; }));
}

ClientSettings ScriptedRig::DefaultSettings() {
    ClientSettings settings;
    settings.appVersion = "scripted-test";
    settings.nickName = "Ann";
    settings.userId = "ann-id";
    settings.regionCode = "eu";
    settings.serverAddress = ScriptedServer::Address;
    // Simulated seconds, so a test that waits for a timeout takes hardly any real time. The ping
    // interval is well below the server timeout, so answered pings arrive several times within it.
    settings.connectTimeoutSeconds = 3.0;
    settings.serverTimeoutSeconds = 3.0;
    settings.pingIntervalSeconds = 0.5;
    return settings;
}

ScriptedRig::ScriptedRig(LoopbackConditions conditions, ClientSettings settings) : server(conditions) {
    client = MakeRoomClient(std::move(settings), server.network);
    client->AddListener(&recorder);
    server.Poll(now);
    client->Service(now);  // the client learns the clock before it connects
}

void ScriptedRig::Step(double dt) {
    now += dt;
    // A frozen server stops reading and answering while the clock and the client go on, which to
    // the client looks like a server that hangs.
    if (!server.frozen) server.Poll(now);
    client->Service(now);
}

void ScriptedRig::RunFor(double seconds, double dt) {
    // Whole steps only, so the run can go past the end by less than one step: 0.12 s with a dt of
    // 0.05 takes three steps and ends at 0.15.
    const double end = now + seconds;
    while (now < end) Step(dt);
}

bool ScriptedRig::RunUntil(const std::function<bool()>& done, double maxSeconds, double dt) {
    const double end = now + maxSeconds;
    while (!done() && now < end) Step(dt);
    // Checked once more after the loop, so a condition that comes true in the very last step still
    // counts.
    return done();
}

bool ScriptedRig::Connect() {
    if (!client->ConnectUsingSettings()) return false;
    // The wait also ends when the client gives up, so that a refused login does not run to the
    // time limit. The state is therefore checked again to tell success from failure.
    return RunUntil([&] { return client->state() == ConnectionState::ConnectedToMaster || !client->isConnected(); }) &&
           client->state() == ConnectionState::ConnectedToMaster;
}

bool ScriptedRig::EnterRoom(int32_t actor, std::vector<PlayerInfo> others, Hashtable roomProperties) {
    if (!client->isConnected() && !Connect()) return false;
    if (!client->CreateRoom("scripted-room")) return false;
    if (!RunUntil([&] { return server.CountReceived(MessageType::CreateRoom) > 0; })) return false;
    RoomJoined joined;
    joined.roomName = "scripted-room";
    joined.actorNumber = actor;
    joined.masterActorNumber = actor;
    // The local player's properties are left empty, as from a server that did not take over the
    // table sent with the request.
    PlayerInfo self;
    self.actorNumber = actor;
    self.nickName = client->nickName();
    self.userId = client->userId();
    joined.players.push_back(self);
    for (PlayerInfo& other : others) joined.players.push_back(std::move(other));
    // Puts the local player in its place by actor number: actor 4 joining actor 2 is listed
    // second, although it was added first.
    std::sort(joined.players.begin(), joined.players.end(),
              [](const PlayerInfo& a, const PlayerInfo& b) { return a.actorNumber < b.actorNumber; });
    joined.roomProperties = std::move(roomProperties);
    joined.created = true;
    // Same clock as the login answer and the pongs, so the client gets consistent server times.
    joined.serverTime = now - server.serverClockStart;
    server.Send(joined);
    return RunUntil([&] { return client->inRoom(); });
}

}  // namespace realtime::testing
