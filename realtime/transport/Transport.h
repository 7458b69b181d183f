#pragma once
// The public header of realtime/transport: byte frames between a server and its clients over channels.
// Two implementations: LoopbackServerTransport/LoopbackClientTransport (in-process, deterministic, see
// LoopbackNetwork.h) and EnetServerTransport/EnetClientTransport (UDP, see EnetTransport.h).
//
// Time is handed in: every Poll takes the caller's clock in seconds (monotonic, never decreasing; a smaller
// value counts as the previous one). No transport object reads a clock of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Result.h"
#include "realtime/transport/DisconnectReason.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {

/// A server's handle of one connection. Numbered from 1 and never reused by one server transport; a look-up
/// of a peer that has gone is a normal miss.
using PeerId = uint32_t;
inline constexpr PeerId InvalidPeerId = 0;

/// Channel 0 carries reliable frames only.
inline constexpr uint8_t ControlChannel = 0;

/// How a frame travels on its channel.
enum class DeliveryKind : uint8_t {
    Reliable,             // never lost, in send order per channel
    UnreliableSequenced,  // may be lost; a frame older than the newest received on its channel is dropped
};
const char* ToString(DeliveryKind kind);

/// Counters of one connection. Frames and bytes count payloads handed to or by the application.
struct TransportStats {
    double roundTripSeconds = 0.0;  // smoothed round trip time, seconds
    double lossRatio = 0.0;         // estimated share of packets lost on the way out, 0..1
    uint64_t framesSent = 0;
    uint64_t framesReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    /// Unreliable frames queued with Send that the UDP library freed without sending (its packet throttle,
    /// see TransportConfig::throttleUnreliable, or a connection reset while they waited).
    uint64_t unreliableDropped = 0;
};

enum class ServerEventKind : uint8_t { PeerConnected, PeerDisconnected, Received };
const char* ToString(ServerEventKind kind);

/// One thing that happened on a server transport. Every PeerConnected is followed by exactly one
/// PeerDisconnected for the same peer, whichever end ends the connection.
struct ServerEvent {
    ServerEventKind kind = ServerEventKind::Received;
    PeerId peer = InvalidPeerId;
    std::string address{};                                     // PeerConnected: the peer's address text
    DisconnectReason reason = DisconnectReason::LocalRequest;  // PeerDisconnected
    uint8_t channel = 0;                                       // Received
    DeliveryKind delivery = DeliveryKind::Reliable;            // Received
    std::vector<uint8_t> bytes{};                              // Received: the frame
};

enum class ClientEventKind : uint8_t { Connected, ConnectFailed, Disconnected, Received };
const char* ToString(ClientEventKind kind);

/// One thing that happened on a client transport. A Connect ends in exactly one Connected or ConnectFailed;
/// a Connected is followed by exactly one Disconnected.
struct ClientEvent {
    ClientEventKind kind = ClientEventKind::Received;
    DisconnectReason reason = DisconnectReason::LocalRequest;  // ConnectFailed, Disconnected
    uint8_t channel = 0;                                       // Received
    DeliveryKind delivery = DeliveryKind::Reliable;            // Received
    std::vector<uint8_t> bytes{};                              // Received: the frame
};

enum class ClientState : uint8_t { Disconnected, Connecting, Connected, Disconnecting };
const char* ToString(ClientState state);

/// The server end: listens, accepts peers, exchanges frames with them.
class ServerTransport {
public:
    virtual ~ServerTransport() = default;

    /// Starts listening on the address ("host:port" for UDP, port 0 = any free port; a name for loopback).
    virtual Result<void> Start(std::string_view address) = 0;
    /// Disconnects every peer (flushing first), waits a bounded time for acknowledgements and stops listening.
    /// The PeerDisconnected events come with the next Poll.
    virtual void Stop() = 0;
    virtual bool isListening() const = 0;
    /// The address actually listened on (UDP: the bound port filled in); empty when not listening.
    virtual std::string boundAddress() const = 0;

