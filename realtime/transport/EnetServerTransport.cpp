/*
 * Runs the listening end of the transport: one ENet host serves many peers, each known to callers
 * by a PeerId that is also stored in the ENet peer's data pointer. Poll services the host, turns
 * ENet events into ServerEvents and drops peers whose disconnect was not acknowledged in time. A
 * peer asked to leave stays in m_peers, marked leaving, until its disconnect event or deadline.
 * Endings caused outside Poll are queued in m_pending and delivered by the next Poll. Recycle
 * returns frame buffers for Poll to reuse.
 */
#include "realtime/transport/EnetTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <enet/enet.h>
#ifndef _WIN32
#include <sys/socket.h>
#endif
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "realtime/transport/EnetShared.h"
#include "realtime/transport/HostPort.h"

namespace realtime {
namespace {

using namespace enet_detail;

// Slots beyond maxPeers, so a connect over the limit can still be answered with ServerFull instead of being
// dropped unanswered by the library.
constexpr size_t RefusalSlots = 8;
// Frame buffers kept for reuse: at most this many, each at most this large (larger frames are rare).
constexpr size_t MaxSpareBuffers = 4096;
constexpr size_t MaxSpareBufferBytes = 4096;

// Null data, as left on refused and dropped peers, reads back as 0.
PeerId PeerIdOf(const ENetPeer* peer) { return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data)); }

}  // namespace

EnetServerTransport::EnetServerTransport(TransportConfig config, std::shared_ptr<spdlog::logger> logger)
        : m_config(config), m_logger(std::move(logger)) {}

// Goes through the graceful Stop, so destruction may wait up to the disconnect timeout for peers
// to acknowledge.
EnetServerTransport::~EnetServerTransport() { Stop(); }

// A non-null m_host is what marks the server as listening, so each failure returns with it still
// null.
Result<void> EnetServerTransport::Start(std::string_view address) {
    if (m_host) return Result<void>::Fail(ErrorCode::InvalidOperation, "already listening");
    if (!m_library.ok()) return Result<void>::Fail(ErrorCode::TransportError, "the UDP library failed to initialise");
    if (auto checked = CheckTransportConfig(m_config); !checked) return checked;
    Result<HostPort> parsed = ParseHostPort(address);
    if (!parsed) return Result<void>(parsed.error());

    ENetAddress bind{};
    bind.port = parsed->port;
    if (parsed->host.empty() || parsed->host == "*") {
        bind.host = ENET_HOST_ANY;
    } else if (enet_address_set_host(&bind, parsed->host.c_str()) != 0) {
        return Result<void>::Fail(ErrorCode::InvalidArgument, fmt::format("cannot resolve host '{}'", parsed->host));
    }
    // With maxPeers 100 the host has 108 slots, and the last 8 serve only to answer refusals.
    m_host = enet_host_create(&bind, m_config.maxPeers + RefusalSlots, EnetChannels(m_config),
                              m_config.incomingBytesPerSecond, m_config.outgoingBytesPerSecond);
    if (!m_host)
        return Result<void>::Fail(ErrorCode::TransportError, fmt::format("cannot bind {}", parsed->ToString()));
    ApplyHostSettings(m_host, m_config);

    ENetAddress bound = bind;
    // Port 0 lets the system choose a port, so the real one is read back from the socket; if that
    // fails, the requested address is reported.
    if (enet_socket_get_address(m_host->socket, &bound) != 0) bound = bind;
    char ip[64] = {};
    if (enet_address_get_host_ip(&bound, ip, sizeof ip) != 0) std::strcpy(ip, "0.0.0.0");
    m_boundPort = bound.port;
    m_boundAddress = fmt::format("{}:{}", ip, bound.port);
    LoggerOf(m_logger).info("transport: listening on {} (receive buffer {} bytes)", m_boundAddress,
                            receiveBufferBytes());
    return Result<void>::Ok();
}

// Returns 0 when not listening or when the socket cannot be asked.
size_t EnetServerTransport::receiveBufferBytes() const {
    // The UDP library reads back only a socket's error state, so ask the socket itself.
    int bytes = 0;
    socklen_t length = sizeof bytes;
    if (!m_host || getsockopt(m_host->socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &length) != 0 ||
        bytes < 0)
        return 0;
    return static_cast<size_t>(bytes);
}

