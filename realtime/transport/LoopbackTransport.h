#pragma once
// The in-process transports over a LoopbackNetwork.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/LoopbackSession.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// A server on a loopback network. Frames are on the network as soon as Send returns (Flush has nothing
/// to do); they arrive at the receiver's first Poll at or after their due time.
class LoopbackServerTransport final : public ServerTransport {
public:
    explicit LoopbackServerTransport(std::shared_ptr<LoopbackNetwork> network, TransportConfig config = {});
    /// Stops (every peer is told) and leaves the network.
    ~LoopbackServerTransport() override;
    LoopbackServerTransport(const LoopbackServerTransport&) = delete;
    LoopbackServerTransport& operator=(const LoopbackServerTransport&) = delete;

    Result<void> Start(std::string_view address) override;
    void Stop() override;
    bool isListening() const override { return m_listening; }
    std::string boundAddress() const override { return m_listening ? m_address : std::string(); }

    void Poll(double nowSeconds, std::vector<ServerEvent>& events) override;
    Result<void> Send(PeerId peer, uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes) override;
    void Flush() override {}
    bool Disconnect(PeerId peer) override;
    bool DisconnectNow(PeerId peer) override;

    std::optional<TransportStats> peerStats(PeerId peer) const override;
    size_t peerCount() const override { return m_peers.size(); }
    const TransportConfig& config() const override { return m_config; }

private:
    struct Peer {
        uint64_t link = 0;
        uint64_t endpoint = 0;
        LoopbackSession session;
    };

    void HandleSegment(LoopbackSegment& segment, std::vector<ServerEvent>& events);
    void Refuse(const LoopbackSegment& request, DisconnectReason reason);
    bool EndPeer(PeerId peer, DisconnectReason remoteReason, LoopbackSendMode mode);
    void Forget(std::map<PeerId, Peer>::iterator it);

    std::shared_ptr<LoopbackNetwork> m_network;
    TransportConfig m_config;
    uint64_t m_endpoint = 0;
    bool m_listening = false;
    std::string m_address;
    PeerId m_nextPeer = 1;
    std::map<PeerId, Peer> m_peers;
    std::unordered_map<uint64_t, PeerId> m_peerByLink;
    std::vector<ServerEvent> m_pending;  // events of local actions, handed out at the next Poll
    std::vector<LoopbackSegment> m_incoming;
};

/// A client on a loopback network.
class LoopbackClientTransport final : public ClientTransport {
public:
    explicit LoopbackClientTransport(std::shared_ptr<LoopbackNetwork> network, TransportConfig config = {});
    /// Disconnects (the server is told) and leaves the network.
    ~LoopbackClientTransport() override;
    LoopbackClientTransport(const LoopbackClientTransport&) = delete;
    LoopbackClientTransport& operator=(const LoopbackClientTransport&) = delete;

    Result<void> Connect(std::string_view address) override;
    void Poll(double nowSeconds, std::vector<ClientEvent>& events) override;
    Result<void> Send(uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes) override;
    void Flush() override {}
    void Disconnect() override;
    void DisconnectNow() override;

    ClientState state() const override { return m_state; }
    TransportStats stats() const override;
    std::optional<double> lastHeardSeconds() const override;
    const TransportConfig& config() const override { return m_config; }
    /// This end's address as the server reports it ("client-<n>").
    std::string localAddress() const;

private:
    void HandleSegment(LoopbackSegment& segment, std::vector<ClientEvent>& events);
    void End(ClientEventKind kind, DisconnectReason reason, std::vector<ClientEvent>& events);
    void Leave(DisconnectReason localReason, LoopbackSendMode mode);

    std::shared_ptr<LoopbackNetwork> m_network;
    TransportConfig m_config;
    uint64_t m_endpoint = 0;
    ClientState m_state = ClientState::Disconnected;
    uint64_t m_link = 0;
    double m_connectDeadline = 0.0;
    std::optional<LoopbackSession> m_session;
    TransportStats m_lastStats;
    std::vector<ClientEvent> m_pending;
    std::vector<LoopbackSegment> m_incoming;
};

}  // namespace realtime
