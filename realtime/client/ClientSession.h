#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "realtime/client/ClientEnums.h"
#include "realtime/client/ConnectionSettings.h"
#include "realtime/client/ServerClockEstimate.h"
#include "realtime/protocol/Messages.h"
#include "realtime/protocol/Result.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

/// How a ClientSession talks to its server.
struct ClientSessionConfig {
    const char* logPrefix = "client";         // the start of every log line ("client", "chat client")
    const char* loggerName = "hv-client";     // the logger made when the owner gives none (stderr)
    ServiceKind service = ServiceKind::Room;  // the server's service; frames of the other service are dropped
    ConnectionSettings connection;            // time-outs, keep-alive, codec limits, channels
};

/// Counters of a ClientSession since it was made.
struct ClientSessionStats {
    uint64_t messagesSent = 0;  // frames handed to the transport
    uint64_t bytesSent = 0;
    uint64_t messagesReceived = 0;  // frames received
    uint64_t bytesReceived = 0;
    uint64_t undecodableFrames = 0;   // dropped: the codec refused them
    uint64_t unexpectedMessages = 0;  // dropped: decodable but never sent by a server of this service
    uint64_t refusedSends = 0;        // local calls refused, and frames the codec or transport would not take
    uint64_t pingsSent = 0;
    uint64_t pongsReceived = 0;
};

/// Copies the session's counters into a client's statistics record (the fields of the same names).
template <class Stats>
void CopySessionCounters(const ClientSessionStats& session, Stats& out) {
    out.messagesSent = session.messagesSent;
    out.bytesSent = session.bytesSent;
    out.messagesReceived = session.messagesReceived;
    out.bytesReceived = session.bytesReceived;
    out.undecodableFrames = session.undecodableFrames;
    out.unexpectedMessages = session.unexpectedMessages;
    out.refusedSends = session.refusedSends;
}

/// What a ClientSession tells the client that owns it, as it happens (from Service and Send only).
class ClientSessionListener {
public:
    virtual ~ClientSessionListener() = default;
    /// The transport is connected; the handshake goes out right after this returns.
    virtual void OnSessionTransportConnected() {}
    /// A decoded message from the server for the owner (Pong and DisconnectNotice are the session's own).
    virtual void OnSessionMessage(AnyMessage& message) = 0;
    /// The session has ended, once per session, with the cause the game shows.
    virtual void OnSessionLost(ClientDisconnectCause cause) = 0;
};

/// One client's connection to a room or chat server over a ClientTransport: transport connect and handshake,
/// polling, decoding with error handling, encode-and-send on the right lane, the keep-alive Ping and the
/// time-outs, and the cause of a session's end. RoomClient and ChatClient each hold one; what the messages
/// mean stays with them. Time is an argument (Service(now)).
///
/// Keep-alive: the Ping goes reliably, so a lossy network delays it but never loses it, and the server time-out
/// counts everything the transport hears from the server (its acknowledgements and own keep-alives too), not
/// only whole frames.
class ClientSession {
public:
    /// logger: where the session logs (null: its own config.loggerName logger on stderr).
    ClientSession(ClientSessionConfig config, std::unique_ptr<ClientTransport> transport,
                  std::shared_ptr<spdlog::logger> logger, ClientSessionListener& listener);
    /// Drops the connection (the transport tells the server).
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    bool hasTransport() const { return m_transport != nullptr; }
    /// Swaps the transport (between sessions only); returns the previous one.
    std::unique_ptr<ClientTransport> ReplaceTransport(std::unique_ptr<ClientTransport> transport);

    /// Starts a session: the transport dials address, and handshake goes out once it is connected. Refused
    /// without a transport (InvalidOperation) or when the transport refuses the address.
    Result<void> Start(double nowSeconds, const std::string& address, AnyMessage handshake);
    /// Polls the transport (also between sessions: it keeps the caller's clock) and runs the time-outs and
    /// keep-alives.
    void Service(double nowSeconds);
    /// The server accepted the handshake: keep-alives start at once; serverTime (when known) seeds the clock
    /// estimate.
    void Accept(std::optional<double> serverTime);
    /// The server refused the handshake: the session ends with the cause for code once the server closes it.
    void RefuseHandshake(ErrorCode code, const std::string& text);
    /// Asks the server to end the session; it ends with ClientRequest (at once when there is nothing to close).
    void Disconnect();
    /// Ends the session at once with cause (the transport is cut). Nothing happens when it has ended already.
    void Drop(ClientDisconnectCause cause);

    /// Encodes and sends a message: reliable on the control channel, an unreliable event on the unreliable
    /// channel of its event channel. Refused when not connected, when it does not encode or the transport
    /// refuses it (counted and logged).
    Result<void> Send(const AnyMessage& message);
    /// Refuses a connect (counted and logged) while the owner is not idle (InvalidOperation) or with settings
    /// problems (InvalidConfig, every problem listed); Ok otherwise.
    Result<void> CheckConnect(const char* operation, bool idle, const std::vector<std::string>& settingsProblems,
                              const char* state);
    /// Counts and logs a refused local call; returns the failure. state: the owner's state name for the log.
    Result<void> RefuseCall(ErrorCode code, const std::string& what, const char* state);

    /// A session is running or its end is not reported yet.
    bool isActive() const { return m_active; }
    /// The handshake was accepted.
    bool isAccepted() const { return m_accepted; }
    /// The session has ended (OnSessionLost has run or runs now).
    bool isLost() const { return m_lost; }
    /// A disconnect was asked for.
    bool isDisconnectRequested() const { return m_disconnectRequested; }
    const ServerClockEstimate& clock() const { return m_clock; }
    const ClientSessionStats& stats() const { return m_stats; }
    ClientTransport* transport() const { return m_transport.get(); }
    const std::shared_ptr<spdlog::logger>& logger() const { return m_log; }

private:
    void HandleTransportEvent(ClientEvent& event);
    void HandleFrame(const std::vector<uint8_t>& bytes);
    void RunTimers();
    /// The last time anything of the server was heard: a frame, or the transport's own traffic.
    double lastHeardFromServer() const;
    ClientDisconnectCause CauseOfTransportEnd(DisconnectReason reason) const;
    void Lose(ClientDisconnectCause cause, bool dropNow);

    ClientSessionConfig m_config;
    std::unique_ptr<ClientTransport> m_transport;
    std::shared_ptr<spdlog::logger> m_log;
    ClientSessionListener& m_listener;
    double m_now = 0.0;

    // Reset by every Start.
    AnyMessage m_handshake;
    bool m_active = false;       // the transport is (or may be) connected and belongs to this session
    bool m_transportUp = false;  // the transport reported Connected
    bool m_accepted = false;     // the handshake was accepted
    bool m_lost = false;         // the end has been reported; later transport events are noise
    bool m_disconnectRequested = false;
    std::optional<ClientDisconnectCause> m_noticeCause;  // from DisconnectNotice or a refused handshake
    std::optional<double> m_connectStartedAt;
    std::optional<double> m_disconnectStartedAt;
    double m_lastReceivedAt = 0.0;
    double m_nextPingAt = 0.0;
    ServerClockEstimate m_clock;

    std::vector<ClientEvent> m_events;
    ClientSessionStats m_stats;
};

}  // namespace realtime
