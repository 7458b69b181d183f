#pragma once
// Validation rules and derived settings the room and chat service configs share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {

/// Adds "field = value: must be <unit> in [low, high]" unless value is finite and within.
void CheckNumber(std::vector<std::string>& problems, const char* field, double value, double low, double high,
                 const char* unit);
/// Adds "field = value: must be in [low, high]" unless value is within.
void CheckCount(std::vector<std::string>& problems, const char* field, size_t value, size_t low, size_t high);
/// The listening address: bindHost set and "bindHost:port" readable, port not 0.
void CheckListenAddress(std::vector<std::string>& problems, const std::string& bindHost, uint16_t port);
/// The per-peer limits every service has: error replies per second, peer and login time-outs (seconds),
/// frame size and transport channels.
void CheckPeerLimits(std::vector<std::string>& problems, double maxErrorRepliesPerSecond, double peerTimeoutSeconds,
                     double loginTimeoutSeconds, size_t maxFrameBytes, size_t channelCount);
/// logLevel names a spdlog level.
void CheckLogLevel(std::vector<std::string>& problems, const std::string& logLevel);
/// The codec limits' own problems, each as "codec: ...".
void CheckCodecLimits(std::vector<std::string>& problems, const CodecLimits& limits);

/// The codec limits of a service that accepts and sends frames of up to maxFrameBytes.
CodecLimits ServiceCodecLimits(size_t maxFrameBytes);
/// The transport settings of a service serving up to maxSessions logged-in peers.
TransportConfig ServiceTransportConfig(size_t channelCount, size_t maxFrameBytes, size_t maxSessions,
                                       double peerTimeoutSeconds);

} // namespace realtime
