#pragma once
// A room server stand-in the test scripts message by message, and one client wired to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "realtime/client/Client.h"
#include "realtime/protocol/Protocol.h"
#include "realtime/transport/LoopbackTransport.h"
#include "tests/support/net/ClientCluster.h"

namespace realtime::testing {

/// A loopback server transport plus the bare minimum of a room server: it answers Connect and Ping (both
/// can be turned off) and records everything else for the test to answer with Send.
class ScriptedServer {
public:
    static constexpr const char* Address = "scripted";

    explicit ScriptedServer(LoopbackConditions conditions = {});
    /// Another server on the same loopback network, listening at `address`.
    ScriptedServer(std::shared_ptr<LoopbackNetwork> sharedNetwork, const char* address);

    /// Receives and records; answers Connect and Ping when told to.
    void Poll(double now);
    /// Sends a message to the last connected peer, on the lane the room server would use.
    void Send(const AnyMessage& message, uint8_t eventChannel = 0);
    void SendRaw(const std::vector<uint8_t>& bytes);

    /// Messages of type T received so far, in order.
    template <class T>
    std::vector<T> Received() const {
        std::vector<T> out;
        for (const AnyMessage& message : received)
            if (const T* m = std::get_if<T>(&message)) out.push_back(*m);
        return out;
    }
    size_t CountReceived(MessageType type) const;

    std::shared_ptr<LoopbackNetwork> network;
    std::unique_ptr<LoopbackServerTransport> transport;
    PeerId peer = InvalidPeerId;
    std::vector<AnyMessage> received;
    std::vector<ServerEvent> events;

    bool answerConnect = true;
    ConnectResult connectAnswer{};  // what Connect is answered with (serverTime filled in when 0)
    bool answerPings = true;
    bool frozen = false;            // a hung server process: ScriptedRig no longer polls it
    double serverClockStart = 0.0;  // server time = now - serverClockStart
    double now = 0.0;
};

/// One RoomClient on a ScriptedServer, with a RecordingListener, stepped on a fake clock.
class ScriptedRig {
public:
    explicit ScriptedRig(LoopbackConditions conditions = {}, ClientSettings settings = DefaultSettings());

    static ClientSettings DefaultSettings();

    /// Advances the clock by dt, polls the server, then services the client.
    void Step(double dt = 0.01);
    void RunFor(double seconds, double dt = 0.01);
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0, double dt = 0.01);
    /// Connects and waits for ConnectedToMaster.
    bool Connect();
    /// Connects, then answers a CreateRoom with a room holding the local player (actor `actor`) and `others`.
    bool EnterRoom(int32_t actor = 1, std::vector<PlayerInfo> others = {}, Hashtable roomProperties = {});

    ScriptedServer server;
    std::unique_ptr<RoomClient> client;
    RecordingListener recorder;
    double now = 50.0;
};

/// Another player of the room, as the server lists it.
inline PlayerInfo Other(int32_t actor, const std::string& nick) {
    PlayerInfo info;
    info.actorNumber = actor;
    info.nickName = nick;
    return info;
}

}  // namespace realtime::testing
