#pragma once
// A bare room-service client for server tests: a loopback transport, the codec and an inbox. It sends any
// message or any bytes and keeps every decoded reply in arrival order; it has no rules of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Protocol.h"
#include "realtime/transport/LoopbackTransport.h"

namespace hvtest {

class RawProtocolClient {
public:
    explicit RawProtocolClient(std::shared_ptr<realtime::LoopbackNetwork> network,
                               realtime::TransportConfig config = {});

    /// Starts the transport connect to a loopback server name.
    realtime::Result<void> Connect(std::string_view address);
    /// Collects what arrived by nowSeconds; decodes frames into the inbox.
    void Poll(double nowSeconds);
    /// Ends the transport connection (the server sees a disconnect).
    void Disconnect() { m_transport.Disconnect(); }

    bool isConnected() const { return m_transport.isConnected(); }
    /// True once a Disconnected or ConnectFailed event came.
    bool wasDisconnected() const { return m_disconnected; }

    /// Encodes and sends a message: reliable on channel 0, or, when the message's lane is unreliable, on
    /// channel 1 + eventChannel % (channelCount - 1) (the room server's convention).
    realtime::Result<void> TrySend(const realtime::AnyMessage& message);
    /// TrySend that fails the running test when the message cannot be sent.
    void Send(const realtime::AnyMessage& message);
    /// Sends raw bytes as they are; fails the running test when the transport refuses them.
    void SendRaw(std::span<const uint8_t> bytes, uint8_t channel = realtime::ControlChannel,
                 realtime::DeliveryKind delivery = realtime::DeliveryKind::Reliable);

    /// Every decoded message received since the last Clear, in arrival order.
    const std::vector<realtime::AnyMessage>& received() const { return m_received; }
    /// Frames that did not decode (a correct server sends none).
    size_t undecodableFrames() const { return m_undecodable; }
    void Clear() { m_received.clear(); }

    /// The received messages of one type, in order.
    template <class T>
    std::vector<T> All() const {
        std::vector<T> out;
        for (const auto& m : m_received)
            if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
        return out;
    }
    template <class T>
    size_t Count() const {
        size_t n = 0;
        for (const auto& m : m_received) n += std::holds_alternative<T>(m) ? 1 : 0;
        return n;
    }
    /// The last received message of type T, or null.
    template <class T>
    const T* Last() const {
        for (auto it = m_received.rbegin(); it != m_received.rend(); ++it)
            if (const T* t = std::get_if<T>(&*it)) return t;
        return nullptr;
    }
    /// The types received, in order (for ordering checks).
    std::vector<realtime::MessageType> Types() const;

    realtime::LoopbackClientTransport& transport() { return m_transport; }

private:
    realtime::LoopbackClientTransport m_transport;
    std::vector<realtime::ClientEvent> m_events;
    std::vector<realtime::AnyMessage> m_received;
    size_t m_undecodable = 0;
    bool m_disconnected = false;
};

}  // namespace hvtest