// Asks every peer to leave, services the host until all have gone or the timeout passes, then
// drops the rest. The resulting PeerDisconnected events wait in m_pending, which Poll still
// delivers after the host is gone.
void EnetServerTransport::Stop() {
    if (!m_host) return;
    for (auto& [id, peer] : m_peers) {
        if (peer.leaving) continue;
        enet_peer_disconnect_later(peer.peer, ToWire(WireReason::ServerShutdown));
        // Makes HandleEvent report the ending as LocalRequest, since this end asked for it.
        peer.leaving = true;
    }
    // Passing true for stopping makes HandleEvent turn away new connects and discard frames, while
    // disconnects still empty m_peers and so end the wait.
    ServiceUntil(
            m_host, m_config.disconnectTimeoutSeconds,
            [this](ENetEvent& event) { HandleEvent(event, m_pending, true); }, [this] { return m_peers.empty(); });
    for (auto& [id, peer] : m_peers) {
        // This call raises no ENet event, so the PeerDisconnected for the caller is written by
        // hand below.
        enet_peer_disconnect_now(peer.peer, ToWire(WireReason::ServerShutdown));
        peer.peer->data = nullptr;
        m_pending.push_back(ServerEvent{
                .kind = ServerEventKind::PeerDisconnected, .peer = id, .reason = DisconnectReason::LocalRequest});
    }
    m_peers.clear();
    // Deadlines left over from this run must not fire after a later Start.
    m_leaveDeadlines.Clear();
    enet_host_flush(m_host);
    enet_host_destroy(m_host);
    m_host = nullptr;
    LoggerOf(m_logger).info("transport: stopped listening on {}", m_boundAddress);
}

// Delivers queued events first, then network events, then the leave deadlines, which are compared
// with the clock just updated.
void EnetServerTransport::Poll(double nowSeconds, std::vector<ServerEvent>& events) {
    // Time never runs backwards here, and NaN or infinite values are ignored.
    if (std::isfinite(nowSeconds) && nowSeconds > m_now) m_now = nowSeconds;
    for (ServerEvent& event : m_pending) events.push_back(std::move(event));
    m_pending.clear();
    m_backlog = false;
    if (!m_host) return;

    for (size_t handled = 0;; ++handled) {
        if (handled == m_config.maxEventsPerPoll) {
            // Tells nextDueSeconds to ask for another Poll at once. With a limit of 256 and 300
            // events waiting, 44 stay in ENet's queue, where the socket's readability no longer
            // shows them.
            m_backlog = true;
            break;
        }
        ENetEvent event;
        // One service call per Poll sends what is due, reads every datagram waiting and queues their frames; the
        // other events are taken from that queue. (Each service call walks all peer slots twice; datagrams that
        // arrive meanwhile make the socket readable, so the next Poll comes at once.)
        const int result = handled == 0 ? enet_host_service(m_host, &event, 0) : enet_host_check_events(m_host, &event);
        if (result < 0) {
            // Logged once per run of failures, not on each Poll.
            if (!m_serviceFailing) LoggerOf(m_logger).warn("transport: servicing {} failed", m_boundAddress);
            m_serviceFailing = true;
            break;
        }
        m_serviceFailing = false;
        if (result == 0) break;
        HandleEvent(event, events, false);
    }

    // A peer that does not acknowledge a disconnect in time is dropped (its end will time out).
    m_leaveDeadlines.PopDue(m_now, [&](PeerId id) {
        auto it = m_peers.find(id);
        if (it == m_peers.end()) return;
        enet_peer_disconnect_now(it->second.peer, ToWire(WireReason::Request));
        // Clears the id from the slot, so the slot no longer refers to the entry erased below.
        it->second.peer->data = nullptr;
        events.push_back(ServerEvent{
                .kind = ServerEventKind::PeerDisconnected, .peer = id, .reason = DisconnectReason::LocalRequest});
        m_peers.erase(it);
    });
}

