#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {

/// A token bucket per peer over every frame it sends: a sustained rate and a burst the bucket holds.
struct RateLimitConfig {
    double framesPerSecond = 1000.0;         // frames per second, sustained (a master streams every bot it runs)
    double frameBurst = 2000.0;              // frames a quiet peer may send at once
    double bytesPerSecond = 256.0 * 1024.0;  // bytes per second, sustained
    double byteBurst = 512.0 * 1024.0;       // bytes a quiet peer may send at once (>= maxFrameBytes)
};

/// Kernel buffer size a service asks for its socket: one socket takes every client's datagrams, and the
/// system default overflows in bursts at a thousand clients (the kernel then drops datagrams unseen).
inline constexpr size_t ServerSocketBufferBytes = 4 * 1024 * 1024;

/// The per-peer limits every peer service (rooms, chat) applies the same way: frame rates and what ends a
/// session for abuse, the error-reply budget, time-outs, frame size, channels and the log level.
/// Defaults are the room service's; ChatServerConfig sets its own.
struct PeerLimits {
    RateLimitConfig rateLimit;
    /// Frames refused for rate in a row after which the peer is dropped (DisconnectCause RateLimited); 0: never.
    size_t rateLimitDisconnectAfter = 2000;
    /// A peer refused for rate again and again for this long is dropped (DisconnectCause RateLimited), however
    /// many of its frames got through in between; a second without a refusal ends the flood. Seconds; 0: never.
    double floodDisconnectSeconds = 5.0;
    /// Undecodable frames after which the peer is dropped (DisconnectCause ProtocolViolation); 0: never.
    size_t maxMalformedFrames = 64;
    /// Error replies per peer per second; refusals beyond are counted and logged at debug only.
    double maxErrorRepliesPerSecond = 20.0;
    /// A peer that sends nothing for this long is dropped by the transport, seconds.
    double peerTimeoutSeconds = 10.0;
    /// A peer must log in within this long after its transport connected, seconds.
    double loginTimeoutSeconds = 10.0;
    /// Largest frame accepted or sent, bytes (codec and transport).
    size_t maxFrameBytes = 64 * 1024;
    /// Transport channels; 0 carries reliable traffic, 1.. unreliable (must match the clients).
    size_t channelCount = 4;
    std::string logLevel = "info";  // trace, debug, info, warn, error, critical, off

    /// Each problem as "field = value: rule" (the owner puts its own prefix before the field); empty when usable.
    std::vector<std::string> Validate() const;
    /// The codec limits a service decodes and encodes with.
    CodecLimits codecLimits() const;
    /// The transport settings of a service serving up to maxSessions logged-in peers.
    TransportConfig transportConfig(size_t maxSessions) const;
};

}  // namespace realtime
