#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/server/PeerLimits.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {

/// Everything a chat server is set up with. Defaults suit the game; Validate() before use.
struct ChatServerConfig {
    // ---- Address ----
    std::string bindHost = "0.0.0.0";  // UDP address to listen on ("0.0.0.0": every local address)
    uint16_t port = 7351;              // chat service UDP port

    // ---- Capacity ----
    size_t maxUsers = 1000;                  // connected users; a ChatConnect beyond is refused with ServerFull
    size_t maxChannels = 1000;               // public channels alive at once, over every application version
    size_t maxSubscribersPerChannel = 1000;  // a subscribe beyond is refused for that channel (ServerFull)
    size_t maxChannelsPerUser = 32;          // channels one user may be subscribed to at once (NotAllowed)
    /// Messages a channel keeps and replays on subscribe (the newest ones), 1..MaxChatHistory.
    size_t historyLength = static_cast<size_t>(MaxChatHistory);
    /// A channel nobody is subscribed to is forgotten (history included) after this long, seconds.
    double emptyChannelTtlSeconds = 600.0;

    // ---- Messages ----
    /// Largest encoded chat message Value (published, private or status text), bytes; 1..MaxChatMessageBytes.
    size_t maxMessageBytes = MaxChatMessageBytes;
    /// Users one user may follow for status updates (ChatSetStatus.friends), 0..MaxStatusFriends.
    size_t maxFriends = MaxStatusFriends;

    // ---- Per peer ----
    /// Chat messages (publish, private message, status change) a user may send: sustained rate and burst.
    /// Beyond, the message is refused with ChatError(RateLimited) and the session stays open.
    double messagesPerSecond = 5.0;
    double messageBurst = 10.0;
    /// Frames of any kind (flood protection), abuse rules, time-outs, frame size, channels and the log level.
    PeerLimits peer = DefaultPeerLimits();

    // ---- Cluster ----
    /// "redis://HOST:PORT": public channels span the chat servers of the cluster; empty: this server's own.
    std::string directoryUrl;
    std::string serverId;  // this server's id in the cluster (its room service's public address)

    /// Each problem as "field = value: rule"; empty when the config is usable.
    std::vector<std::string> Validate() const;
    /// The chat service's peer limits: 50 frames per second (burst 100), dropped after 500 rate refusals in a
    /// row or 16 malformed frames, 10 error replies per second.
    static PeerLimits DefaultPeerLimits();
    /// "bindHost:port".
    std::string address() const;
    /// The transport settings this config implies (peers, frame size, channels, time-out).
    TransportConfig transportConfig() const;
};

}  // namespace realtime
