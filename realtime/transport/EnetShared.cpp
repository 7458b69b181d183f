/*
 * Wraps the ENet calls for settings, packets and disconnect reasons that a server and a client end
 * have in common. A frame passes through MakePacket, QueuePacket and ReleaseIfUnqueued in that
 * order: SendPacket runs the three for one peer, while a caller with many peers can queue the same
 * packet for each and release it once at the end. Drop counting rides on the packet itself,
 * through a free callback and a counter pointer. ServiceUntil is a blocking event loop with a
 * bound on both waiting and events.
 */
#include "realtime/transport/EnetShared.h"

#include <algorithm>
#include <cmath>

#include <enet/enet.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace realtime::enet_detail {
namespace {

constexpr enet_uint32 ServiceSliceMs = 10;
// Events do not use up the time budget, so without this cap a steady stream of them could hold
// ServiceUntil for good.
constexpr int MaxShutdownEvents = 100000;

// The library marks a packet sent when the last queue holding it has sent it; one freed without the mark was
// dropped (the packet throttle, a reset connection).
void CountIfUnsent(ENetPacket* packet) {
    // This also runs when ReleaseIfUnqueued destroys a packet, so an unreliable frame that no peer
    // accepted counts as unsent too.
    if (!(packet->flags & ENET_PACKET_FLAG_SENT) && packet->userData) ++*static_cast<uint64_t*>(packet->userData);
}

enet_uint32 Milliseconds(double seconds) {
    // The lower bound matters: ENet reads 0 as "use the default", so 0.0004 s, which rounds to 0,
    // becomes 1 ms instead. The upper bound is one hour.
    return static_cast<enet_uint32>(std::clamp(std::lround(seconds * 1000.0), 1L, 3'600'000L));
}

}  // namespace

// With 3 channels the result is 0x68764103. An end configured with 4 expects 0x68764104, so
// IsConnectData tells the two apart.
uint32_t ConnectData(size_t channelCount) { return (ConnectTag << 8) | static_cast<uint32_t>(channelCount & 0xFF); }

bool IsConnectData(uint32_t data, size_t channelCount) { return data == ConnectData(channelCount); }

size_t EnetChannels(const TransportConfig& config) { return config.channelCount + 1; }

uint32_t ToWire(WireReason reason) { return static_cast<uint32_t>(reason); }

DisconnectReason FromWire(uint32_t data) {
    switch (static_cast<WireReason>(data)) {
    // An end that leaves on purpose must not send 0, or the other side reports a time-out.
    case WireReason::None: return DisconnectReason::Timeout;
    case WireReason::Request: return DisconnectReason::RemoteRequest;
    case WireReason::Refused: return DisconnectReason::Refused;
    case WireReason::ServerFull: return DisconnectReason::ServerFull;
    case WireReason::ServerShutdown: return DisconnectReason::ServerShutdown;
    }
    return DisconnectReason::RemoteRequest;  // an end that sends an unknown number still asked to leave
}

void ApplyPeerSettings(ENetPeer* peer, const TransportConfig& config) {
    const enet_uint32 timeout = Milliseconds(config.peerTimeoutSeconds);
    // Minimum = maximum: a peer is dropped once a reliable packet (keep-alives included) has waited this long.
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, timeout, timeout);
    enet_peer_ping_interval(peer, Milliseconds(config.pingIntervalSeconds));
}

void ApplyThrottleSettings(ENetPeer* peer, const TransportConfig& config) {
    if (config.throttleUnreliable) return;
    // The throttle then never falls below its full scale: every unreliable packet is sent. Local only; nothing
    // is said to the other end.
    peer->packetThrottleDeceleration = 0;
    // Zero deceleration only prevents later falls; a throttle that has already dropped must be
    // raised here.
    peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
}

