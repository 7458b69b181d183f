/*
 * Runs the client end of an in-process connection as a state machine: Disconnected, Connecting,
 * Connected. Connect opens a link on the shared network and sends a request; Poll advances the
 * network, delivers waiting events, passes collected segments to HandleSegment and then checks the
 * time limits. However a connection finishes, End saves its statistics, releases the link and
 * reports one event, after which Connect may be called again. m_session is set whenever the state
 * is not Disconnected, and the code relies on that when it uses the session unchecked.
 */
#include "realtime/transport/LoopbackTransport.h"

#include <fmt/format.h>

namespace realtime {

LoopbackClientTransport::LoopbackClientTransport(std::shared_ptr<LoopbackNetwork> network, TransportConfig config)
        : m_network(std::move(network)), m_config(config) {
    // The network must not be null. The endpoint belongs to the object, not to one connection, so
    // it serves successive connects.
    m_endpoint = m_network->AddEndpoint("client");
}

LoopbackClientTransport::~LoopbackClientTransport() {
    // Must come before the endpoint is removed, since the notice is sent from it. The event this
    // queues is never delivered, as no Poll follows.
    Disconnect();
    m_network->RemoveEndpoint(m_endpoint);
}

std::string LoopbackClientTransport::localAddress() const { return m_network->endpointName(m_endpoint); }

Result<void> LoopbackClientTransport::Connect(std::string_view address) {
    // The checks come before any change, so a failed Connect leaves the state and the last
    // statistics as they were.
    if (m_state != ClientState::Disconnected)
        return Result<void>::Fail(ErrorCode::InvalidOperation,
                                  fmt::format("cannot connect while {}", ToString(m_state)));
    if (auto checked = CheckTransportConfig(m_config); !checked) return checked;
    if (address.empty()) return Result<void>::Fail(ErrorCode::InvalidArgument, "empty loopback address");

    // Nobody listening is found out the way a real network does: the connect times out.
    const std::optional<uint64_t> server = m_network->FindListener(address);
    // The server may be absent here; a link is made all the same and the attempt runs until its
    // deadline.
    m_link = m_network->NewLink(m_endpoint, server);
    // A new session for each connection keeps counters and sequence numbers of the previous one
    // out of it.
    m_session.emplace(m_config.channelCount);
    m_lastStats = {};
    // The deadline is on the network's clock: at 12.0 with a 5 s limit, the first Poll whose time
    // reaches 17.0 fails the attempt.
    m_connectDeadline = m_network->now() + m_config.connectTimeoutSeconds;
    m_state = ClientState::Connecting;
    m_network->Transmit(m_endpoint,
                        LoopbackSegment{.kind = LoopbackSegmentKind::ConnectRequest,
                                        .link = m_link,
                                        .channelCount = m_config.channelCount},
                        LoopbackSendMode::Ordered);
    return Result<void>::Ok();
}

void LoopbackClientTransport::Poll(double nowSeconds, std::vector<ClientEvent>& events) {
    const double now = m_network->Advance(m_endpoint, nowSeconds);
    // Events queued by Leave go first, so the end of an old connection is reported before anything
    // from a newer one.
    for (ClientEvent& event : m_pending) events.push_back(std::move(event));
    m_pending.clear();

    m_incoming.clear();
    m_network->Collect(m_endpoint, m_config.maxEventsPerPoll, m_incoming);
    // Segments are handled before the time checks, so an accept collected in the same Poll as the
    // deadline still wins. If one of them ends the connection, the rest of the batch is no longer
    // current.
    for (LoopbackSegment& segment : m_incoming) HandleSegment(segment, events);

    if (m_state == ClientState::Connecting && now >= m_connectDeadline) {
        End(ClientEventKind::ConnectFailed, DisconnectReason::Timeout, events);
    } else if (m_state == ClientState::Connected &&
               (m_network->isLinkBroken(m_link) ||
                now - m_network->PeerLastHeard(m_link, m_endpoint) > m_config.peerTimeoutSeconds)) {
        // Break the link before End, which releases it. Silence must exceed the limit: last heard
        // at 5.0 with a 10 s limit, the connection still holds at 15.0.
        m_network->BreakLink(m_link);
        End(ClientEventKind::Disconnected, DisconnectReason::Timeout, events);
    }
}

void LoopbackClientTransport::HandleSegment(LoopbackSegment& segment, std::vector<ClientEvent>& events) {
    // The link number separates connections: late segments of an earlier one cannot touch the
    // present one.
    const bool current = m_state != ClientState::Disconnected && segment.link == m_link;
    if (!current) {
        // A server accepted a connect this end has given up: tell it, so it does not keep a dead peer.
        if (segment.kind == LoopbackSegmentKind::ConnectAccept)
            m_network->TransmitTo(m_endpoint, segment.from,
                                  LoopbackSegment{.kind = LoopbackSegmentKind::Disconnect,
                                                  .link = segment.link,
                                                  .reason = DisconnectReason::RemoteRequest},
                                  LoopbackSendMode::Ordered);
        return;
    }
    switch (segment.kind) {
    case LoopbackSegmentKind::ConnectAccept:
        // A repeated accept is ignored, so Connected is reported once per connection.
        if (m_state != ClientState::Connecting) return;
        m_state = ClientState::Connected;
        events.push_back(ClientEvent{.kind = ClientEventKind::Connected});
        return;
    case LoopbackSegmentKind::ConnectRefuse:
        if (m_state == ClientState::Connecting) End(ClientEventKind::ConnectFailed, segment.reason, events);
        return;
    case LoopbackSegmentKind::Data:
        if (m_state != ClientState::Connected) return;
        // A frame the session rejects, or one over the size limit, is dropped with no event and is
        // not counted as received.
        if (!m_session->Accept(segment.channel, segment.delivery, segment.sequence)) return;
        if (segment.bytes.size() > m_config.maxFrameBytes) return;
        // Count before the move below, which takes the bytes out of the segment.
        m_session->CountReceived(segment.bytes.size());
        events.push_back(ClientEvent{.kind = ClientEventKind::Received,
                                     .channel = segment.channel,
                                     .delivery = segment.delivery,
                                     .bytes = std::move(segment.bytes)});
        return;
    case LoopbackSegmentKind::Disconnect:
        // The other end can close before this one has seen an accept; the caller then gets
        // ConnectFailed, as it was never told Connected.
        End(m_state == ClientState::Connected ? ClientEventKind::Disconnected : ClientEventKind::ConnectFailed,
            segment.reason, events);
        return;
    case LoopbackSegmentKind::ConnectRequest: return;  // not for a client
    }
}

// The order matters: the statistics need both the session and the link, so they are saved before
// either is given up. Callers pick the kind from m_state beforehand, because it is reset here.
void LoopbackClientTransport::End(ClientEventKind kind, DisconnectReason reason, std::vector<ClientEvent>& events) {
    if (m_session) {
        m_lastStats = m_session->counters();
        m_network->FillLinkStats(m_link, m_endpoint, m_lastStats);
    }
    m_network->ReleaseLink(m_link, m_endpoint);
    m_session.reset();
    m_state = ClientState::Disconnected;
    events.push_back(ClientEvent{.kind = kind, .reason = reason});
}

Result<void> LoopbackClientTransport::Send(uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes) {
    // Frame checks come before the state check, so a bad frame gets its own error even when not
    // connected.
    if (auto checked = CheckOutgoingFrame(m_config, channel, delivery, bytes.size()); !checked) return checked;
    if (m_state != ClientState::Connected)
        return Result<void>::Fail(ErrorCode::NotConnected, fmt::format("cannot send while {}", ToString(m_state)));
    // The sequence number is drawn only after the checks pass, so a refused send leaves no gap in
    // the numbering.
    LoopbackSegment segment{.kind = LoopbackSegmentKind::Data,
                            .link = m_link,
                            .channel = channel,
                            .delivery = delivery,
                            .sequence = m_session->NextSequence(channel, delivery),
                            .bytes = std::vector<uint8_t>(bytes.begin(), bytes.end())};
    // Counts what is handed to the network, whether or not it arrives.
    m_session->CountSent(bytes.size());
    m_network->Transmit(m_endpoint, std::move(segment),
                        delivery == DeliveryKind::Reliable ? LoopbackSendMode::Reliable : LoopbackSendMode::Unreliable);
    return Result<void>::Ok();
}

// Both ways of leaving finish locally at once and differ only in the mode the notice is sent with.
void LoopbackClientTransport::Disconnect() { Leave(DisconnectReason::LocalRequest, LoopbackSendMode::Ordered); }

void LoopbackClientTransport::DisconnectNow() { Leave(DisconnectReason::LocalRequest, LoopbackSendMode::Notice); }

void LoopbackClientTransport::Leave(DisconnectReason localReason, LoopbackSendMode mode) {
    // Makes a second call harmless: no further notice and no further event.
    if (m_state == ClientState::Disconnected) return;
    const ClientEventKind kind =
            m_state == ClientState::Connected ? ClientEventKind::Disconnected : ClientEventKind::ConnectFailed;
    // While connecting the request may already have been accepted: the notice follows it on the same link.
    m_network->Transmit(m_endpoint,
                        LoopbackSegment{.kind = LoopbackSegmentKind::Disconnect,
                                        .link = m_link,
                                        .reason = DisconnectReason::RemoteRequest},
                        mode);
    // Comes after the notice, which needs m_link. With no event list at hand, the event waits in
    // m_pending for the next Poll. The caller sees the local reason, while the notice says
    // RemoteRequest because that is how the other end sees it.
    End(kind, localReason, m_pending);
}

std::optional<double> LoopbackClientTransport::lastHeardSeconds() const {
    // The loopback network models the other end's liveness (its Polls), which is what a real transport's
    // acknowledgements and keep-alives tell.
    if (m_state != ClientState::Connected) return std::nullopt;
    return m_network->PeerLastHeard(m_link, m_endpoint);
}

TransportStats LoopbackClientTransport::stats() const {
    // After an end the saved figures stay readable until the next successful Connect clears them.
    if (!m_session) return m_lastStats;
    TransportStats stats = m_session->counters();
    m_network->FillLinkStats(m_link, m_endpoint, stats);
    return stats;
}

}  // namespace realtime
