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
    for (const auto& [code, address] : regions) {
        if (code.empty() || code.size() > MaxRegionCodeBytes)
            problems.push_back(fmt::format("regions['{}']: a region code has 1 to {} bytes", code, MaxRegionCodeBytes));
        if (auto parsed = ParseHostPort(address); !parsed)
            problems.push_back(fmt::format("regions['{}'] = '{}': {}", code, address, parsed.error().message));
    }

    CheckCount(problems, "maxRooms", maxRooms, 1, 1'000'000);
    if (maxPlayersPerRoom < 1 || maxPlayersPerRoom > MaxPlayersPerRoom)
        problems.push_back(fmt::format("maxPlayersPerRoom = {}: must be in [1, {}]", maxPlayersPerRoom, MaxPlayersPerRoom));
    CheckCount(problems, "maxPlayers", maxPlayers, 1, MaxTransportPeers);
    for (const std::string& version : acceptedAppVersions)
        if (version.empty() || version.size() > MaxAppVersionBytes)
            problems.push_back(fmt::format("acceptedAppVersions['{}']: a version has 1 to {} bytes", version,
                                           MaxAppVersionBytes));

    CheckNumber(problems, "rateLimit.messagesPerSecond", rateLimit.messagesPerSecond, 1.0, 1e7, "messages per second");
    CheckNumber(problems, "rateLimit.messageBurst", rateLimit.messageBurst, 1.0, 1e8, "messages");
    CheckNumber(problems, "rateLimit.bytesPerSecond", rateLimit.bytesPerSecond, 1024.0, 1e10, "bytes per second");
    CheckNumber(problems, "rateLimit.byteBurst", rateLimit.byteBurst, 1024.0, 1e11, "bytes");
    if (std::isfinite(rateLimit.byteBurst) && rateLimit.byteBurst < static_cast<double>(maxFrameBytes))
        problems.push_back(fmt::format("rateLimit.byteBurst = {}: must hold one frame of maxFrameBytes ({})",
                                       rateLimit.byteBurst, maxFrameBytes));
    CheckPeerLimits(problems, maxErrorRepliesPerSecond, peerTimeoutSeconds, loginTimeoutSeconds, maxFrameBytes,
                    channelCount);

    if (passwordMarkerKey.size() > MaxPropertyKeyBytes)
        problems.push_back(fmt::format("passwordMarkerKey = '{}': at most {} bytes", passwordMarkerKey, MaxPropertyKeyBytes));
    CheckCount(problems, "maxRoomPropertiesBytes", maxRoomPropertiesBytes, 64, MaxTransportFrameBytes);
    CheckCount(problems, "maxPlayerPropertiesBytes", maxPlayerPropertiesBytes, 16, MaxTransportFrameBytes);
    CheckCount(problems, "maxCachedEventsPerRoom", maxCachedEventsPerRoom, 0, 10'000'000);
    CheckCount(problems, "maxCacheBytesPerRoom", maxCacheBytesPerRoom, 0, size_t{1} << 34);
    if (maxPlayersPerRoom >= 1 && maxPlayersPerRoom <= MaxPlayersPerRoom) {
        const size_t state = RoomEnvelopeBytes + maxRoomPropertiesBytes +
                             static_cast<size_t>(maxPlayersPerRoom) * (maxPlayerPropertiesBytes + PlayerEnvelopeBytes);
        if (state > maxFrameBytes)
            problems.push_back(fmt::format(
                "maxPlayerPropertiesBytes = {}: a full room's state ({} bytes with maxRoomPropertiesBytes {} and "
                "maxPlayersPerRoom {}) must fit maxFrameBytes ({})",
                maxPlayerPropertiesBytes, state, maxRoomPropertiesBytes, maxPlayersPerRoom, maxFrameBytes));
    }

    CheckNumber(problems, "lobbyStatsIntervalSeconds", lobbyStatsIntervalSeconds, 0.0, 86400.0, "seconds");
    CheckLogLevel(problems, logLevel);
    CheckCodecLimits(problems, codecLimits());
    return problems;
}

std::string ServerConfig::roomAddress() const { return fmt::format("{}:{}", bindHost, port); }

CodecLimits ServerConfig::codecLimits() const { return ServiceCodecLimits(maxFrameBytes); }

TransportConfig ServerConfig::transportConfig() const {
    return ServiceTransportConfig(channelCount, maxFrameBytes, maxPlayers, peerTimeoutSeconds);
}

} // namespace realtime
