/*
 * Runs the server end of the simulated network, turning segments collected from its endpoint into
 * events for the caller. Poll drives everything inbound: it hands out queued events, processes due
 * segments through HandleSegment, then drops peers that fell silent or whose link was broken. Send
 * and the disconnect calls push segments straight into the network, while the local disconnect
 * event waits in m_pending for the next Poll. m_peers and m_peerByLink describe the same
 * connections by peer id and by link, so they are filled together on connect and emptied together
 * in Forget.
 */
#include "realtime/transport/LoopbackTransport.h"

#include <fmt/format.h>

namespace realtime {

// The endpoint exists from construction, but the config is only checked in Start. The network
// pointer must not be null, as it is used at once.
LoopbackServerTransport::LoopbackServerTransport(std::shared_ptr<LoopbackNetwork> network, TransportConfig config)
        : m_network(std::move(network)), m_config(config) {
    m_endpoint = m_network->AddEndpoint("server");
}

// Stop comes first so that peers get a ServerShutdown notice; those segments sit in the clients'
// inboxes and survive the removal of this endpoint.
LoopbackServerTransport::~LoopbackServerTransport() {
    Stop();
    m_network->RemoveEndpoint(m_endpoint);
}

Result<void> LoopbackServerTransport::Start(std::string_view address) {
    if (m_listening) return Result<void>::Fail(ErrorCode::InvalidOperation, "already listening");
    // The config is checked before the address is claimed, so a failed Start leaves no listener
    // behind.
    if (auto checked = CheckTransportConfig(m_config); !checked) return checked;
    if (auto listened = m_network->Listen(m_endpoint, address); !listened) return listened;
    m_address = std::string(address);
    m_listening = true;
    return Result<void>::Ok();
}

void LoopbackServerTransport::Stop() {
    // EndPeer erases the entry, so the loop takes the first peer afresh each time instead of
    // holding an iterator. The resulting local events stay queued until a later Poll.
    while (!m_peers.empty())
        EndPeer(m_peers.begin()->first, DisconnectReason::ServerShutdown, LoopbackSendMode::Ordered);
    m_network->Unlisten(m_endpoint);
    m_listening = false;
}

void LoopbackServerTransport::Poll(double nowSeconds, std::vector<ServerEvent>& events) {
    const double now = m_network->Advance(m_endpoint, nowSeconds);
    for (ServerEvent& event : m_pending) events.push_back(std::move(event));
    m_pending.clear();

    m_incoming.clear();
    // The limit caps segments taken, not events returned: queued events and timeouts come on top
    // of it.
    m_network->Collect(m_endpoint, m_config.maxEventsPerPoll, m_incoming);
    for (LoopbackSegment& segment : m_incoming) HandleSegment(segment, events);

    // Runs after the segments, so a peer whose Disconnect arrived in this Poll is reported with
    // its own reason and not as a timeout.
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        const Peer& peer = it->second;
        // The comparison is strict: with a timeout of 10 s and a peer last heard at 5, it survives
        // at 15 and goes just after.
        const bool silent = now - m_network->PeerLastHeard(peer.link, m_endpoint) > m_config.peerTimeoutSeconds;
        if (!silent && !m_network->isLinkBroken(peer.link)) {
            ++it;
            continue;
        }
        // Must precede Forget, which releases the link; the mark is how the client learns at its
        // next Poll that this end gave up.
        m_network->BreakLink(peer.link);
        events.push_back(ServerEvent{
                .kind = ServerEventKind::PeerDisconnected, .peer = it->first, .reason = DisconnectReason::Timeout});
        // Forget erases the current element, so the successor is fetched beforehand.
        auto next = std::next(it);
        Forget(it);
        it = next;
    }
}

void LoopbackServerTransport::HandleSegment(LoopbackSegment& segment, std::vector<ServerEvent>& events) {
    auto known = m_peerByLink.find(segment.link);
    switch (segment.kind) {
    case LoopbackSegmentKind::ConnectRequest: {
        if (known != m_peerByLink.end()) return;  // a copy
        if (!m_listening) {
            // No answer is sent. The release fixes the time this end was last heard, so the client
            // sees growing silence.
            m_network->ReleaseLink(segment.link, m_endpoint);
            return;
        }
        // A channel mismatch is reported even when the server is also full, since it is tested
        // first. Neither case creates a peer.
        if (segment.channelCount != m_config.channelCount) return Refuse(segment, DisconnectReason::Refused);
        if (m_peers.size() >= m_config.maxPeers) return Refuse(segment, DisconnectReason::ServerFull);
        const PeerId id = m_nextPeer++;
        m_peers.emplace(id, Peer{segment.link, segment.from, LoopbackSession(m_config.channelCount)});
        m_peerByLink.emplace(segment.link, id);
        events.push_back(ServerEvent{
                .kind = ServerEventKind::PeerConnected, .peer = id, .address = m_network->endpointName(segment.from)});
        // Sent as Ordered so that data the server sends afterwards on this link cannot arrive
        // before the accept.
        m_network->Transmit(m_endpoint,
                            LoopbackSegment{.kind = LoopbackSegmentKind::ConnectAccept, .link = segment.link},
                            LoopbackSendMode::Ordered);
        return;
    }
    case LoopbackSegmentKind::Data: {
        // Data can still arrive after this side ended the peer; it is dropped without an event.
        if (known == m_peerByLink.end()) return;
        Peer& peer = m_peers.at(known->second);
        // Segments the session rejects, such as repeats, stop here and are left out of the
        // received counters.
        if (!peer.session.Accept(segment.channel, segment.delivery, segment.sequence)) return;
        if (segment.bytes.size() > m_config.maxFrameBytes) return;
        peer.session.CountReceived(segment.bytes.size());
        events.push_back(ServerEvent{.kind = ServerEventKind::Received,
                                     .peer = known->second,
                                     .channel = segment.channel,
                                     .delivery = segment.delivery,
                                     .bytes = std::move(segment.bytes)});
        return;
    }
    case LoopbackSegmentKind::Disconnect: {
        if (known == m_peerByLink.end()) return;
        // The event is built before Forget, which erases the map entry that known points to.
        events.push_back(ServerEvent{
                .kind = ServerEventKind::PeerDisconnected, .peer = known->second, .reason = segment.reason});
        Forget(m_peers.find(known->second));
        return;
    }
    case LoopbackSegmentKind::ConnectAccept:
    case LoopbackSegmentKind::ConnectRefuse: return;  // not for a server
    }
}