    /// Sends and receives what is due at nowSeconds and appends what happened to events.
    virtual void Poll(double nowSeconds, std::vector<ServerEvent>& events) = 0;
    /// Queues a frame to a peer. Refused: NotConnected (unknown or leaving peer), InvalidArgument (channel out
    /// of range, unreliable on channel 0), FrameTooLarge (over maxFrameBytes), TransportError.
    virtual Result<void> Send(PeerId peer, uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes) = 0;
    /// Send of one frame to each of peers, in order, sharing one copy of it where the transport can (the UDP
    /// transport queues one reference-counted packet). Returns how many peers it was queued to; a peer Send
    /// would refuse is skipped.
    virtual size_t SendToEach(std::span<const PeerId> peers, uint8_t channel, DeliveryKind delivery,
                              std::span<const uint8_t> bytes);
    /// Sends what is queued now instead of at the next Poll.
    virtual void Flush() = 0;
    /// Ends a connection after the frames queued to it have gone out. False when the peer is not connected.
    virtual bool Disconnect(PeerId peer) = 0;
    /// Ends a connection at once; queued frames are dropped and the peer's notice may be lost.
    virtual bool DisconnectNow(PeerId peer) = 0;

    /// The peer's counters; nullopt when the peer is not connected.
    virtual std::optional<TransportStats> peerStats(PeerId peer) const = 0;
    /// Connected peers (not counting those being disconnected).
    virtual size_t peerCount() const = 0;
    virtual const TransportConfig& config() const = 0;

    /// A descriptor that turns readable when frames may be waiting (a UDP socket), for a caller that waits
    /// between Polls; -1 when there is none (the loopback transport: frames are due by time only).
    virtual int waitHandle() const { return -1; }
    /// When Poll has work of its own at the latest, on the Poll clock: the last Poll's time while events are
    /// left over (more than maxEventsPerPoll arrived), else its earliest deadline; +infinity when none.
    virtual double nextDueSeconds() const;
    /// Unreliable frames to any peer that were freed unsent since Start (see TransportStats).
    virtual uint64_t unreliableDropped() const { return 0; }
    /// Takes back the events of a Poll once they are handled and empties the list: a transport may keep their
    /// frame buffers for the frames of later Polls, so that receiving allocates nothing once warmed up.
    virtual void Recycle(std::vector<ServerEvent>& events) { events.clear(); }
};

/// The client end: one connection to one server.
class ClientTransport {
public:
    virtual ~ClientTransport() = default;

    /// Starts connecting ("host:port" for UDP, the server's name for loopback); Poll reports Connected or
    /// ConnectFailed. Refused at once: InvalidConfig, InvalidArgument (bad address), InvalidOperation (not
    /// disconnected), TransportError.
    virtual Result<void> Connect(std::string_view address) = 0;
    /// Sends and receives what is due at nowSeconds and appends what happened to events.
    virtual void Poll(double nowSeconds, std::vector<ClientEvent>& events) = 0;
    /// Queues a frame to the server. Refused as ServerTransport::Send.
    virtual Result<void> Send(uint8_t channel, DeliveryKind delivery, std::span<const uint8_t> bytes) = 0;
    virtual void Flush() = 0;
    /// Ends the connection after queued frames have gone out (while connecting: gives up). No-op when
    /// disconnected.
    virtual void Disconnect() = 0;
    /// Ends the connection at once.
    virtual void DisconnectNow() = 0;

    virtual ClientState state() const = 0;
    bool isConnected() const { return state() == ClientState::Connected; }
    /// Counters of the current connection, or of the last one once it has ended.
    virtual TransportStats stats() const = 0;
    /// Smoothed round trip time of the current connection, seconds.
    double roundTripSeconds() const { return stats().roundTripSeconds; }
    /// When the server was last heard of while connected, on the Poll clock (seconds): any packet counts,
    /// acknowledgements and the transport's own keep-alives included. nullopt when not connected.
    virtual std::optional<double> lastHeardSeconds() const = 0;
    virtual const TransportConfig& config() const = 0;
};

/// The checks every Send makes before queueing: channel in range, channel 0 reliable only, size.
Result<void> CheckOutgoingFrame(const TransportConfig& config, uint8_t channel, DeliveryKind delivery, size_t bytes);
/// InvalidConfig listing every problem of config.Validate(), or Ok.
Result<void> CheckTransportConfig(const TransportConfig& config);

}  // namespace realtime
