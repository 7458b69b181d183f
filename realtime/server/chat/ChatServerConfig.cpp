#include "realtime/server/chat/ChatServerConfig.h"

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

// Room a ChatMessages frame needs beyond one entry's message: the channel name, the sender and framing.
constexpr size_t MessageEnvelopeBytes = MaxChannelNameBytes + MaxUserIdBytes + 64;

}  // namespace

std::vector<std::string> ChatServerConfig::Validate() const {
    std::vector<std::string> problems;
    if (bindHost.empty()) problems.push_back("bindHost = '': must name an address (\"0.0.0.0\" for all)");
    else if (auto parsed = ParseHostPort(address()); !parsed)
        problems.push_back(fmt::format("bindHost = '{}': {}", bindHost, parsed.error().message));
    if (port == 0) problems.push_back("port = 0: must be a UDP port in [1, 65535]");

    CheckCount(problems, "maxUsers", maxUsers, 1, MaxTransportPeers);
    CheckCount(problems, "maxChannels", maxChannels, 1, 1'000'000);
    CheckCount(problems, "maxSubscribersPerChannel", maxSubscribersPerChannel, 1, MaxTransportPeers);
    CheckCount(problems, "maxChannelsPerUser", maxChannelsPerUser, 1, 10'000);
    CheckCount(problems, "historyLength", historyLength, 1, static_cast<size_t>(MaxChatHistory));
    CheckNumber(problems, "emptyChannelTtlSeconds", emptyChannelTtlSeconds, 0.0, 7.0 * 86400.0, "seconds");
    CheckCount(problems, "maxMessageBytes", maxMessageBytes, 1, MaxChatMessageBytes);
    CheckCount(problems, "maxFriends", maxFriends, 0, MaxStatusFriends);

    CheckNumber(problems, "messagesPerSecond", messagesPerSecond, 0.01, 1e6, "messages per second");
    CheckNumber(problems, "messageBurst", messageBurst, 1.0, 1e7, "messages");
    CheckNumber(problems, "framesPerSecond", framesPerSecond, 1.0, 1e7, "frames per second");
    CheckNumber(problems, "frameBurst", frameBurst, 1.0, 1e8, "frames");
    CheckNumber(problems, "maxErrorRepliesPerSecond", maxErrorRepliesPerSecond, 0.1, 1e6, "replies per second");
    CheckNumber(problems, "peerTimeoutSeconds", peerTimeoutSeconds, 1.0, 3600.0, "seconds");
    CheckNumber(problems, "loginTimeoutSeconds", loginTimeoutSeconds, 0.1, 3600.0, "seconds");
    CheckCount(problems, "maxFrameBytes", maxFrameBytes, 1024, MaxTransportFrameBytes);
    if (maxFrameBytes < maxMessageBytes + MessageEnvelopeBytes)
        problems.push_back(fmt::format("maxFrameBytes = {}: must hold one message of maxMessageBytes ({}) plus {} bytes",
                                       maxFrameBytes, maxMessageBytes, MessageEnvelopeBytes));
    CheckCount(problems, "channelCount", channelCount, 1, MaxTransportChannels);

    static constexpr const char* Levels[] = {"trace", "debug", "info", "warn", "warning", "error", "err", "critical", "off"};
    bool knownLevel = false;
    for (const char* level : Levels) knownLevel = knownLevel || logLevel == level;
    if (!knownLevel)
        problems.push_back(fmt::format("logLevel = '{}': must be trace, debug, info, warn, error, critical or off", logLevel));

    for (const std::string& problem : codecLimits().Validate()) problems.push_back("codec: " + problem);
    return problems;
}

std::string ChatServerConfig::address() const { return fmt::format("{}:{}", bindHost, port); }

CodecLimits ChatServerConfig::codecLimits() const {
    CodecLimits limits;
    limits.maxFrameBytes = maxFrameBytes;
    return limits;
}

TransportConfig ChatServerConfig::transportConfig() const {
    TransportConfig transport;
    transport.channelCount = channelCount;
    transport.maxFrameBytes = maxFrameBytes;
    // A few slots beyond maxUsers, so that a refused ChatConnect still gets its ServerFull answer.
    transport.maxPeers = std::min(maxUsers + 16, MaxTransportPeers);
    transport.peerTimeoutSeconds = peerTimeoutSeconds;
    return transport;
}

} // namespace realtime