// Poll passes the caller's vector and stopping false; Stop passes m_pending and true, so what
// happens during the shutdown is kept for a later Poll.
void EnetServerTransport::HandleEvent(ENetEvent& event, std::vector<ServerEvent>& events, bool stopping) {
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        // A peer arriving during shutdown never enters m_peers, so it cannot prolong Stop's wait
        // and gets no events.
        if (stopping) {
            event.peer->data = nullptr;
            enet_peer_disconnect_now(event.peer, ToWire(WireReason::ServerShutdown));
            return;
        }
        const std::string address = PeerAddressText(event.peer);
        // Both ends must agree on the channel count, because the transport's own channel is
        // numbered right after the application's; with different counts the welcome would land on
        // the wrong channel.
        if (!IsConnectData(event.data, m_config.channelCount) || event.peer->channelCount != EnetChannels(m_config)) {
            LoggerOf(m_logger).info("transport: refused {}: incompatible transport settings", address);
            return Refuse(event.peer, ToWire(WireReason::Refused));
        }
        // Leaving peers still count: with maxPeers 100, 98 connected and 2 leaving, a new connect
        // is refused.
        if (m_peers.size() >= m_config.maxPeers) {
            LoggerOf(m_logger).info("transport: refused {}: server full ({} peers)", address, m_config.maxPeers);
            return Refuse(event.peer, ToWire(WireReason::ServerFull));
        }
        // Ids come from a counter, not from the slot, so a late call with an old id does not reach
        // a newcomer that took over the same slot.
        const PeerId id = m_nextPeer++;
        event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        ApplyPeerSettings(event.peer, m_config);
        ApplyThrottleSettings(event.peer, m_config);
        m_peers.emplace(id, Peer{.peer = event.peer});
        events.push_back(ServerEvent{.kind = ServerEventKind::PeerConnected, .peer = id, .address = address});
        // The client stays Connecting until this byte arrives. It travels reliably on the
        // transport's own channel, so frames sent at once on other channels may overtake it.
        const uint8_t welcome = WelcomeByte;
        (void)SendPacket(event.peer, static_cast<uint8_t>(m_config.channelCount), DeliveryKind::Reliable,
                         std::span<const uint8_t>(&welcome, 1));
        return;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
        ENetPacket* packet = event.packet;
        auto it = m_peers.find(PeerIdOf(event.peer));
        const DeliveryKind delivery = (packet->flags & ENET_PACKET_FLAG_RELIABLE) ? DeliveryKind::Reliable
                                                                                  : DeliveryKind::UnreliableSequenced;
        // Frames of unknown or leaving peers, on the transport's own channel, unreliable ones on the control
        // channel and oversize ones are dropped.
        const bool wanted = !stopping && it != m_peers.end() && !it->second.leaving &&
                            event.channelID < m_config.channelCount &&
                            (event.channelID != ControlChannel || delivery == DeliveryKind::Reliable) &&
                            packet->dataLength <= m_config.maxFrameBytes;
        if (wanted) {
            it->second.counters.framesReceived++;
            it->second.counters.bytesReceived += packet->dataLength;
            std::vector<uint8_t> bytes;
            // Reuses the capacity of a buffer given back through Recycle, saving an allocation;
            // assign then replaces its old contents.
            if (!m_spareBuffers.empty()) {
                bytes = std::move(m_spareBuffers.back());
                m_spareBuffers.pop_back();
            }
            bytes.assign(packet->data, packet->data + packet->dataLength);
            events.push_back(ServerEvent{.kind = ServerEventKind::Received,
                                         .peer = it->first,
                                         .channel = event.channelID,
                                         .delivery = delivery,
                                         .bytes = std::move(bytes)});
        }
        // The event holds its own copy, so the packet is freed whether the frame was wanted or
        // not.
        enet_packet_destroy(packet);
        return;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
        const PeerId id = PeerIdOf(event.peer);
        // ENet reuses the slot for later connects, so the id is read first and then cleared.
        event.peer->data = nullptr;
        auto it = m_peers.find(id);
        if (it == m_peers.end()) return;  // a refused connect finishing
        // Once this end has asked the peer to leave, the wire reason no longer matters.
        const DisconnectReason reason = it->second.leaving ? DisconnectReason::LocalRequest : FromWire(event.data);
        if (reason == DisconnectReason::Timeout)
            LoggerOf(m_logger).info("transport: peer {} ({}) timed out", id, PeerAddressText(event.peer));
        events.push_back(ServerEvent{.kind = ServerEventKind::PeerDisconnected, .peer = id, .reason = reason});
        m_peers.erase(it);
        // Otherwise nextDueSeconds would still wake the caller for a peer that is gone.
        m_leaveDeadlines.Cancel(id);
        return;
    }
    case ENET_EVENT_TYPE_NONE: return;
    }
}

// The peer never gets an id or an entry in m_peers, so its later disconnect event finds nothing
// and is not reported. It holds its slot until the disconnect completes, which is what
// RefusalSlots leaves room for.
void EnetServerTransport::Refuse(ENetPeer* peer, uint32_t wireReason) {
    peer->data = nullptr;
    ApplyPeerSettings(peer, m_config);
    // A graceful disconnect, so the reason reaches the client reliably.
    enet_peer_disconnect(peer, wireReason);
}

