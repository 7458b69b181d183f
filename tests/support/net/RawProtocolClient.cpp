/*
 * Pairs a loopback transport with the message codec so that a test can talk to a room server
 * directly. Poll must be called to move anything into the inbox: it drains transport events,
 * decodes frames and notes a lost connection. Sending goes either through the codec (TrySend,
 * Send) or straight to the transport (SendRaw).
 */
#include "tests/support/net/RawProtocolClient.h"

#include <gtest/gtest.h>

namespace hvtest {

using namespace realtime;

RawProtocolClient::RawProtocolClient(std::shared_ptr<LoopbackNetwork> network, TransportConfig config)
        : m_transport(std::move(network), config) {}

Result<void> RawProtocolClient::Connect(std::string_view address) {
    // Only the flag starts afresh; the inbox and the undecodable count carry over from an earlier
    // connection.
    m_disconnected = false;
    return m_transport.Connect(address);
}

void RawProtocolClient::Poll(double nowSeconds) {
    // Events last for one poll, while decoded messages pile up until Clear.
    m_events.clear();
    m_transport.Poll(nowSeconds, m_events);
    for (ClientEvent& event : m_events) {
        switch (event.kind) {
        case ClientEventKind::Received: {
            CodecLimits limits;
            // The codec gets the transport's own frame limit, so both judge size by the same
            // number.
            limits.maxFrameBytes = m_transport.config().maxFrameBytes;
            auto decoded = DecodeMessage(event.bytes, limits);
            if (decoded)
                m_received.push_back(std::move(decoded).value());
            else
                ++m_undecodable;
            break;
        }
        case ClientEventKind::ConnectFailed:
        case ClientEventKind::Disconnected: m_disconnected = true; break;
        case ClientEventKind::Connected: break;
        }
    }
}

Result<void> RawProtocolClient::TrySend(const AnyMessage& message) {
    CodecLimits limits;
    limits.maxFrameBytes = m_transport.config().maxFrameBytes;
    auto frame = EncodeMessage(message, limits);
    if (!frame) return Result<void>(frame.error());
    const size_t channels = m_transport.config().channelCount;
    // With a single channel the remainder below would divide by zero, so unreliable messages then
    // go out reliably on the control channel.
    if (LaneFor(message) == DeliveryLane::Unreliable && channels > 1) {
        const auto* raise = std::get_if<RaiseEvent>(&message);
        const uint8_t eventChannel = raise ? raise->channel : 0;
        // Keeps channel 0 free of events: with 4 channels, event channel 5 maps to 1 + 5 % 3 = 3
        // and event channel 3 wraps to 1. Unreliable messages other than RaiseEvent use channel 1.
        return m_transport.Send(static_cast<uint8_t>(1 + eventChannel % (channels - 1)),
                                DeliveryKind::UnreliableSequenced, *frame);
    }
    return m_transport.Send(ControlChannel, DeliveryKind::Reliable, *frame);
}

void RawProtocolClient::Send(const AnyMessage& message) {
    auto sent = TrySend(message);
    // ADD_FAILURE does not stop the test, so the lines after a failed Send still run.
    if (!sent) ADD_FAILURE() << "cannot send " << Describe(message) << ": " << sent.error().ToString();
}

void RawProtocolClient::SendRaw(std::span<const uint8_t> bytes, uint8_t channel, DeliveryKind delivery) {
    auto sent = m_transport.Send(channel, delivery, bytes);
    if (!sent) ADD_FAILURE() << "cannot send " << bytes.size() << " raw bytes: " << sent.error().ToString();
}

std::vector<MessageType> RawProtocolClient::Types() const {
    std::vector<MessageType> types;
    types.reserve(m_received.size());
    for (const auto& m : m_received) types.push_back(TypeOf(m));
    return types;
}

}  // namespace hvtest
