/*
 * Runs a room server and its raw clients in one thread on a simulated clock that moves only in
 * Step. Boot builds the network, transport and server, and NewClient and Login add clients to that
 * network. Create and Join send a request, step, then read the answer from the client's inbox, so
 * nothing arrives without stepping.
 */
#include "ServerFixture.h"

#include <algorithm>

namespace hvtest {

using namespace realtime;

ServerConfig ServerFixture::TestConfig() {
    ServerConfig c;
    c.peer.logLevel = "off";
    return c;
}

void ServerFixture::Boot(ServerConfig c) {
    // Users go before what they use: the server holds the transport by reference. References from
    // NewClient or Login end here too.
    clients.clear();
    server.reset();
    transport.reset();
    config = std::move(c);
    network = LoopbackNetwork::Create().value();
    TransportConfig tc = config.transportConfig();
    tc.maxFrameBytes = config.peer.maxFrameBytes * 4;
    transport = std::make_unique<LoopbackServerTransport>(network, tc);
    server = std::make_unique<RoomServer>(config, *transport);
    now = 0.0;
    auto started = server->Start(now, TestServerName);
    ASSERT_TRUE(started.ok()) << started.error().ToString();
}

RawProtocolClient& ServerFixture::NewClient() {
    TransportConfig tc = config.transportConfig();
    // Matches the factor in Boot, so oversize frames can leave the client.
    tc.maxFrameBytes = config.peer.maxFrameBytes * 4;
    // Held by pointer, so earlier references survive when the vector grows.
    clients.push_back(std::make_unique<RawProtocolClient>(network, tc));
    RawProtocolClient& client = *clients.back();
    EXPECT_TRUE(client.Connect(TestServerName).ok());
    for (int i = 0; i < 10 && !client.isConnected(); ++i) Step(1);
    EXPECT_TRUE(client.isConnected());
    return client;
}

RawProtocolClient& ServerFixture::Login(const std::string& nick, const std::string& appVersion,
                                        const std::string& userId) {
    RawProtocolClient& client = NewClient();
    Connect connect;
    connect.appVersion = appVersion;
    connect.nickName = nick;
    connect.userId = userId;
    connect.regionCode = "eu";
    client.Send(connect);
    Step();
    const ConnectResult* result = client.Last<ConnectResult>();
    EXPECT_TRUE(result && result->result == ErrorCode::Ok) << nick << " could not log in";
    // Later Last and Count calls then see only what follows the login.
    client.Clear();
    return client;
}

const RoomJoined* ServerFixture::Create(RawProtocolClient& client, const std::string& name,
                                        const RoomOptions& options) {
    client.Send(CreateRoom{name, options, {}});
    Step();
    return client.Last<RoomJoined>();
}

const RoomJoined* ServerFixture::Join(RawProtocolClient& client, const std::string& name, const std::string& password) {
    client.Send(JoinRoom{name, password, false, {}});
    Step();
    return client.Last<RoomJoined>();
}

void ServerFixture::Step(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        // Time moves first, and the server polls before the clients so its answers can arrive in
        // the same round.
        now += 0.01;
        server->Poll(now);
        for (auto& client : clients) client->Poll(now);
    }
}

void ServerFixture::Advance(double seconds) {
    // The end is fixed up front; 61 seconds take about 6100 rounds.
    const double until = now + seconds;
    while (now < until) Step(1);
}

void ServerFixture::ClearAll() {
    for (auto& client : clients) client->Clear();
}

}  // namespace hvtest