// Leaving peers are treated as not connected, although their entry still exists.
Result<void> EnetServerTransport::Send(PeerId peer, uint8_t channel, DeliveryKind delivery,
                                       std::span<const uint8_t> bytes) {
    if (auto checked = CheckOutgoingFrame(m_config, channel, delivery, bytes.size()); !checked) return checked;
    auto it = m_peers.find(peer);
    if (it == m_peers.end() || it->second.leaving)
        return Result<void>::Fail(ErrorCode::NotConnected, fmt::format("peer {} is not connected", peer));
    if (auto sent = SendPacket(it->second.peer, channel, delivery, bytes, &m_unreliableDropped); !sent) return sent;
    it->second.counters.framesSent++;
    it->second.counters.bytesSent += bytes.size();
    return Result<void>::Ok();
}

// Builds one packet and queues that same packet for each peer, so the bytes are copied once
// however many receive them. Returns how many queued it: three ids with one leaving give 2. An
// invalid frame gives 0 with no error detail.
size_t EnetServerTransport::SendToEach(std::span<const PeerId> peers, uint8_t channel, DeliveryKind delivery,
                                       std::span<const uint8_t> bytes) {
    if (peers.empty() || !CheckOutgoingFrame(m_config, channel, delivery, bytes.size())) return 0;
    ENetPacket* packet = MakePacket(delivery, bytes, &m_unreliableDropped);
    if (!packet) return 0;
    size_t queued = 0;
    for (PeerId id : peers) {
        auto it = m_peers.find(id);
        if (it == m_peers.end() || it->second.leaving || !QueuePacket(it->second.peer, channel, packet)) continue;
        it->second.counters.framesSent++;
        it->second.counters.bytesSent += bytes.size();
        ++queued;
    }
    // If no peer took the packet, ENet never owned it and it must be freed here.
    ReleaseIfUnqueued(packet);
    return queued;
}

void EnetServerTransport::Flush() {
    if (m_host) enet_host_flush(m_host);
}

// Starts a graceful leave: packets already queued go out first, and Poll later reports the end.
// Returns false for an unknown or already leaving peer, so the deadline is set once and not pushed
// back.
bool EnetServerTransport::Disconnect(PeerId peer) {
    auto it = m_peers.find(peer);
    if (it == m_peers.end() || it->second.leaving) return false;
    enet_peer_disconnect_later(it->second.peer, ToWire(WireReason::Request));
    it->second.leaving = true;
    // Measured from the time of the last Poll: at 50 with a 3 second timeout, the peer is dropped
    // by the first Poll at or after 53.
    m_leaveDeadlines.Schedule(peer, m_now + m_config.disconnectTimeoutSeconds);
    return true;
}

// Also works on a leaving peer, cutting its wait short. The event goes to m_pending because no
// caller's vector is at hand.
bool EnetServerTransport::DisconnectNow(PeerId peer) {
    auto it = m_peers.find(peer);
    if (it == m_peers.end()) return false;
    enet_peer_disconnect_now(it->second.peer, ToWire(WireReason::Request));
    it->second.peer->data = nullptr;
    m_pending.push_back(ServerEvent{
            .kind = ServerEventKind::PeerDisconnected, .peer = peer, .reason = DisconnectReason::LocalRequest});
    m_peers.erase(it);
    m_leaveDeadlines.Cancel(peer);
    return true;
}

std::optional<TransportStats> EnetServerTransport::peerStats(PeerId peer) const {
    auto it = m_peers.find(peer);
    if (it == m_peers.end() || it->second.leaving) return std::nullopt;
    TransportStats stats = it->second.counters;
    FillPeerStats(it->second.peer, stats);
    return stats;
}

// Call it once the events' bytes are no longer needed. A buffer with capacity 1200 is kept while
// there is room; one with 5000 is freed by the clear, as are those beyond the limit.
void EnetServerTransport::Recycle(std::vector<ServerEvent>& events) {
    for (ServerEvent& event : events)
        if (event.bytes.capacity() > 0 && event.bytes.capacity() <= MaxSpareBufferBytes &&
            m_spareBuffers.size() < MaxSpareBuffers)
            m_spareBuffers.push_back(std::move(event.bytes));
    events.clear();
}

// The socket to wait on for readability, or -1 when not listening; it is valid only until Stop.
int EnetServerTransport::waitHandle() const { return m_host ? static_cast<int>(m_host->socket) : -1; }

// Returns the current time when events are already waiting, otherwise the earliest leave deadline,
// or infinity when no peer is leaving.
double EnetServerTransport::nextDueSeconds() const {
    if (m_backlog || !m_pending.empty()) return m_now;
    return m_leaveDeadlines.next();
}

// Leaves out leaving peers, so the result can be below maxPeers while connects are still refused
// as full.
size_t EnetServerTransport::peerCount() const {
    size_t count = 0;
    for (const auto& [id, peer] : m_peers) count += peer.leaving ? 0 : 1;
    return count;
}

}  // namespace realtime
