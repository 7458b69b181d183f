#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/PeerLimits.h"
#include "realtime/server/PeerLink.h"
#include "realtime/server/PeerServiceHooks.h"
#include "realtime/server/PeerTrafficStats.h"
#include "realtime/transport/DeadlineQueue.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

/// The words a service puts into its logs, notices and refusals.
struct PeerServiceWording {
    const char* service;     // "room": "the room server ...", "room service listening on ..."
    const char* peer;        // how logs name a peer: "peer", "chat peer"
    const char* loggerName;  // the logger made when none is given
    MessageType connect;     // the login request (Connect, ChatConnect)
    MessageType error;       // the refusal reply; also the operation named for an unreadable frame
    ServiceKind kind;        // whose client requests are served
};

/// The plumbing a peer service (the room server, the chat server) runs on: start and poll over a
/// ServerTransport with the caller's clock, a PeerLink per transport peer, per-frame rate checks (with the
/// rules that end a flooding session) and decoding with refusals (replies capped per second, malformed
/// frames counted), the login time-out, sending on the right lane and shutting down. The owning service
/// handles requests and keeps its sessions through PeerServiceHooks.
class PeerServiceCore {
public:
    /// The transport and the hooks must outlive the core. logger: where it logs (null: wording.loggerName on
    /// stderr at limits.logLevel).
    PeerServiceCore(PeerLimits limits, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger,
                    PeerServiceWording wording, PeerServiceHooks& hooks);
    ~PeerServiceCore();
    PeerServiceCore(const PeerServiceCore&) = delete;
    PeerServiceCore& operator=(const PeerServiceCore&) = delete;

    /// Fails with InvalidConfig listing configProblems when there are any; then starts the transport on
    /// address (defaultAddress when empty) unless it is listening already. nowSeconds is the time zero.
    Result<void> Start(double nowSeconds, std::string_view address, const std::string& defaultAddress,
                       const std::vector<std::string>& configProblems);
    /// Receives, decodes, handles and sends what is due at nowSeconds.
    void Poll(double nowSeconds);
    /// Sends every peer a DisconnectNotice(ServerShutdown) with text, disconnects them, stops the transport and
    /// forgets the peers (without EndSession: the service clears its own tables).
    void CloseAll(std::string_view text);

    bool isRunning() const { return m_started && !m_stopped; }
    /// The transport's descriptor to wait on between Polls (-1: none).
    int waitHandle() const { return isRunning() ? m_transport.waitHandle() : -1; }
    /// The caller's clock time of the earliest timed work (the transport's, the login deadlines); +infinity
    /// when none.
    double nextDueSeconds() const;
    /// Seconds since Start, at the last Poll.
    double now() const { return m_now; }
    const PeerLimits& limits() const { return m_limits; }
    const CodecLimits& codecLimits() const { return m_codecLimits; }
    spdlog::logger& log() const { return *m_log; }
    PeerTrafficStats& traffic() { return m_traffic; }
    /// The counters, with the transport's unsent unreliable frames.
    PeerTrafficStats traffic() const;
    /// Transport peers, logged in or not.
    size_t peerCount() const { return m_links.size(); }
    /// The link of a peer; null for an unknown peer.
    const PeerLink* link(PeerId peer) const;

    /// Marks a peer logged in; label is how logs name it from now on.
    void Activate(PeerId peer, std::string label);

    std::optional<std::vector<uint8_t>> Encode(const AnyMessage& message);
    /// Encode into out, reusing its storage; false (counted and logged) when the message cannot be encoded.
    bool EncodeInto(const AnyMessage& message, std::vector<uint8_t>& out);
    /// Reliable frames go on channel 0; unreliable ones on 1 + eventChannel % (channelCount - 1).
    bool Send(PeerId peer, const AnyMessage& message, DeliveryLane lane = DeliveryLane::Reliable,
              uint8_t eventChannel = 0);
    bool SendEncoded(PeerId peer, std::span<const uint8_t> frame, DeliveryLane lane = DeliveryLane::Reliable,
                     uint8_t eventChannel = 0);
    /// SendEncoded to each peer in order, the transport sharing one copy of the frame among them; returns how
    /// many were queued.
    size_t SendEncodedToEach(std::span<const PeerId> peers, std::span<const uint8_t> frame, DeliveryLane lane,
                             uint8_t eventChannel);
    /// Counts a refusal that is answered some other way (a per-item result).
    void CountRefusal(ErrorCode code);
    /// Counts the refusal and answers it with the service's error reply while the peer's reply budget lasts.
    void Refuse(PeerId peer, MessageType operation, ErrorCode code, std::string_view text, uint32_t requestId = 0);
    /// Counts a refused login, sends its result, then DisconnectNotice(cause, text), and closes the session.
    void RefuseLogin(PeerId peer, ErrorCode code, DisconnectCause cause, const std::string& text,
                     const AnyMessage& result);
    /// Sends DisconnectNotice(cause, text) when notify, ends the session (its slot not kept) and disconnects it.
    void CloseSession(PeerId peer, DisconnectCause cause, std::string_view text, bool notify);

private:
    void HandleTransportEvent(ServerEvent& event);
    void HandleFrame(PeerLink& link, std::span<const uint8_t> frame);
    /// Charges a frame to the peer's budgets; false after refusing it (and maybe ending the session).
    bool AdmitFrame(PeerLink& link, MessageType operation, size_t bytes);
    void HandleMessage(PeerLink& link, AnyMessage& message);
    void ExpireLogins();
    /// The transport channel and delivery of a lane.
    std::pair<uint8_t, DeliveryKind> ChannelFor(DeliveryLane lane, uint8_t eventChannel) const;
    void Close(PeerLink& link, DisconnectCause cause, std::string_view text, bool notify);

    PeerLimits m_limits;
    CodecLimits m_codecLimits;
    ServerTransport& m_transport;
    std::shared_ptr<spdlog::logger> m_log;
    PeerServiceWording m_wording;
    PeerServiceHooks& m_hooks;
    PeerTrafficStats m_traffic;
    std::map<PeerId, PeerLink> m_links;
    DeadlineQueue<PeerId> m_loginDeadlines;  // peers that have not logged in yet, seconds since Start
    bool m_started = false;
    bool m_stopped = false;
    double m_startClock = 0.0;  // the caller's clock at Start
    double m_now = 0.0;         // seconds since Start at the current Poll
    std::vector<ServerEvent> m_events;
    // Event content stays in the received frame: the room relay forwards it without building it.
    FrameDecoder m_decoder{true};
};

}  // namespace realtime