// Sent outside the link's ordering, so what Ordered brings here is resending instead of loss. With
// the server's side released, the link disappears once the client lets go too.
void LoopbackServerTransport::Refuse(const LoopbackSegment& request, DisconnectReason reason) {
    m_network->TransmitTo(
            m_endpoint, request.from,
            LoopbackSegment{.kind = LoopbackSegmentKind::ConnectRefuse, .link = request.link, .reason = reason},
            LoopbackSendMode::Ordered);
    m_network->ReleaseLink(request.link, m_endpoint);
}

// Both checks come before NextSequence, so a rejected send uses up no sequence number. Success
// means the frame was handed to the network, not that it arrived.
Result<void> LoopbackServerTransport::Send(PeerId peer, uint8_t channel, DeliveryKind delivery,
                                           std::span<const uint8_t> bytes) {
    if (auto checked = CheckOutgoingFrame(m_config, channel, delivery, bytes.size()); !checked) return checked;
    auto it = m_peers.find(peer);
    if (it == m_peers.end())
        return Result<void>::Fail(ErrorCode::NotConnected, fmt::format("peer {} is not connected", peer));
    Peer& p = it->second;
    LoopbackSegment segment{.kind = LoopbackSegmentKind::Data,
                            .link = p.link,
                            .channel = channel,
                            .delivery = delivery,
                            .sequence = p.session.NextSequence(channel, delivery),
                            .bytes = std::vector<uint8_t>(bytes.begin(), bytes.end())};
    p.session.CountSent(bytes.size());
    m_network->Transmit(m_endpoint, std::move(segment),
                        delivery == DeliveryKind::Reliable ? LoopbackSendMode::Reliable : LoopbackSendMode::Unreliable);
    return Result<void>::Ok();
}

bool LoopbackServerTransport::Disconnect(PeerId peer) {
    return EndPeer(peer, DisconnectReason::RemoteRequest, LoopbackSendMode::Ordered);
}

// The notice may overtake earlier data or be lost. If lost, the client notices through the
// released link's silence.
bool LoopbackServerTransport::DisconnectNow(PeerId peer) {
    return EndPeer(peer, DisconnectReason::RemoteRequest, LoopbackSendMode::Notice);
}

// The two ends see different reasons: the peer gets remoteReason, the local caller LocalRequest.
// Transmit must run before Forget, while the peer's link id is still at hand. An unknown or
// already ended peer returns false and queues nothing.
bool LoopbackServerTransport::EndPeer(PeerId peer, DisconnectReason remoteReason, LoopbackSendMode mode) {
    auto it = m_peers.find(peer);
    if (it == m_peers.end()) return false;
    m_network->Transmit(
            m_endpoint,
            LoopbackSegment{.kind = LoopbackSegmentKind::Disconnect, .link = it->second.link, .reason = remoteReason},
            mode);
    m_pending.push_back(ServerEvent{
            .kind = ServerEventKind::PeerDisconnected, .peer = peer, .reason = DisconnectReason::LocalRequest});
    Forget(it);
    return true;
}

// The peer entry is erased last because both earlier steps read the link id from it. The iterator
// is invalid afterwards.
void LoopbackServerTransport::Forget(std::map<PeerId, Peer>::iterator it) {
    m_network->ReleaseLink(it->second.link, m_endpoint);
    m_peerByLink.erase(it->second.link);
    m_peers.erase(it);
}

std::optional<TransportStats> LoopbackServerTransport::peerStats(PeerId peer) const {
    auto it = m_peers.find(peer);
    if (it == m_peers.end()) return std::nullopt;
    // Works on a copy of the session's counters, so filling in the link's round trip and loss does
    // not alter the session.
    TransportStats stats = it->second.session.counters();
    m_network->FillLinkStats(it->second.link, m_endpoint, stats);
    return stats;
}

}  // namespace realtime
