/*
 * Takes one connection through dial, handshake, keep-alive and end, driven by the time passed to
 * Start and Service. Start dials and resets the session's fields; each Service polls the
 * transport, passes decoded messages to the listener and then runs the timers. The owner reports
 * the handshake's outcome through Accept or RefuseHandshake, and Accept moves RunTimers from the
 * connect deadline to the silence check and pings. Ends found by events, timers or the owner's
 * calls meet in Lose, which reports a session's end once. m_lost says the end has been reported,
 * while m_active can stay set until the transport has finished closing.
 */
#include "realtime/client/ClientSession.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "realtime/protocol/Codec.h"

namespace realtime {

// The listener is held by reference, so it has to outlive the session.
ClientSession::ClientSession(ClientSessionConfig config, std::unique_ptr<ClientTransport> transport,
                             std::shared_ptr<spdlog::logger> logger, ClientSessionListener& listener)
        : m_config(config), m_transport(std::move(transport)),
          m_log(logger ? std::move(logger)
                       : std::make_shared<spdlog::logger>(config.loggerName,
                                                          std::make_shared<spdlog::sinks::stderr_sink_mt>())),
          m_listener(listener) {}

ClientSession::~ClientSession() {
    // Closes without going through Lose, so the listener, which may be half destroyed by now, gets
    // no OnSessionLost.
    if (m_transport && m_transport->state() != ClientState::Disconnected) m_transport->Disconnect();
}

std::unique_ptr<ClientTransport> ClientSession::ReplaceTransport(std::unique_ptr<ClientTransport> transport) {
    std::unique_ptr<ClientTransport> previous = std::move(m_transport);
    if (previous && previous->state() != ClientState::Disconnected) previous->DisconnectNow();
    m_transport = std::move(transport);
    // Without a session, Service discards whatever the new transport reports until Start. No
    // OnSessionLost is sent, hence the use between sessions only.
    m_active = false;
    return previous;
}

Result<void> ClientSession::RefuseCall(ErrorCode code, const std::string& what, const char* state) {
    ++m_stats.refusedSends;
    m_log->warn("{}: refused: {} ({}, state {})", m_config.logPrefix, what, ToString(code), state);
    return Result<void>::Fail(code, what);
}

Result<void> ClientSession::CheckConnect(const char* operation, bool idle,
                                         const std::vector<std::string>& settingsProblems, const char* state) {
    // Idleness is tested first, so a connected client gets InvalidOperation even when its settings
    // are bad too.
    if (!idle) return RefuseCall(ErrorCode::InvalidOperation, fmt::format("{}: already connected", operation), state);
    if (!settingsProblems.empty())
        return RefuseCall(ErrorCode::InvalidConfig, fmt::format("{}: {}", operation, fmt::join(settingsProblems, "; ")),
                          state);
    return Result<void>::Ok();
}

Result<void> ClientSession::Start(double nowSeconds, const std::string& address, AnyMessage handshake) {
    // The clock never runs backwards and ignores NaN and infinity: after 5.0, a call with 4.0
    // leaves it at 5.0. The time-outs subtract from m_now and rely on this.
    if (std::isfinite(nowSeconds) && nowSeconds > m_now) m_now = nowSeconds;
    if (!m_transport) {
        ++m_stats.refusedSends;
        m_log->warn("{}: refused: connect without a transport", m_config.logPrefix);
        return Result<void>::Fail(ErrorCode::InvalidOperation, "connect: no transport");
    }
    // The last session may still be closing gracefully; its connection is cut because the new one
    // uses the same transport.
    if (m_transport->state() != ClientState::Disconnected) m_transport->DisconnectNow();
    // Whatever the previous connection still has to report (its end, late frames) is not this session's.
    m_events.clear();
    m_transport->Poll(m_now, m_events);
    m_events.clear();
    Result<void> started = m_transport->Connect(address);
    if (!started) {
        ++m_stats.refusedSends;
        m_log->warn("{}: connect to {} refused by the transport: {}", m_config.logPrefix, address,
                    started.error().ToString());
        return started;
    }
    // The reset waits until the transport has taken the address. A refused address has returned
    // above, with the last session's flags untouched and no OnSessionLost to come.
    m_handshake = std::move(handshake);
    m_active = true;
    m_transportUp = false;
    m_accepted = false;
    m_lost = false;
    m_disconnectRequested = false;
    m_noticeCause.reset();
    // Left empty so that RunTimers starts each wait at its first look. Time the owner spends
    // between Start and the next Service does not count against the connect deadline.
    m_connectStartedAt.reset();
    m_disconnectStartedAt.reset();
    m_lastReceivedAt = m_now;
    m_nextPingAt = 0.0;
    m_clock.Reset();
    return Result<void>::Ok();
}

void ClientSession::Service(double nowSeconds) {
    if (std::isfinite(nowSeconds) && nowSeconds > m_now) m_now = nowSeconds;
    if (!m_transport) return;
    m_events.clear();
    m_transport->Poll(m_now, m_events);
    // The listener runs while m_events is being walked, and Start clears that vector, so an owner
    // must not start a session from inside these callbacks.
    if (m_active)
        for (ClientEvent& event : m_events) HandleTransportEvent(event);
    m_events.clear();
    // Covers an end that was reported while the transport was still closing; Lose left m_active
    // set then.
    if (m_lost && m_transport->state() == ClientState::Disconnected) m_active = false;
    // Timers come after the poll, so frames that waited through a long gap between calls count as
    // heard before the silence is measured.
    RunTimers();
}

void ClientSession::Accept(std::optional<double> serverTime) {
    m_accepted = true;
    m_lastReceivedAt = m_now;
    if (serverTime) m_clock.Seed(*serverTime, m_now);
    m_nextPingAt = m_now;  // the first keep-alive right away starts the clock estimate
}

void ClientSession::RefuseHandshake(ErrorCode code, const std::string& text) {
    // Noted before the close, so that CauseOfTransportEnd finds it. The session is not over yet:
    // OnSessionLost follows when the transport reports its end, or at the connect deadline, since
    // m_accepted stays false.
    m_noticeCause = CauseFromConnectRefusal(code);
    m_log->warn("{}: the server refused the session: {} \"{}\"", m_config.logPrefix, ToString(code), text);
    // The server closes the session itself; closing here too keeps a silent server from stalling us.
    if (m_transport) m_transport->Disconnect();
}

void ClientSession::Disconnect() {
    if (m_lost) return;
    m_disconnectRequested = true;
    // RunTimers starts the wait at the next Service, so a repeated call begins it anew.
    m_disconnectStartedAt.reset();
    // With nothing to close no transport event would follow, so the end is reported here, inside
    // the caller's own call.
    if (!m_active || !m_transport || m_transport->state() == ClientState::Disconnected) {
        Lose(ClientDisconnectCause::ClientRequest, true);
        return;
    }
    m_log->info("{}: disconnecting", m_config.logPrefix);
    m_transport->Disconnect();
}

void ClientSession::Drop(ClientDisconnectCause cause) { Lose(cause, true); }

// The most telling source wins: the client's own request, then what the server said, then the
// transport's reason. After a ServerShutdown notice, a transport end of RemoteRequest gives
// ServerShutdown, not Kicked.
ClientDisconnectCause ClientSession::CauseOfTransportEnd(DisconnectReason reason) const {
    if (m_disconnectRequested) return ClientDisconnectCause::ClientRequest;
    if (m_noticeCause) return *m_noticeCause;
    const ClientDisconnectCause cause = CauseFromTransport(reason, m_transportUp);
    // The server closing a session it never accepted has refused it.
    if (!m_accepted && cause == ClientDisconnectCause::Kicked) return ClientDisconnectCause::Refused;
    return cause;
}

void ClientSession::HandleTransportEvent(ClientEvent& event) {
    if (m_lost) return;  // the session is over; the rest is noise of its end
    switch (event.kind) {
    case ClientEventKind::Connected: {
        // Send refuses everything until this is set, and from here on a transport time-out reads
        // as Timeout instead of ConnectFailed.
        m_transportUp = true;
        m_lastReceivedAt = m_now;
        m_listener.OnSessionTransportConnected();
        // The callback may have dropped the session, and then no handshake may follow.
        if (m_lost) return;
        // The server cannot answer a handshake that never left, so the session ends now instead of
        // waiting for the connect deadline.
        if (!Send(m_handshake)) Lose(ClientDisconnectCause::TransportError, true);
        break;
    }
    case ClientEventKind::ConnectFailed: {
        // Reasons not singled out below, a time-out or a refusal for example, stay ConnectFailed.
        ClientDisconnectCause cause = ClientDisconnectCause::ConnectFailed;
        if (m_disconnectRequested)
            cause = ClientDisconnectCause::ClientRequest;
        else if (event.reason == DisconnectReason::ServerFull)
            cause = ClientDisconnectCause::ServerFull;
        else if (event.reason == DisconnectReason::TransportError)
            cause = ClientDisconnectCause::TransportError;
        m_log->warn("{}: connect failed ({})", m_config.logPrefix, ToString(event.reason));
        Lose(cause, false);
        break;
    }
    case ClientEventKind::Disconnected: {
        const ClientDisconnectCause cause = CauseOfTransportEnd(event.reason);
        if (cause == ClientDisconnectCause::ServerShutdown)
            m_log->info("{}: the server shut down", m_config.logPrefix);
        else if (!m_disconnectRequested)
            m_log->warn("{}: connection lost ({}, transport: {})", m_config.logPrefix, ToString(cause),
                        ToString(event.reason));
        Lose(cause, false);
        break;
    }
    case ClientEventKind::Received: {
        ++m_stats.messagesReceived;
        m_stats.bytesReceived += event.bytes.size();
        // Set before decoding, so even a frame that HandleFrame drops proves that the server is
        // alive.
        m_lastReceivedAt = m_now;
        HandleFrame(event.bytes);
        break;
    }
    }
}

void ClientSession::HandleFrame(const std::vector<uint8_t>& bytes) {
    Result<AnyMessage> decoded = DecodeMessage(bytes, m_config.connection.codecLimits);
    if (!decoded) {
        ++m_stats.undecodableFrames;
        m_log->warn("{}: dropped an undecodable frame of {} bytes: {}", m_config.logPrefix, bytes.size(),
                    decoded.error().ToString());
        return;
    }
    AnyMessage& message = decoded.value();
    const MessageType type = TypeOf(message);
    const ServiceKind service = ServiceOf(type);
    // Common messages pass for either kind of server; others must match the configured service,
    // even when their direction is right.
    if (DirectionOf(type) != MessageDirection::ServerToClient ||
        (service != ServiceKind::Common && service != m_config.service)) {
        ++m_stats.unexpectedMessages;
        m_log->warn("{}: dropped a {} message, which this server never sends", m_config.logPrefix, ToString(type));
        return;
    }
    // Connection-level messages act at receipt: the clock needs the receive time, and a session's end must be
    // known before the transport reports it.
    if (const auto* pong = std::get_if<Pong>(&message)) {
        ++m_stats.pongsReceived;
        // The receive time is that of this Service call, so a frame's wait for the poll is part of
        // the sample. Frequent calls give better samples.
        m_clock.AddSample(pong->clientTime, pong->serverTime, m_now);
        return;
    }
    // Only the cause is noted here; the session goes on until the transport or a timer ends it.
    if (const auto* notice = std::get_if<DisconnectNotice>(&message)) {
        // A refused handshake has said why already; the notice that follows it is less precise.
        if (!m_noticeCause) m_noticeCause = CauseFromNotice(notice->cause);
        m_log->info("{}: the server ends the session: {} \"{}\"", m_config.logPrefix, ToString(notice->cause),
                    notice->message);
        return;
    }
    m_listener.OnSessionMessage(message);
}

// Takes the later of the last frame and the transport's own traffic. With a frame at 10.0,
// transport traffic at 12.5 and m_now 15.0, the silence is 2.5 s, not 5. Both times must share one
// clock, which is why Poll is given m_now.
double ClientSession::lastHeardFromServer() const {
    double heard = m_lastReceivedAt;
    if (m_transport)
        if (const std::optional<double> transportHeard = m_transport->lastHeardSeconds())
            heard = std::max(heard, *transportHeard);
    return heard;
}

void ClientSession::RunTimers() {
    if (!m_active || m_lost) return;
    // The three phases (closing, waiting for acceptance, running) exclude each other by returning
    // early. A closing session therefore sends no pings and cannot end as Timeout here.
    if (m_disconnectRequested) {
        if (!m_disconnectStartedAt) m_disconnectStartedAt = m_now;
        if (m_now - *m_disconnectStartedAt >= m_config.connection.disconnectTimeoutSeconds)
            Lose(ClientDisconnectCause::ClientRequest, true);
        return;
    }
    if (!m_accepted) {
        if (!m_connectStartedAt) m_connectStartedAt = m_now;
        if (m_now - *m_connectStartedAt >= m_config.connection.connectTimeoutSeconds) {
            m_log->warn("{}: no session after {} s", m_config.logPrefix, m_config.connection.connectTimeoutSeconds);
            // A refused handshake whose connection the transport has not finished closing keeps
            // its refusal cause here; without one, the server simply did not answer in time.
            Lose(m_noticeCause.value_or(ClientDisconnectCause::ConnectFailed), true);
        }
        return;
    }
    const double silence = m_now - lastHeardFromServer();
    if (silence >= m_config.connection.serverTimeoutSeconds) {
        m_log->warn("{}: nothing from the server for {} s", m_config.logPrefix, silence);
        Lose(ClientDisconnectCause::Timeout, true);
        return;
    }
    if (m_now >= m_nextPingAt) {
        // Counted from now, not from the missed due time, so a late call sends one Ping and no
        // burst: due at 10 with an interval of 2, a Service at 17 sends one and sets 19. Set
        // before Send, so a refused Ping also waits a full interval.
        m_nextPingAt = m_now + m_config.connection.pingIntervalSeconds;
        if (Send(Ping{m_now})) ++m_stats.pingsSent;
    }
}

void ClientSession::Lose(ClientDisconnectCause cause, bool dropNow) {
    if (m_lost) return;
    // Set before anything else, so a Drop or Disconnect made from the listener's callback returns
    // at once and the end is not reported twice.
    m_lost = true;
    // dropNow is false when the transport itself reported the end, and true when the session
    // decides to end.
    if (dropNow && m_transport && m_transport->state() != ClientState::Disconnected) m_transport->DisconnectNow();
    if (!m_transport || m_transport->state() == ClientState::Disconnected) m_active = false;
    m_listener.OnSessionLost(cause);
}

// A failure is counted, logged and returned, but does not end the session; the handshake's sender
// above does that itself.
Result<void> ClientSession::Send(const AnyMessage& message) {
    if (!m_transport || !m_transportUp || m_lost || m_transport->state() != ClientState::Connected)
        return RefuseCall(ErrorCode::NotConnected, fmt::format("{}: not connected", ToString(TypeOf(message))),
                          "not connected");
    Result<std::vector<uint8_t>> frame = EncodeMessage(message, m_config.connection.codecLimits);
    if (!frame) {
        return RefuseCall(frame.error().code,
                          fmt::format("{} does not encode: {}", ToString(TypeOf(message)), frame.error().message),
                          "connected");
    }
    uint8_t channel = ControlChannel;
    DeliveryKind delivery = DeliveryKind::Reliable;
    // The keep-alive goes reliably: a Ping lost on the way would leave a quiet session with nothing to hear.
    const bool unreliable = LaneFor(message) == DeliveryLane::Unreliable && !std::holds_alternative<Ping>(message);
    // With a single channel there is none beside the control channel, and the modulo below would
    // divide by zero, so everything then goes reliably.
    if (unreliable && m_config.connection.channelCount > 1) {
        // Unreliable frames ride the channels after the control channel, one per event channel (as the server
        // sends them), so each event channel keeps its own sequence.
        uint8_t eventChannel = 0;
        if (const auto* raise = std::get_if<realtime::RaiseEvent>(&message)) eventChannel = raise->channel;
        // Event channels wrap around the channels after the first: with channelCount 4, event
        // channels 0, 1 and 2 use 1, 2 and 3, and event channel 3 shares 1 again. Messages other
        // than RaiseEvent count as event channel 0.
        channel = static_cast<uint8_t>(1 + eventChannel % (m_config.connection.channelCount - 1));
        delivery = DeliveryKind::UnreliableSequenced;
    }
    Result<void> sent = m_transport->Send(channel, delivery, frame.value());
    if (!sent) {
        return RefuseCall(
                sent.error().code,
                fmt::format("{}: the transport refused the frame: {}", ToString(TypeOf(message)), sent.error().message),
                "connected");
    }
    // Counted only once the transport has taken the frame; a refused one went into refusedSends
    // instead.
    ++m_stats.messagesSent;
    m_stats.bytesSent += frame->size();
    return Result<void>::Ok();
}

}  // namespace realtime
