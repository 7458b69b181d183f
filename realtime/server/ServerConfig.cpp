#include "realtime/server/ServerConfig.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "realtime/transport/HostPort.h"

namespace realtime {
namespace {

void CheckNumber(std::vector<std::string>& problems, const char* field, double value, double low, double high,
                 const char* unit) {
    if (!std::isfinite(value) || value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be {} in [{}, {}]", field, value, unit, low, high));
}

void CheckCount(std::vector<std::string>& problems, const char* field, size_t value, size_t low, size_t high) {
    if (value < low || value > high) problems.push_back(fmt::format("{} = {}: must be in [{}, {}]", field, value, low, high));
}

// Room state must fit one RoomJoined frame: per player the nick name, user id and framing.
constexpr size_t PlayerEnvelopeBytes = MaxNickNameBytes + MaxUserIdBytes + 64;
constexpr size_t RoomEnvelopeBytes = 1024;

}  // namespace

std::vector<std::string> ServerConfig::Validate() const {
    std::vector<std::string> problems;
    if (bindHost.empty()) problems.push_back("bindHost = '': must name an address (\"0.0.0.0\" for all)");
    if (auto parsed = ParseHostPort(roomAddress()); !parsed)
        problems.push_back(fmt::format("bindHost = '{}': {}", bindHost, parsed.error().message));
    if (port == 0) problems.push_back("port = 0: must be a UDP port in [1, 65535]");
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
    CheckNumber(problems, "maxErrorRepliesPerSecond", maxErrorRepliesPerSecond, 0.1, 1e6, "replies per second");
    CheckNumber(problems, "peerTimeoutSeconds", peerTimeoutSeconds, 1.0, 3600.0, "seconds");
    CheckNumber(problems, "loginTimeoutSeconds", loginTimeoutSeconds, 0.1, 3600.0, "seconds");
    CheckCount(problems, "maxFrameBytes", maxFrameBytes, 1024, MaxTransportFrameBytes);
    CheckCount(problems, "channelCount", channelCount, 1, MaxTransportChannels);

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
    static constexpr const char* Levels[] = {"trace", "debug", "info", "warn", "warning", "error", "err", "critical", "off"};
    bool knownLevel = false;
    for (const char* level : Levels) knownLevel = knownLevel || logLevel == level;
    if (!knownLevel)
        problems.push_back(fmt::format("logLevel = '{}': must be trace, debug, info, warn, error, critical or off", logLevel));

    for (const std::string& problem : codecLimits().Validate()) problems.push_back("codec: " + problem);
    return problems;
}

std::string ServerConfig::roomAddress() const { return fmt::format("{}:{}", bindHost, port); }

CodecLimits ServerConfig::codecLimits() const {
    CodecLimits limits;
    limits.maxFrameBytes = maxFrameBytes;
    return limits;
}

TransportConfig ServerConfig::transportConfig() const {
    TransportConfig transport;
    transport.channelCount = channelCount;
    transport.maxFrameBytes = maxFrameBytes;
    // A few slots beyond maxPlayers, so that a refused Connect still gets its ServerFull answer.
    transport.maxPeers = std::min(maxPlayers + 16, MaxTransportPeers);
    transport.peerTimeoutSeconds = peerTimeoutSeconds;
    return transport;
}

} // namespace realtime
