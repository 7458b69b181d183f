#pragma once
// The UDP transports (ENet). Library headers stay in the .cpp files.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "realtime/transport/DeadlineQueue.h"
#include "realtime/transport/EnetLibrary.h"
#include "realtime/transport/Transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace spdlog {
class logger;
}

namespace realtime {

/// A UDP server. Start("127.0.0.1:0") binds a free port (see boundPort()). Reliable frames map to reliable
/// packets on their channel, unreliable sequenced frames to unreliable packets, which the library sequences
/// per channel. A connect completes only with the transport's welcome, so a client never counts as connected
/// to a server that refused it. The library keeps its own retransmission and keep-alive timers; this
/// transport's own deadlines run on the Poll clock.
class EnetServerTransport final : public ServerTransport {
public:
    /// logger: where refusals and socket problems are logged (null: the default logger).
    explicit EnetServerTransport(TransportConfig config = {}, std::shared_ptr<spdlog::logger> logger = {});
    /// Stop(): a bounded graceful disconnect of every peer.
    ~EnetServerTransport() override;
    EnetServerTransport(const EnetServerTransport&) = delete;
    EnetServerTransport& operator=(const EnetServerTransport&) = delete;

    Result<void> Start(std::string_view address) override;
    void Stop() override;
    bool isListening() const override { return m_host != nullptr; }
    std::string boundAddress() const override { return m_host ? m_boundAddress : std::string(); }
    /// The bound UDP port (0 when not listening).
    uint16_t boundPort() const { return m_host ? m_boundPort : 0; }
    /// The socket's kernel receive buffer as the system granted it, bytes; 0 when not started.
    size_t receiveBufferBytes() const;

    void Poll(double nowSeconds, std::vector<ServerEvent>& events) override;
    Result<void> Send(PeerId peer, uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes) override;
    /// One packet, referenced by every peer's queue. An unreliable one freed unsent by all of them counts once
    /// in unreliableDropped.
    size_t SendToEach(std::span<const PeerId> peers, uint8_t channel, DeliveryKind delivery,
                      std::span<const uint8_t> bytes) override;
    void Flush() override;
    bool Disconnect(PeerId peer) override;
    bool DisconnectNow(PeerId peer) override;

    std::optional<TransportStats> peerStats(PeerId peer) const override;
    size_t peerCount() const override;
    const TransportConfig& config() const override { return m_config; }
    int waitHandle() const override;
    double nextDueSeconds() const override;
    uint64_t unreliableDropped() const override { return m_unreliableDropped; }
    void Recycle(std::vector<ServerEvent>& events) override;

private:
    struct Peer {
        _ENetPeer* peer = nullptr;
        bool leaving = false;  // Disconnect was called; waiting for the acknowledgement (see m_leaveDeadlines)
        TransportStats counters{};
    };

    void HandleEvent(_ENetEvent& event, std::vector<ServerEvent>& events, bool stopping);
    void Refuse(_ENetPeer* peer, uint32_t wireReason);

    EnetLibraryGuard m_library;
    TransportConfig m_config;
    std::shared_ptr<spdlog::logger> m_logger;
    _ENetHost* m_host = nullptr;
    std::string m_boundAddress;
    uint16_t m_boundPort = 0;
    double m_now = 0.0;
    bool m_serviceFailing = false;  // logged once until servicing works again
    bool m_backlog = false;         // the last Poll stopped at maxEventsPerPoll with events left
    uint64_t m_unreliableDropped = 0;
    PeerId m_nextPeer = 1;
    std::map<PeerId, Peer> m_peers;
    DeadlineQueue<PeerId> m_leaveDeadlines;  // leaving peers: dropped when they have not acknowledged by then
    std::vector<ServerEvent> m_pending;
    std::vector<std::vector<uint8_t>> m_spareBuffers;  // frame buffers of handled events, for the next frames
};

/// A UDP client. Connect("host:port") resolves the host at once (a name may block for the look-up).
class EnetClientTransport final : public ClientTransport {
public:
    explicit EnetClientTransport(TransportConfig config = {}, std::shared_ptr<spdlog::logger> logger = {});
    /// A bounded graceful disconnect when connected.
    ~EnetClientTransport() override;
    EnetClientTransport(const EnetClientTransport&) = delete;
    EnetClientTransport& operator=(const EnetClientTransport&) = delete;

    Result<void> Connect(std::string_view address) override;
    void Poll(double nowSeconds, std::vector<ClientEvent>& events) override;
    Result<void> Send(uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes) override;
    void Flush() override;
    void Disconnect() override;
    void DisconnectNow() override;

    ClientState state() const override { return m_state; }
    TransportStats stats() const override;
    std::optional<double> lastHeardSeconds() const override;
    const TransportConfig& config() const override { return m_config; }

private:
    void HandleEvent(_ENetEvent& event, std::vector<ClientEvent>& events);
    void Finish(ClientEventKind kind, DisconnectReason reason, std::vector<ClientEvent>& events);
    void CloseHost();

    EnetLibraryGuard m_library;
    TransportConfig m_config;
    std::shared_ptr<spdlog::logger> m_logger;
    _ENetHost* m_host = nullptr;
    _ENetPeer* m_peer = nullptr;
    ClientState m_state = ClientState::Disconnected;
    bool m_linkUp = false;          // the library connected; the welcome has not come yet
    bool m_serviceFailing = false;  // logged once until servicing works again
    double m_now = 0.0;
    std::optional<double> m_deadline;  // connect or disconnect deadline, seconds, Poll clock
    std::vector<ClientEvent> m_early;  // frames that overtook the welcome
    std::vector<ClientEvent> m_pending;
    TransportStats m_counters;
    TransportStats m_lastStats;
};

}  // namespace realtime
