#pragma once
// Helpers shared by the ENet server and client transports (internal to realtime/transport).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "realtime/transport/Transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;

namespace spdlog {
class logger;
}

namespace realtime::enet_detail {

/// Connect data: a tag in the upper 24 bits, the application channel count in the low 8 bits.
inline constexpr uint32_t ConnectTag = 0x687641u;
uint32_t ConnectData(size_t channelCount);
bool IsConnectData(uint32_t data, size_t channelCount);

/// The last ENet channel is the transport's own: the server's welcome ends the client's connect.
inline constexpr uint8_t WelcomeByte = 1;
/// ENet channels of a connection with channelCount application channels.
size_t EnetChannels(const TransportConfig& config);

/// Disconnect data: why the sender ends the connection. ENet reports its own time-outs with 0.
enum class WireReason : uint32_t { None = 0, Request = 1, Refused = 2, ServerFull = 3, ServerShutdown = 4 };
uint32_t ToWire(WireReason reason);
/// The reason the receiving end reports for disconnect data.
DisconnectReason FromWire(uint32_t data);

/// Applies time-outs, keep-alive interval and packet size limit.
void ApplyPeerSettings(_ENetPeer* peer, const TransportConfig& config);
void ApplyHostSettings(_ENetHost* host, const TransportConfig& config);
/// Keeps the packet throttle from dropping unreliable packets unless config.throttleUnreliable. Only once the
/// connection is up: the library's connect handshake checks that the throttle settings it sent stay as sent.
void ApplyThrottleSettings(_ENetPeer* peer, const TransportConfig& config);
/// "a.b.c.d:port" of the peer.
std::string PeerAddressText(const _ENetPeer* peer);
/// Fills round trip and loss from the library's estimates.
void FillPeerStats(const _ENetPeer* peer, TransportStats& stats);
/// Queues a frame; TransportError when the library refuses it. An unreliable frame the library frees
/// without sending it adds one to *unsentUnreliable (which must outlive the host).
Result<void> SendPacket(_ENetPeer* peer, uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes,
                        uint64_t* unsentUnreliable = nullptr);
/// A packet of the frame for any number of peers' queues (see SendPacket for unsentUnreliable); null when the
/// library cannot allocate one. Free it with ReleaseIfUnqueued once queued.
_ENetPacket* MakePacket(DeliveryKind delivery, std::span<const uint8_t> bytes, uint64_t* unsentUnreliable = nullptr);
/// Adds the packet to the peer's queue (the library then holds a reference); false when it refuses.
bool QueuePacket(_ENetPeer* peer, uint8_t channel, _ENetPacket* packet);
/// Destroys a packet no queue holds.
void ReleaseIfUnqueued(_ENetPacket* packet);

/// Services the host, waiting in 10 ms slices for at most waitSeconds in total (event handling does not use
/// the budget, but at most a bounded number of events is handled), until done() says so. Used by shutdown paths,
/// which have no caller clock to wait on.
void ServiceUntil(_ENetHost* host, double waitSeconds, const std::function<void(_ENetEvent&)>& onEvent,
                  const std::function<bool()>& done);

/// The logger handed in, or the library's default one.
spdlog::logger& LoggerOf(const std::shared_ptr<spdlog::logger>& logger);

}  // namespace realtime::enet_detail
