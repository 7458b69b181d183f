/*
 * Holds the parts of the transport interface that do not depend on how frames travel: fallback
 * versions of two ServerTransport methods, names for the enum values, and two checks that turn bad
 * input into a failed Result. The fan-out goes through the virtual Send, so each peer is subject
 * to the refusal rules of the concrete transport. The checks read only their arguments and keep no
 * state.
 */
#include "realtime/transport/Transport.h"

#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace realtime {

// Infinity lets a caller take the minimum of several deadlines without a special case for none.
double ServerTransport::nextDueSeconds() const { return std::numeric_limits<double>::infinity(); }

size_t ServerTransport::SendToEach(std::span<const PeerId> peers, uint8_t channel, DeliveryKind delivery,
                                   std::span<const uint8_t> bytes) {
    size_t queued = 0;
    // A refused peer adds 0 and the loop goes on, so one that has left does not cost the others
    // their frame. A peer listed twice is sent to twice.
    for (PeerId peer : peers) queued += Send(peer, channel, delivery, bytes) ? 1 : 0;
    return queued;
}

const char* ToString(DeliveryKind kind) {
    switch (kind) {
    case DeliveryKind::Reliable: return "Reliable";
    case DeliveryKind::UnreliableSequenced: return "UnreliableSequenced";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "?";
}

const char* ToString(ServerEventKind kind) {
    switch (kind) {
    case ServerEventKind::PeerConnected: return "PeerConnected";
    case ServerEventKind::PeerDisconnected: return "PeerDisconnected";
    case ServerEventKind::Received: return "Received";
    }
    return "?";
}

const char* ToString(ClientEventKind kind) {
    switch (kind) {
    case ClientEventKind::Connected: return "Connected";
    case ClientEventKind::ConnectFailed: return "ConnectFailed";
    case ClientEventKind::Disconnected: return "Disconnected";
    case ClientEventKind::Received: return "Received";
    }
    return "?";
}

const char* ToString(ClientState state) {
    switch (state) {
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::Connected: return "Connected";
    case ClientState::Disconnecting: return "Disconnecting";
    }
    return "?";
}

Result<void> CheckOutgoingFrame(const TransportConfig& config, uint8_t channel, DeliveryKind delivery, size_t bytes) {
    // With the default 4 channels, channel 3 passes and channel 4 is refused.
    if (channel >= config.channelCount)
        return Result<void>::Fail(ErrorCode::InvalidArgument, fmt::format("channel {} out of range (channels 0..{})",
                                                                          channel, config.channelCount - 1));
    // The enum can hold any uint8_t value, so a cast byte is caught here before it picks a way to
    // send.
    if (delivery != DeliveryKind::Reliable && delivery != DeliveryKind::UnreliableSequenced)
        return Result<void>::Fail(ErrorCode::InvalidArgument, "unknown delivery kind");
    if (channel == ControlChannel && delivery != DeliveryKind::Reliable)
        return Result<void>::Fail(ErrorCode::InvalidArgument, "channel 0 carries reliable frames only");
    // A frame of exactly maxFrameBytes passes, and so does an empty one.
    if (bytes > config.maxFrameBytes)
        return Result<void>::Fail(ErrorCode::FrameTooLarge, fmt::format("frame of {} bytes exceeds maxFrameBytes {}",
                                                                        bytes, config.maxFrameBytes));
    return Result<void>::Ok();
}

Result<void> CheckTransportConfig(const TransportConfig& config) {
    std::vector<std::string> problems = config.Validate();
    if (problems.empty()) return Result<void>::Ok();
    return Result<void>::Fail(ErrorCode::InvalidConfig, fmt::format("{}", fmt::join(problems, "; ")));
}

}  // namespace realtime
