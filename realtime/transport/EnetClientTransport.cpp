/*
 * Runs the client end of one ENet connection through the states Disconnected, Connecting,
 * Connected and Disconnecting. Connect opens a one-peer host; after that the connection advances
 * inside Poll, which services the host, hands events to the caller and enforces the connect and
 * disconnect timeouts. A finished ENet handshake is not enough to be Connected: the server's
 * welcome byte must arrive too. Endings with an event to report go through Finish, which saves the
 * statistics and destroys the host, so Connect can be called again afterwards.
 */
#include "realtime/transport/EnetTransport.h"

#include <cmath>

#include <enet/enet.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "realtime/transport/EnetShared.h"
#include "realtime/transport/HostPort.h"

namespace realtime {
namespace {

using namespace enet_detail;

// Frames the server sent right after accepting may overtake its welcome; at most this many are kept.
constexpr size_t MaxEarlyFrames = 1024;

}  // namespace

EnetClientTransport::EnetClientTransport(TransportConfig config, std::shared_ptr<spdlog::logger> logger)
        : m_config(config), m_logger(std::move(logger)) {}

// A connected peer is closed gracefully, with queued packets sent first, so destruction may wait
// up to the disconnect timeout. A connect still in progress is dropped at once.
EnetClientTransport::~EnetClientTransport() {
    if (!m_host) return;
    if (m_state == ClientState::Connected) {
        enet_peer_disconnect_later(m_peer, ToWire(WireReason::Request));
        m_state = ClientState::Disconnecting;
    }
    if (m_state == ClientState::Disconnecting) {
        bool finished = false;
        // Received packets belong to the handler, so each is destroyed here even though nobody
        // will read it.
        ServiceUntil(
                m_host, m_config.disconnectTimeoutSeconds,
                [&finished](ENetEvent& event) {
                    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                    if (event.type == ENET_EVENT_TYPE_DISCONNECT) finished = true;
                },
                [&finished] { return finished; });
        if (!finished) enet_peer_disconnect_now(m_peer, ToWire(WireReason::Request));
    } else {
        enet_peer_disconnect_now(m_peer, ToWire(WireReason::Request));
    }
    CloseHost();
}

// Everything that can be rejected is checked before a host is created, so a failed call leaves the
// state Disconnected. Resolving a host name may block the caller.
Result<void> EnetClientTransport::Connect(std::string_view address) {
    if (m_state != ClientState::Disconnected)
        return Result<void>::Fail(ErrorCode::InvalidOperation,
                                  fmt::format("cannot connect while {}", ToString(m_state)));
    if (!m_library.ok()) return Result<void>::Fail(ErrorCode::TransportError, "the UDP library failed to initialise");
    if (auto checked = CheckTransportConfig(m_config); !checked) return checked;
    Result<HostPort> parsed = ParseHostPort(address);
    if (!parsed) return Result<void>(parsed.error());
    // An empty host, "*" and port 0 make sense for listening but name no target to connect to.
    if (parsed->host.empty() || parsed->host == "*" || parsed->port == 0)
        return Result<void>::Fail(ErrorCode::InvalidArgument,
                                  fmt::format("cannot connect to '{}': needs a host and a port", parsed->ToString()));
    ENetAddress target{};
    target.port = parsed->port;
    if (enet_address_set_host(&target, parsed->host.c_str()) != 0)
        return Result<void>::Fail(ErrorCode::InvalidArgument, fmt::format("cannot resolve host '{}'", parsed->host));

    CloseHost();
    // The null address makes a host that accepts no incoming connections; its single peer slot
    // serves the one server.
    m_host = enet_host_create(nullptr, 1, EnetChannels(m_config), m_config.incomingBytesPerSecond,
                              m_config.outgoingBytesPerSecond);
    if (!m_host) return Result<void>::Fail(ErrorCode::TransportError, "cannot open a UDP socket");
    ApplyHostSettings(m_host, m_config);
    m_peer = enet_host_connect(m_host, &target, EnetChannels(m_config), ConnectData(m_config.channelCount));
    if (!m_peer) {
        CloseHost();
        return Result<void>::Fail(ErrorCode::TransportError, "cannot start a connect");
    }
    ApplyPeerSettings(m_peer, m_config);
    m_state = ClientState::Connecting;
    // Set again by ENet's connect event; until then a welcome byte is ignored.
    m_linkUp = false;
    m_deadline.reset();  // set by the next Poll, on the caller's clock
    m_early.clear();
    m_counters = {};
    m_lastStats = {};
    return Result<void>::Ok();
}

// Must be called regularly, since timeouts and the peer's traffic are handled only here. Pending
// events go out before the host check, so an ending reported by DisconnectNow arrives although the
// host is already gone.
void EnetClientTransport::Poll(double nowSeconds, std::vector<ClientEvent>& events) {
    // The clock only moves forward; NaN, infinite or earlier times leave m_now as it was.
    if (std::isfinite(nowSeconds) && nowSeconds > m_now) m_now = nowSeconds;
    for (ClientEvent& event : m_pending) events.push_back(std::move(event));
    m_pending.clear();
    if (!m_host) return;

    // The host is tested on each round because HandleEvent may finish the connection and destroy
    // it.
    for (size_t handled = 0; handled < m_config.maxEventsPerPoll && m_host; ++handled) {
        ENetEvent event;
        const int result = enet_host_service(m_host, &event, 0);
        if (result < 0) {
            // Warns once per run of failures; the next successful service call arms the warning
            // again.
            if (!m_serviceFailing) LoggerOf(m_logger).warn("transport: servicing the connection failed");
            m_serviceFailing = true;
            break;
        }
        m_serviceFailing = false;
        if (result == 0) break;
        HandleEvent(event, events);
    }
    if (!m_host) return;

    if (m_state == ClientState::Connecting || m_state == ClientState::Disconnecting) {
        const double timeout =
                m_state == ClientState::Connecting ? m_config.connectTimeoutSeconds : m_config.disconnectTimeoutSeconds;
        // The wait starts at the first Poll in this state, not at the call that began it: with a 5
        // second timeout and a first Poll at 100, it ends at the first Poll at or after 105.
        if (!m_deadline) m_deadline = m_now + timeout;
        if (m_now >= *m_deadline) {
            // Connecting: give up; disconnecting: stop waiting for the acknowledgement.
            enet_peer_disconnect_now(m_peer, ToWire(WireReason::Request));
            if (m_state == ClientState::Connecting)
                Finish(ClientEventKind::ConnectFailed, DisconnectReason::Timeout, events);
            else
                Finish(ClientEventKind::Disconnected, DisconnectReason::LocalRequest, events);
        }
    }
}

std::optional<double> EnetClientTransport::lastHeardSeconds() const {
    if (m_state != ClientState::Connected || !m_host || !m_peer) return std::nullopt;
    // The library stamps every packet received from the peer (acknowledgements and pings included) with its
    // service time, in milliseconds (wrapping; a stamp "after" the service time counts as now).
    enet_uint32 ageMs = m_host->serviceTime - m_peer->lastReceiveTime;
    // Unsigned subtraction survives the wrap: service time 5 and stamp 4294967295 give 6 ms. A
    // stamp 3 ms ahead gives 4294967293, above half the range, and so becomes 0.
    if (ageMs > 0x7fffffffu) ageMs = 0;
    return m_now - static_cast<double>(ageMs) / 1000.0;
}

void EnetClientTransport::HandleEvent(ENetEvent& event, std::vector<ClientEvent>& events) {
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        // Only the ENet link is up; the server may still refuse this client, so the state stays
        // Connecting until the welcome.
        m_linkUp = true;
        ApplyThrottleSettings(event.peer, m_config);
        return;
    case ENET_EVENT_TYPE_RECEIVE: {
        ENetPacket* packet = event.packet;
        const DeliveryKind delivery = (packet->flags & ENET_PACKET_FLAG_RELIABLE) ? DeliveryKind::Reliable
                                                                                  : DeliveryKind::UnreliableSequenced;
        // The channel numbered channelCount lies just past the application's channels and carries
        // the transport's own welcome.
        if (event.channelID == m_config.channelCount) {
            const bool welcome = packet->dataLength == 1 && packet->data[0] == WelcomeByte;
            if (welcome && m_state == ClientState::Connecting && m_linkUp) {
                m_state = ClientState::Connected;
                m_deadline.reset();
                events.push_back(ClientEvent{.kind = ClientEventKind::Connected});
                // Early frames follow the Connected event in arrival order, so the caller never
                // sees a frame before the connection it belongs to.
                for (ClientEvent& early : m_early) events.push_back(std::move(early));
                m_early.clear();
            }
        } else if (event.channelID < m_config.channelCount &&
                   (event.channelID != ControlChannel || delivery == DeliveryKind::Reliable) &&
                   packet->dataLength <= m_config.maxFrameBytes &&
                   (m_state == ClientState::Connected ||
                    (m_state == ClientState::Connecting && m_early.size() < MaxEarlyFrames))) {
            // Frames held back while Connecting are counted on arrival, not when they are handed
            // over.
            m_counters.framesReceived++;
            m_counters.bytesReceived += packet->dataLength;
            ClientEvent received{.kind = ClientEventKind::Received,
                                 .channel = event.channelID,
                                 .delivery = delivery,
                                 .bytes = std::vector<uint8_t>(packet->data, packet->data + packet->dataLength)};
            (m_state == ClientState::Connected ? events : m_early).push_back(std::move(received));
        }
        // The bytes were copied into the event, so the packet is freed on every path, including
        // for dropped frames.
        enet_packet_destroy(packet);
        return;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        // The state decides what the ending means: before the welcome it is a failed connect with
        // the server's reason, and after our own request it is LocalRequest whatever the wire
        // says.
        if (m_state == ClientState::Connecting)
            Finish(ClientEventKind::ConnectFailed, FromWire(event.data), events);
        else if (m_state == ClientState::Disconnecting)
            Finish(ClientEventKind::Disconnected, DisconnectReason::LocalRequest, events);
        else
            Finish(ClientEventKind::Disconnected, FromWire(event.data), events);
        return;
    case ENET_EVENT_TYPE_NONE: return;
    }
}

void EnetClientTransport::Finish(ClientEventKind kind, DisconnectReason reason, std::vector<ClientEvent>& events) {
    // Must come before CloseHost, which clears m_peer; without a peer, stats() would only return
    // the older snapshot.
    m_lastStats = stats();
    m_state = ClientState::Disconnected;
    m_deadline.reset();
    m_early.clear();
    CloseHost();
    events.push_back(ClientEvent{.kind = kind, .reason = reason});
}

// The peer lives in memory owned by the host, so both pointers are cleared together.
void EnetClientTransport::CloseHost() {
    if (m_host) enet_host_destroy(m_host);
    m_host = nullptr;
    m_peer = nullptr;
}

// The frame is checked before the state, so a bad frame reports its own error even when not
// connected. Counters grow only once the packet was accepted for sending.
Result<void> EnetClientTransport::Send(uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes) {
    if (auto checked = CheckOutgoingFrame(m_config, channel, delivery, bytes.size()); !checked) return checked;
    if (m_state != ClientState::Connected)
        return Result<void>::Fail(ErrorCode::NotConnected, fmt::format("cannot send while {}", ToString(m_state)));
    if (auto sent = SendPacket(m_peer, channel, delivery, bytes, &m_counters.unreliableDropped); !sent) return sent;
    m_counters.framesSent++;
    m_counters.bytesSent += bytes.size();
    return Result<void>::Ok();
}

void EnetClientTransport::Flush() {
    if (m_host) enet_host_flush(m_host);
}

// Lets queued packets go out first; the Disconnected event comes from a later Poll. While
// Disconnecting or Disconnected it does nothing.
void EnetClientTransport::Disconnect() {
    if (m_state == ClientState::Connected) {
        enet_peer_disconnect_later(m_peer, ToWire(WireReason::Request));
        m_state = ClientState::Disconnecting;
        m_deadline.reset();
    } else if (m_state == ClientState::Connecting) {
        DisconnectNow();
    }
}

void EnetClientTransport::DisconnectNow() {
    if (m_state == ClientState::Disconnected) return;
    const ClientEventKind kind =
            m_state == ClientState::Connecting ? ClientEventKind::ConnectFailed : ClientEventKind::Disconnected;
    enet_peer_disconnect_now(m_peer, ToWire(WireReason::Request));
    // There is no caller's vector here, so the event waits in m_pending for the next Poll.
    Finish(kind, DisconnectReason::LocalRequest, m_pending);
}

// After the connection ends this keeps returning the snapshot taken by Finish, until the next
// successful Connect resets it.
TransportStats EnetClientTransport::stats() const {
    if (!m_peer) return m_lastStats;
    TransportStats stats = m_counters;
    FillPeerStats(m_peer, stats);
    return stats;
}

}  // namespace realtime
