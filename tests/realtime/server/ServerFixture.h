#pragma once
// A room server on a loopback network with raw protocol clients, stepped together on one clock.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "realtime/server/Server.h"
#include "realtime/transport/LoopbackTransport.h"
#include "tests/support/net/HostileMessages.h"
#include "tests/support/net/RawProtocolClient.h"

namespace hvtest {

inline constexpr const char* TestAppVersion = "1.0";
inline constexpr const char* TestServerName = "rooms";

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override { Boot(TestConfig()); }

    /// Defaults with logging off.
    static realtime::ServerConfig TestConfig();
    /// (Re)creates the network, the transport and a started server. The transports accept frames four times
    /// the server's limit, so that the server's own size check is what refuses oversize frames.
    void Boot(realtime::ServerConfig config);

    /// A client whose transport is connected (no Connect sent).
    RawProtocolClient& NewClient();
    /// A client that sent Connect and got ConnectResult Ok; its inbox is cleared.
    RawProtocolClient& Login(const std::string& nick, const std::string& appVersion = TestAppVersion,
                             const std::string& userId = {});
    /// Sends CreateRoom and steps; the RoomJoined it got, or null. The inbox is not cleared.
    const realtime::RoomJoined* Create(RawProtocolClient& client, const std::string& name,
                                       const realtime::RoomOptions& options = {});
    /// Sends JoinRoom and steps; the RoomJoined it got, or null.
    const realtime::RoomJoined* Join(RawProtocolClient& client, const std::string& name,
                                     const std::string& password = {});
    /// The last OperationError a client got, or null.
    static const realtime::OperationError* LastError(const RawProtocolClient& client) {
        return client.Last<realtime::OperationError>();
    }

    /// Rounds of 10 ms: the server polls, then every client.
    void Step(int rounds = 3);
    /// Steps until `seconds` have passed.
    void Advance(double seconds);
    void ClearAll();

    const realtime::Room* RoomNamed(const std::string& name, const std::string& appVersion = TestAppVersion) const {
        return server->FindRoom(appVersion, name);
    }

    double now = 0.0;
    realtime::ServerConfig config;
    std::shared_ptr<realtime::LoopbackNetwork> network;
    std::unique_ptr<realtime::LoopbackServerTransport> transport;
    std::unique_ptr<realtime::RoomServer> server;
    std::vector<std::unique_ptr<RawProtocolClient>> clients;
};

}  // namespace hvtest
