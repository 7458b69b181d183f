#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace realtime {

/// Most channels a connection may have (the UDP transport keeps one more for its own handshake).
inline constexpr size_t MaxTransportChannels = 254;
/// Upper bound for TransportConfig::maxFrameBytes.
inline constexpr size_t MaxTransportFrameBytes = 16 * 1024 * 1024;
/// Upper bound for TransportConfig::maxPeers (the UDP transport keeps a few extra slots for refusals).
inline constexpr size_t MaxTransportPeers = 4000;
/// Upper bound for TransportConfig::socketBufferBytes.
inline constexpr size_t MaxSocketBufferBytes = 64 * 1024 * 1024;

/// Settings shared by the loopback and the UDP transports. Both ends of a connection must agree on
/// channelCount; a connection between different counts is refused.
struct TransportConfig {
    /// Channels 0 .. channelCount-1; channel 0 carries reliable frames only (control traffic).
    size_t channelCount = 4;
    /// Largest frame Send accepts, bytes; larger frames are refused at the sender (and dropped on receipt).
    size_t maxFrameBytes = 64 * 1024;
    /// Most connected peers of a server; further connects are refused with ServerFull.
    size_t maxPeers = 64;
    /// A peer that answers nothing for this long is disconnected with Timeout, seconds.
    double peerTimeoutSeconds = 10.0;
    /// A connect that has not completed after this long fails with Timeout, seconds.
    double connectTimeoutSeconds = 5.0;
    /// Keep-alive interval of an idle connection, seconds (UDP transport).
    double pingIntervalSeconds = 0.5;
    /// How long Stop and the destructors wait for the other ends to acknowledge a disconnect, seconds.
    double disconnectTimeoutSeconds = 1.0;
    /// Bandwidth limits handed to the UDP transport's throttling, bytes per second; 0 = unlimited.
    uint32_t incomingBytesPerSecond = 0;
    uint32_t outgoingBytesPerSecond = 0;
    /// Whether the UDP library's packet throttle may drop unreliable frames at the sender. The throttle lowers
    /// the share of unreliable packets it sends whenever a round trip comes in above the last one plus twice
    /// its variance, which on an idle loopback happens on ordinary scheduling jitter and dropped 0.1-3 % of
    /// the state stream. Off (the default): unreliable frames are lost only on the network; the send rates are
    /// bounded by the server's per-peer rate limits instead. Frames the library frees unsent are counted
    /// either way (TransportStats::unreliableDropped).
    bool throttleUnreliable = false;
    /// Size asked for the socket's kernel receive and send buffers, bytes (0: the system default). A server's
    /// one socket takes every client's datagrams; the default buffer (about 200 KB) overflows in bursts at a
    /// thousand clients and the kernel drops what does not fit. The kernel caps the size at
    /// net.core.rmem_max / wmem_max.
    size_t socketBufferBytes = 0;
    /// Most events one Poll returns; the rest wait for the next Poll (keeps a flood from stalling a frame).
    size_t maxEventsPerPoll = 4096;

    /// Each problem as "field = value: rule"; empty when the config is usable.
    std::vector<std::string> Validate() const;
};

}  // namespace realtime