void ApplyHostSettings(ENetHost* host, const TransportConfig& config) {
    // ENet applies this limit to sending as well: enet_peer_send refuses a larger packet.
    host->maximumPacketSize = config.maxFrameBytes;
    // Zero keeps the system's own buffer sizes. The results of the two calls are not checked, so
    // the size is a request, not a guarantee.
    if (config.socketBufferBytes > 0) {
        const int bytes = static_cast<int>(std::min<size_t>(config.socketBufferBytes, MaxSocketBufferBytes));
        enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, bytes);
        enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, bytes);
    }
}

std::string PeerAddressText(const ENetPeer* peer) {
    char ip[64] = {};
    if (enet_address_get_host_ip(&peer->address, ip, sizeof ip) != 0) return fmt::format("?:{}", peer->address.port);
    return fmt::format("{}:{}", ip, peer->address.port);
}

void FillPeerStats(const ENetPeer* peer, TransportStats& stats) {
    stats.roundTripSeconds = peer->roundTripTime / 1000.0;
    // ENet keeps loss as a fixed-point fraction of 65536, so a stored 6554 gives about 0.1.
    stats.lossRatio = static_cast<double>(peer->packetLoss) / static_cast<double>(ENET_PEER_PACKET_LOSS_SCALE);
}

ENetPacket* MakePacket(DeliveryKind delivery, std::span<const uint8_t> bytes, uint64_t* unsentUnreliable) {
    // Large unreliable frames travel as unreliable fragments, so they stay unreliable (the library would
    // otherwise send them reliably).
    const enet_uint32 flags =
            delivery == DeliveryKind::Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    // ENet copies the bytes with these flags, so the caller may reuse its buffer at once.
    ENetPacket* packet = enet_packet_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), flags);
    if (packet && delivery != DeliveryKind::Reliable && unsentUnreliable) {
        packet->userData = unsentUnreliable;
        packet->freeCallback = CountIfUnsent;
    }
    return packet;
}

bool QueuePacket(ENetPeer* peer, uint8_t channel, ENetPacket* packet) {
    return enet_peer_send(peer, channel, packet) == 0;
}

void ReleaseIfUnqueued(ENetPacket* packet) {
    // Call this before the host is next serviced or flushed: the library frees a packet with its
    // last reference, and the pointer would then dangle.
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

Result<void> SendPacket(ENetPeer* peer, uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes,
                        uint64_t* unsentUnreliable) {
    ENetPacket* packet = MakePacket(delivery, bytes, unsentUnreliable);
    if (!packet) return Result<void>::Fail(ErrorCode::TransportError, "cannot allocate a packet");
    const bool queued = QueuePacket(peer, channel, packet);
    // Needed on both paths: it frees a refused packet and leaves a queued one alone. The packet
    // must not be used afterwards.
    ReleaseIfUnqueued(packet);
    if (!queued) return Result<void>::Fail(ErrorCode::TransportError, "the connection refused the packet");
    return Result<void>::Ok();
}

void ServiceUntil(ENetHost* host, double waitSeconds, const std::function<void(ENetEvent&)>& onEvent,
                  const std::function<bool()>& done) {
    // 0.25 s gives 25 slices. A negative wait, or one under 5 ms, gives none, and then only the
    // flush below happens.
    long slices = std::lround(std::max(0.0, waitSeconds) * 1000.0 / ServiceSliceMs);
    int events = 0;
    enet_host_flush(host);
    while (!done() && slices > 0 && events < MaxShutdownEvents) {
        ENetEvent event;
        const int result = enet_host_service(host, &event, ServiceSliceMs);
        if (result < 0) break;
        // Only a slice that passed without an event is charged to the budget.
        if (result == 0) {
            --slices;
            continue;
        }
        ++events;
        // A receive event carries a packet that onEvent has to destroy; nothing here does so.
        onEvent(event);
    }
}

spdlog::logger& LoggerOf(const std::shared_ptr<spdlog::logger>& logger) {
    return logger ? *logger : *spdlog::default_logger_raw();
}

}  // namespace realtime::enet_detail
