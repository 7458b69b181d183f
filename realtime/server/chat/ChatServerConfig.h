#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"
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
    /// Frames of any kind a peer may send: sustained rate and burst (flood protection).
    double framesPerSecond = 50.0;
    double frameBurst = 100.0;
    /// Frames refused for the frame rate in a row after which the peer is dropped (RateLimited); 0: never.
    size_t rateLimitDisconnectAfter = 500;
    /// Undecodable frames after which the peer is dropped (ProtocolViolation); 0: never.
    size_t maxMalformedFrames = 16;
    /// ChatError replies per peer per second; refusals beyond are counted and not answered.
    double maxErrorRepliesPerSecond = 10.0;
    /// A peer that answers nothing for this long is dropped by the transport, seconds.
    double peerTimeoutSeconds = 10.0;
    /// A peer must send ChatConnect within this long after its transport connected, seconds.
    double loginTimeoutSeconds = 10.0;
    /// Largest frame accepted or sent, bytes (codec and transport).
    size_t maxFrameBytes = 64 * 1024;
    /// Transport channels; 0 carries reliable traffic, 1 the unreliable Pong (must match the clients).
    size_t channelCount = 4;

    std::string logLevel = "info";  // trace, debug, info, warn, error, critical, off

    /// Each problem as "field = value: rule"; empty when the config is usable.
    std::vector<std::string> Validate() const;
    /// "bindHost:port".
    std::string address() const;
    /// The codec limits the server decodes and encodes with.
    CodecLimits codecLimits() const;
    /// The transport settings this config implies (peers, frame size, channels, time-out).
    TransportConfig transportConfig() const;
};

} // namespace realtime
