/*
 * Checks the per-peer limits of a service and derives the codec and transport settings from them.
 * Both derived settings take maxFrameBytes from the same field, so the decoder and the transport
 * agree on the largest frame.
 */
#include "realtime/server/PeerLimits.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "realtime/server/ConfigChecks.h"

namespace realtime {

// Gathers problems instead of stopping at the first, so an operator can correct them in one go.
std::vector<std::string> PeerLimits::Validate() const {
    std::vector<std::string> problems;
    CheckNumber(problems, "rateLimit.framesPerSecond", rateLimit.framesPerSecond, 1.0, 1e7, "frames per second");
    CheckNumber(problems, "rateLimit.frameBurst", rateLimit.frameBurst, 1.0, 1e8, "frames");
    CheckNumber(problems, "rateLimit.bytesPerSecond", rateLimit.bytesPerSecond, 1024.0, 1e10, "bytes per second");
    CheckNumber(problems, "rateLimit.byteBurst", rateLimit.byteBurst, 1024.0, 1e11, "bytes");
    // AdmitFrame wants a frame's full size in the byte bucket at once. With a burst of 32768 and
    // maxFrameBytes at 65536, a 40000-byte frame would be refused however long the peer waited.
    if (std::isfinite(rateLimit.byteBurst) && rateLimit.byteBurst < static_cast<double>(maxFrameBytes))
        problems.push_back(fmt::format("rateLimit.byteBurst = {}: must hold one frame of maxFrameBytes ({})",
                                       rateLimit.byteBurst, maxFrameBytes));
    // Zero is allowed here because it turns the flood rule off.
    CheckNumber(problems, "floodDisconnectSeconds", floodDisconnectSeconds, 0.0, 3600.0, "seconds");
    CheckNumber(problems, "maxErrorRepliesPerSecond", maxErrorRepliesPerSecond, 0.1, 1e6, "replies per second");
    CheckNumber(problems, "peerTimeoutSeconds", peerTimeoutSeconds, 1.0, 3600.0, "seconds");
    CheckNumber(problems, "loginTimeoutSeconds", loginTimeoutSeconds, 0.1, 3600.0, "seconds");
    CheckCount(problems, "maxFrameBytes", maxFrameBytes, 1024, MaxTransportFrameBytes);
    CheckCount(problems, "channelCount", channelCount, 1, MaxTransportChannels);
    CheckLogLevel(problems, logLevel);
    for (const std::string& problem : codecLimits().Validate()) problems.push_back("codec: " + problem);
    return problems;
}

CodecLimits PeerLimits::codecLimits() const {
    CodecLimits limits;
    limits.maxFrameBytes = maxFrameBytes;
    return limits;
}

// For 1000 sessions the transport gets 1016 peer slots, unless MaxTransportPeers is lower.
TransportConfig PeerLimits::transportConfig(size_t maxSessions) const {
    TransportConfig transport;
    transport.channelCount = channelCount;
    transport.maxFrameBytes = maxFrameBytes;
    // A few slots beyond the sessions served, so that a refused login still gets its ServerFull answer.
    transport.maxPeers = std::min(maxSessions + 16, MaxTransportPeers);
    transport.peerTimeoutSeconds = peerTimeoutSeconds;
    transport.socketBufferBytes = ServerSocketBufferBytes;
    return transport;
}

}  // namespace realtime
