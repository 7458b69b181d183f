/*
 * Checks a server's settings and derives the room address and the transport settings from them.
 * Validate gathers the problems in one list instead of stopping at the first, and adds those of
 * the nested peer and cluster settings. Some rules tie fields together: the two ports must differ,
 * and a full room's state must fit one frame. Nothing is corrected or clamped, so a caller has to
 * look at the returned list.
 */
#include "realtime/server/ServerConfig.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "realtime/server/ConfigChecks.h"
#include "realtime/transport/HostPort.h"

namespace realtime {
namespace {

// Room state must fit one RoomJoined frame: per player the nick name, user id and framing.
constexpr size_t PlayerEnvelopeBytes = MaxNickNameBytes + MaxUserIdBytes + 64;
constexpr size_t RoomEnvelopeBytes = 1024;

}  // namespace

std::vector<std::string> ServerConfig::Validate() const {
    std::vector<std::string> problems;
    CheckListenAddress(problems, bindHost, port);
    if (chatPort == port) problems.push_back(fmt::format("chatPort = {}: must differ from port", chatPort));
    // Code and address are checked independently, so one entry can yield two problems. An empty
    // code is rejected because a Connect without a region code never consults this table.
    for (const auto& [code, address] : regions) {
        if (code.empty() || code.size() > MaxRegionCodeBytes)
            problems.push_back(fmt::format("regions['{}']: a region code has 1 to {} bytes", code, MaxRegionCodeBytes));
        if (auto parsed = ParseHostPort(address); !parsed)
            problems.push_back(fmt::format("regions['{}'] = '{}': {}", code, address, parsed.error().message));
    }

    CheckCount(problems, "maxRooms", maxRooms, 1, 1'000'000);
    if (maxPlayersPerRoom < 1 || maxPlayersPerRoom > MaxPlayersPerRoom)
        problems.push_back(
                fmt::format("maxPlayersPerRoom = {}: must be in [1, {}]", maxPlayersPerRoom, MaxPlayersPerRoom));
    CheckCount(problems, "maxPlayers", maxPlayers, 1, MaxTransportPeers);
    for (const std::string& version : acceptedAppVersions)
        if (version.empty() || version.size() > MaxAppVersionBytes)
            problems.push_back(
                    fmt::format("acceptedAppVersions['{}']: a version has 1 to {} bytes", version, MaxAppVersionBytes));

    AddNested(problems, "peer", peer.Validate());

    // Only the upper bound is checked, because an empty key is valid and turns the marker off.
    if (passwordMarkerKey.size() > MaxPropertyKeyBytes)
        problems.push_back(
                fmt::format("passwordMarkerKey = '{}': at most {} bytes", passwordMarkerKey, MaxPropertyKeyBytes));
    CheckCount(problems, "maxRoomPropertiesBytes", maxRoomPropertiesBytes, 64, MaxTransportFrameBytes);
    CheckCount(problems, "maxPlayerPropertiesBytes", maxPlayerPropertiesBytes, 16, MaxTransportFrameBytes);
    CheckCount(problems, "maxCachedEventsPerRoom", maxCachedEventsPerRoom, 0, 10'000'000);
    CheckCount(problems, "maxCacheBytesPerRoom", maxCacheBytesPerRoom, 0, size_t{1} << 34);
    // A negative player count would wrap to a huge number in the size_t cast below, so the sum
    // runs only for a count in range; any other was reported above. With the defaults the room
    // part is 1024 + 16384 = 17408 bytes and the properties of 32 players take 32 * 1024 = 32768,
    // so a full room needs 50176 bytes plus 32 times PlayerEnvelopeBytes.
    if (maxPlayersPerRoom >= 1 && maxPlayersPerRoom <= MaxPlayersPerRoom) {
        const size_t state = RoomEnvelopeBytes + maxRoomPropertiesBytes +
                             static_cast<size_t>(maxPlayersPerRoom) * (maxPlayerPropertiesBytes + PlayerEnvelopeBytes);
        if (state > peer.maxFrameBytes)
            problems.push_back(fmt::format(
                    "maxPlayerPropertiesBytes = {}: a full room's state ({} bytes with maxRoomPropertiesBytes {} and "
                    "maxPlayersPerRoom {}) must fit maxFrameBytes ({})",
                    maxPlayerPropertiesBytes, state, maxRoomPropertiesBytes, maxPlayersPerRoom, peer.maxFrameBytes));
    }

    // The limit stays below 1 so that the other players keep part of each budget. At the default
    // 0.25, 1024 of 4096 cached events are set aside for the master.
    CheckNumber(problems, "masterReserveShare", masterReserveShare, 0.0, 0.9, "a share");
    CheckNumber(problems, "memberCacheShare", memberCacheShare, 0.01, 1.0, "a share");
    CheckCount(problems, "maxRoomsCreatedPerMinute", maxRoomsCreatedPerMinute, 0, 1'000'000);
    // Dividing by 1000.0 turns the protocol's millisecond limit into seconds without dropping a
    // fraction.
    CheckNumber(problems, "abandonedRoomTtlSeconds", abandonedRoomTtlSeconds, 0.0, MaxRoomTtlMs / 1000.0, "seconds");

    CheckStaffAccounts(problems, staffAccounts);
    CheckCount(problems, "staffLoginsPerMinute", staffLoginsPerMinute, 1, 60);

    CheckNumber(problems, "lobbyStatsIntervalSeconds", lobbyStatsIntervalSeconds, 0.0, 86400.0, "seconds");
    AddNested(problems, "cluster", cluster.Validate());
    return problems;
}

std::string ServerConfig::roomAddress() const { return fmt::format("{}:{}", bindHost, port); }

TransportConfig ServerConfig::transportConfig() const { return peer.transportConfig(maxPlayers); }

}  // namespace realtime
