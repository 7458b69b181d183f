#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/server/RegionTable.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {

/// A token bucket per peer: a sustained rate and a burst the bucket holds.
struct RateLimitConfig {
    double messagesPerSecond = 1000.0;  // frames per second, sustained (a master streams every bot it runs)
    double messageBurst = 2000.0;       // frames a quiet peer may send at once
    double bytesPerSecond = 256.0 * 1024.0;  // bytes per second, sustained
    double byteBurst = 512.0 * 1024.0;       // bytes a quiet peer may send at once (>= maxFrameBytes)
};

/// Everything a room server is set up with. Defaults suit the game; Validate() before use.
struct ServerConfig {
    // ---- Addresses ----
    std::string bindHost = "0.0.0.0";  // UDP address to listen on ("0.0.0.0": every local address)
    uint16_t port = 7350;              // room service UDP port
    uint16_t chatPort = 7351;          // chat service UDP port (the chat server listens there)
    /// Region code -> "host:port" of the server answering it. Empty: this server answers every code.
    RegionTable regions;

    // ---- Capacity ----
    size_t maxRooms = 1000;             // rooms alive at once; CreateRoom beyond is refused with ServerFull
    int32_t maxPlayersPerRoom = 32;     // cap on RoomOptions.maxPlayers (also used for "0: no limit")
    size_t maxPlayers = 1000;           // connected sessions; a Connect beyond is refused with ServerFull
    std::vector<std::string> acceptedAppVersions;  // empty: every application version is served

    // ---- Per peer ----
    RateLimitConfig rateLimit;
    /// Frames refused for rate in a row after which the peer is dropped (DisconnectCause RateLimited); 0: never.
    size_t rateLimitDisconnectAfter = 2000;
    /// Undecodable frames after which the peer is dropped (DisconnectCause ProtocolViolation); 0: never.
    size_t maxMalformedFrames = 64;
    /// OperationError replies per peer per second; refusals beyond are counted and logged at debug only.
    double maxErrorRepliesPerSecond = 20.0;
    /// A peer that sends nothing for this long is dropped by the transport, seconds.
    double peerTimeoutSeconds = 10.0;
    /// A peer must send Connect within this long after its transport connected, seconds.
    double loginTimeoutSeconds = 10.0;
    /// Largest frame accepted or sent, bytes (codec and transport).
    size_t maxFrameBytes = 64 * 1024;
    /// Transport channels; 0 carries reliable traffic, 1.. unreliable (must match the clients).
    size_t channelCount = 4;

    // ---- Rooms ----
    /// Room property the server keeps as the "has a password" marker: "" without, "*" with a password.
    /// A client can never write it; empty turns the marker off.
    std::string passwordMarkerKey = "rPsw";
    size_t maxRoomPropertiesBytes = 16 * 1024;   // encoded size of one room's property table, bytes
    size_t maxPlayerPropertiesBytes = 1024;      // encoded size of one player's property table, bytes
    size_t maxCachedEventsPerRoom = 4096;        // events in a room's cache
    size_t maxCacheBytesPerRoom = 1024 * 1024;   // encoded contents in a room's cache, bytes
    /// Two sessions may not use one user id (the second Connect is refused with UserIdTaken).
    bool uniqueUserIds = true;

    // ---- Lobby ----
    /// LobbyStats pushed to lobby members this often, seconds; 0: only on GetLobbyStats.
    double lobbyStatsIntervalSeconds = 5.0;

    // ---- Misc ----
    uint64_t randomSeed = 1;                     // matchmaking's random choice
    std::string logLevel = "info";               // trace, debug, info, warn, error, critical, off

    /// Each problem as "field = value: rule"; empty when the config is usable.
    std::vector<std::string> Validate() const;
    /// "bindHost:port".
    std::string roomAddress() const;
    /// The codec limits the server decodes and encodes with.
    CodecLimits codecLimits() const;
    /// The transport settings this config implies (peers, frame size, channels, time-out).
    TransportConfig transportConfig() const;
};

} // namespace realtime
