#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/server/PeerLimits.h"
#include "realtime/server/RegionTable.h"
#include "realtime/server/StaffAccount.h"
#include "realtime/server/cluster/ClusterConfig.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {

/// Everything a room server is set up with. Defaults suit the game; Validate() before use.
struct ServerConfig {
    // ---- Addresses ----
    std::string bindHost = "0.0.0.0";  // UDP address to listen on ("0.0.0.0": every local address)
    uint16_t port = 7350;              // room service UDP port
    uint16_t chatPort = 7351;          // chat service UDP port (the chat server listens there)
    /// Region code -> "host:port" of the server answering it. Empty: this server answers every code.
    RegionTable regions;

    // ---- Capacity ----
    size_t maxRooms = 1000;                        // rooms alive at once; CreateRoom beyond is refused with ServerFull
    int32_t maxPlayersPerRoom = 32;                // cap on RoomOptions.maxPlayers (also used for "0: no limit")
    size_t maxPlayers = 1000;                      // connected sessions; a Connect beyond is refused with ServerFull
    std::vector<std::string> acceptedAppVersions;  // empty: every application version is served

    // ---- Per peer ----
    /// Rates, abuse rules, time-outs, frame size, channels and the log level (shared with the chat service).
    PeerLimits peer;

    // ---- Rooms ----
    /// Room property the server keeps as the "has a password" marker: "" without, "*" with a password.
    /// A client can never write it; empty turns the marker off.
    std::string passwordMarkerKey = "rPsw";
    size_t maxRoomPropertiesBytes = 16 * 1024;  // encoded size of one room's property table, bytes
    size_t maxPlayerPropertiesBytes = 1024;     // encoded size of one player's property table, bytes
    size_t maxCachedEventsPerRoom = 4096;       // events in a room's cache
    size_t maxCacheBytesPerRoom = 1024 * 1024;  // encoded contents in a room's cache, bytes
    /// Of each room budget (cache events, cache bytes, room property bytes), the part only the master may fill,
    /// so that the others can never lock it out of instantiating or writing the room's state; 0..0.9.
    double masterReserveShare = 0.25;
    /// Of each cache budget (events, bytes), the most one actor other than the master may hold; 0.01..1.
    double memberCacheShare = 0.25;
    /// Rooms one session may create per minute (the rest are refused with RateLimited); 0: no limit.
    size_t maxRoomsCreatedPerMinute = 10;
    /// A room left empty by its creator before anyone else ever joined lives this long at most, seconds (its
    /// own emptyRoomTtlMs when shorter).
    double abandonedRoomTtlSeconds = 5.0;
    /// Two sessions may not use one user id (the second Connect is refused with UserIdTaken).
    bool uniqueUserIds = true;

    // ---- Staff ----
    /// Accounts a StaffLogin may sign in as (hv-server: --staff-file); empty: every staff login is refused.
    std::vector<StaffAccount> staffAccounts;
    /// StaffLogin attempts one session may make per minute (the rest are answered RateLimited); 1..60.
    size_t staffLoginsPerMinute = 5;

    // ---- Lobby ----
    /// LobbyStats pushed to lobby members this often, seconds; 0: only on GetLobbyStats.
    double lobbyStatsIntervalSeconds = 5.0;

    // ---- Cluster ----
    /// The shared directory, this server's public address and role; off (a server alone) by default.
    ClusterConfig cluster;

    // ---- Misc ----
    uint64_t randomSeed = 1;  // matchmaking's random choice

    /// Each problem as "field = value: rule"; empty when the config is usable.
    std::vector<std::string> Validate() const;
    /// "bindHost:port".
    std::string roomAddress() const;
    /// The transport settings this config implies (peers, frame size, channels, time-out).
    TransportConfig transportConfig() const;
};

}  // namespace realtime
