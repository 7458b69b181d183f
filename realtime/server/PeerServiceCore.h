#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/Service.h"
#include "realtime/server/SessionState.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

/// The plumbing a peer service (the room server, the chat server) runs on: start and poll over a
/// ServerTransport with the caller's clock, the session table keyed by PeerId, per-frame rate checks and
/// decoding with refusals (replies capped per second, malformed frames counted), the login time-out,
/// sending on the right lane and shutting down. The service supplies what differs through the hooks.
///
/// Config needs the fields both service configs share (logLevel, channelCount, loginTimeoutSeconds,
/// maxErrorRepliesPerSecond, rateLimitDisconnectAfter, maxMalformedFrames, Validate(), codecLimits());
/// Session needs peer, address, state, connectedAt, errorReplyBudget, rateLimitedInARow, malformedFrames;
/// Stats needs the traffic and refusal counters both services' stats keep.
template <class Config, class Session, class Stats>
class PeerServiceCore : public Service {
public:
    ~PeerServiceCore() override;
    PeerServiceCore(const PeerServiceCore&) = delete;
    PeerServiceCore& operator=(const PeerServiceCore&) = delete;

    /// Receives, decodes, handles and sends what is due at nowSeconds.
    void Poll(double nowSeconds) final;

    bool isRunning() const { return m_started && !m_stopped; }
    const Config& config() const { return m_config; }
    /// Seconds since Start, at the last Poll.
    double serverTime() const { return m_now; }
    /// The session of a peer; null for an unknown peer.
    const Session* session(PeerId peer) const;

protected:
    /// The words a service puts into its logs, notices and refusals.
    struct Wording {
        const char* service;      // "room": "the room server ...", "room service listening on ..."
        const char* peer;         // how logs name a peer: "peer", "chat peer"
        const char* loggerName;   // the logger made when none is given
        MessageType connect;      // the login request (Connect, ChatConnect)
        MessageType error;        // the refusal reply; also the operation named for an unreadable frame
        ServiceKind kind;         // whose client requests are served
    };

    /// The transport must outlive the service. logger: where it logs (null: wording.loggerName on stderr at
    /// config.logLevel).
    PeerServiceCore(Config config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger, Wording wording);

    /// Validates the config and starts the transport on address (defaultAddress when empty) unless it is
    /// listening already. nowSeconds is the service's time zero.
    Result<void> StartService(double nowSeconds, std::string_view address, const std::string& defaultAddress);
    /// Sends every session a DisconnectNotice(ServerShutdown) with text, disconnects them, stops the
    /// transport and forgets the sessions. The service clears its own tables afterwards.
    void CloseAllSessions(std::string_view text);

    std::optional<std::vector<uint8_t>> Encode(const AnyMessage& message);
    /// Reliable frames go on channel 0; unreliable ones on 1 + eventChannel % (channelCount - 1).
    bool Send(PeerId peer, const AnyMessage& message, DeliveryLane lane = DeliveryLane::Reliable, uint8_t eventChannel = 0);
    bool SendEncoded(PeerId peer, std::span<const uint8_t> frame, DeliveryLane lane = DeliveryLane::Reliable,
                     uint8_t eventChannel = 0);
    /// Counts the refusal and answers it with the service's error reply while the peer's reply budget lasts.
    void Refuse(Session& session, MessageType operation, ErrorCode code, std::string_view text, uint32_t requestId = 0);
    /// Counts a refused login, sends its result, then DisconnectNotice(cause, text), and closes the session.
    void RefuseLogin(Session& session, ErrorCode code, DisconnectCause cause, const std::string& text,
                     const AnyMessage& result);
    /// Sends DisconnectNotice(cause, text) when notify, ends the session (its slot not kept) and disconnects it.
    void CloseSession(Session& session, DisconnectCause cause, std::string_view text, bool notify);

    Config m_config;
    CodecLimits m_limits;
    ServerTransport& m_transport;
    std::shared_ptr<spdlog::logger> m_log;
    double m_now = 0.0;  // seconds since Start at the current Poll
    std::map<PeerId, Session> m_sessions;
    Stats m_stats;

private:
    // ---- Hooks ----
    /// Sets up the rate budgets of a session the transport just connected.
    virtual void InitSession(Session& session) = 0;
    /// How logs name the user of a session.
    virtual const std::string& LabelOf(const Session& session) const = 0;
    /// Checks (and charges) a frame of `bytes` against the session's rates; the refusal text when over.
    virtual std::optional<std::string> ChargeFrame(Session& session, size_t bytes) = 0;
    /// Counts an undecodable frame in the service's own terms and refuses it.
    virtual void RefuseMalformed(Session& session, MessageType operation, const Error& error) = 0;
    /// Handles a decoded request other than Ping and DisconnectNotice (login already checked).
    virtual void Dispatch(Session& session, AnyMessage& message) = 0;
    /// Takes the session out of everything it is in and marks it Closing. keepSlot: the transport lost the
    /// peer (rather than the peer leaving or being sent away).
    virtual void EndSession(Session& session, bool keepSlot) = 0;
    /// The service's own timers, after the login time-outs of every Poll.
    virtual void RunServiceTimers() = 0;
    /// The error reply for a refusal (message already cut to MaxNoticeTextBytes).
    virtual AnyMessage ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t requestId) = 0;

    void HandleTransportEvent(ServerEvent& event);
    void HandleFrame(Session& session, std::span<const uint8_t> frame);
    void HandleMessage(Session& session, AnyMessage& message);
    void ExpireLogins();

    Wording m_wording;
    bool m_started = false;
    bool m_stopped = false;
    double m_startClock = 0.0;  // the caller's clock at Start
    std::vector<ServerEvent> m_events;
};

} // namespace realtime
