#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"

namespace realtime {

/// Everything a RoomClient is set up with. Defaults suit the game; Validate() before use (ConnectUsingSettings
/// refuses settings that do not validate).
struct ClientSettings {
    /// Clients of different application versions never meet (own lobbies, rooms, friends).
    std::string appVersion = "1.0";
    /// Shown to everyone in a room; unique within a room (the server refuses a join with a taken nick name).
    std::string nickName = "Player";
    /// The identity friends look-ups use. Empty: none is generated; the server registers the nick name as the
    /// user id and the client reports the registered one through RoomClient::userId().
    std::string userId;
    /// Region code ("eu", "us", ...). Sent with Connect; also picks the address from regionAddresses.
    std::string regionCode = "eu";
    /// "host:port" of the room server (UDP), or the name of a loopback server. Used when regionAddresses has
    /// no entry for regionCode.
    std::string serverAddress = "127.0.0.1:7350";
    /// Region code -> server address; a region found here wins over serverAddress.
    std::map<std::string, std::string> regionAddresses;
    /// Join the default lobby on its own once connected, and again after leaving a room.
    bool autoJoinLobby = false;

    /// The transport connect plus the Connect handshake must finish within this, seconds.
    double connectTimeoutSeconds = 10.0;
    /// Nothing received from the server for this long ends the session with Timeout, seconds.
    double serverTimeoutSeconds = 10.0;
    /// A keep-alive Ping goes out this often; its Pong feeds the round trip and server time, seconds.
    double pingIntervalSeconds = 1.0;
    /// A requested Disconnect gives the transport this long to say goodbye before dropping at once, seconds.
    double disconnectTimeoutSeconds = 1.0;
    /// Codec limits for frames both ways; must match the server's.
    CodecLimits codecLimits;
    /// Transport channels (0 reliable, 1.. unreliable); must match the server's.
    size_t channelCount = 4;

    /// Each problem as "field = value: rule"; empty when the settings are usable.
    std::vector<std::string> Validate() const;
    /// The address ConnectUsingSettings dials: regionAddresses[regionCode] when present, else serverAddress.
    std::string ResolvedAddress() const;
};

} // namespace realtime
