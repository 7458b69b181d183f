/*
 * Checks a chat server's settings and derives its listen address, default peer limits and
 * transport settings from them. Validate collects problems from all its checks instead of stopping
 * at the first, so one run shows everything to correct.
 */
#include "realtime/server/chat/ChatServerConfig.h"

#include <fmt/format.h>

#include "realtime/server/ConfigChecks.h"
#include "realtime/server/cluster/ClusterConfig.h"

namespace realtime {
namespace {

// Room a ChatMessages frame needs beyond one entry's message: the channel name, the sender and framing.
constexpr size_t MessageEnvelopeBytes = MaxChannelNameBytes + MaxUserIdBytes + 64;

}  // namespace

std::vector<std::string> ChatServerConfig::Validate() const {
    std::vector<std::string> problems;
    CheckListenAddress(problems, bindHost, port);

    CheckCount(problems, "maxUsers", maxUsers, 1, MaxTransportPeers);
    CheckCount(problems, "maxChannels", maxChannels, 1, 1'000'000);
    CheckCount(problems, "maxSubscribersPerChannel", maxSubscribersPerChannel, 1, MaxTransportPeers);
    CheckCount(problems, "maxChannelsPerUser", maxChannelsPerUser, 1, 10'000);
    CheckCount(problems, "historyLength", historyLength, 1, static_cast<size_t>(MaxChatHistory));
    CheckNumber(problems, "emptyChannelTtlSeconds", emptyChannelTtlSeconds, 0.0, 7.0 * 86400.0, "seconds");
    CheckCount(problems, "maxMessageBytes", maxMessageBytes, 1, MaxChatMessageBytes);
    // Zero is valid here, unlike the counts above: nobody may then follow anyone.
    CheckCount(problems, "maxFriends", maxFriends, 0, MaxStatusFriends);

    CheckNumber(problems, "messagesPerSecond", messagesPerSecond, 0.01, 1e6, "messages per second");
    // Admitting a message takes one whole token, so a burst below 1 could not let a message
    // through.
    CheckNumber(problems, "messageBurst", messageBurst, 1.0, 1e7, "messages");
    AddNested(problems, "peer", peer.Validate());
    // A frame limit of exactly maxMessageBytes + MessageEnvelopeBytes passes; one byte less is
    // reported, since a message of the largest admitted size might then not fit its frame.
    if (peer.maxFrameBytes < maxMessageBytes + MessageEnvelopeBytes)
        problems.push_back(
                fmt::format("peer.maxFrameBytes = {}: must hold one message of maxMessageBytes ({}) plus {} bytes",
                            peer.maxFrameBytes, maxMessageBytes, MessageEnvelopeBytes));
    // The cluster fields are checked only when a directory is set; a standalone server may leave
    // serverId empty.
    if (!directoryUrl.empty()) {
        if (auto url = ParseDirectoryUrl(directoryUrl); !url)
            problems.push_back(fmt::format("directoryUrl = '{}': {}", directoryUrl, url.error().message));
        if (serverId.empty()) problems.push_back("serverId = '': a chat server in a cluster needs its id");
    }
    return problems;
}

std::string ChatServerConfig::address() const { return fmt::format("{}:{}", bindHost, port); }

PeerLimits ChatServerConfig::DefaultPeerLimits() {
    PeerLimits limits;
    // Ten times the default message rate (50 against 5 per second), so excess chat meets the
    // milder message refusal well before the frame limit.
    limits.rateLimit.framesPerSecond = 50.0;
    limits.rateLimit.frameBurst = 100.0;
    limits.rateLimitDisconnectAfter = 500;
    limits.maxMalformedFrames = 16;
    limits.maxErrorRepliesPerSecond = 10.0;
    return limits;
}

TransportConfig ChatServerConfig::transportConfig() const { return peer.transportConfig(maxUsers); }

}  // namespace realtime
