/*
 * Runs one peer service on top of a ServerTransport: StartService opens it, repeated Poll calls
 * drive it, and CloseAllSessions ends it. Poll turns transport events into session entries and
 * frames; a frame passes HandleFrame for rate and decoding, HandleMessage for kind and login
 * state, and then the service's Dispatch. Answers go back through Encode and SendEncoded. The
 * steps share m_sessions, keyed by peer, and m_now, the seconds since the start that budgets,
 * login deadlines and pongs are measured with.
 */
#pragma once
// The member definitions of PeerServiceCore. Included only by the .cpp that instantiates it for a service.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "realtime/server/FramePeek.h"
#include "realtime/server/LogText.h"
#include "realtime/server/PeerServiceCore.h"
#include "realtime/server/TokenBucket.h"

namespace realtime {

// The codec limits are read from m_config, not from the parameter, which has been moved from by
// then. This needs m_config to be initialised before m_limits, and the order of declaration in the
// class decides that.
template <class Config, class Session, class Stats>
PeerServiceCore<Config, Session, Stats>::PeerServiceCore(Config config, ServerTransport& transport,
                                                         std::shared_ptr<spdlog::logger> logger, Wording wording)
    : m_config(std::move(config)),
      m_limits(m_config.codecLimits()),
      m_transport(transport),
      m_log(std::move(logger)),
      m_wording(wording) {
    if (!m_log) {
        // Not registered with spdlog's registry: several servers (tests, an embedded one) may live in one process.
        m_log = std::make_shared<spdlog::logger>(m_wording.loggerName,
                                                 std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        // Only the logger made here takes its level from the config; one passed in keeps its own.
        // The config is not validated until StartService, and spdlog turns an unknown level name
        // into "off".
        m_log->set_level(spdlog::level::from_str(m_config.logLevel));
    }
}

template <class Config, class Session, class Stats>
PeerServiceCore<Config, Session, Stats>::~PeerServiceCore() = default;

template <class Config, class Session, class Stats>
Result<void> PeerServiceCore<Config, Session, Stats>::StartService(double nowSeconds, std::string_view address,
                                                                   const std::string& defaultAddress) {
    // CloseAllSessions leaves m_started set, so a core that was closed cannot be started again.
    if (m_started)
        return Result<void>::Fail(ErrorCode::InvalidOperation,
                                  fmt::format("the {} server is already started", m_wording.service));
    // Checked before the transport is touched, so a bad config leaves nothing listening. All
    // problems are reported in one text.
    if (const auto problems = m_config.Validate(); !problems.empty())
        return Result<void>::Fail(ErrorCode::InvalidConfig, fmt::format("{}", fmt::join(problems, "; ")));
    // Server time is the difference from this value. With NaN here, the max in Poll would hold
    // m_now at 0 and no deadline would come nearer.
    if (!std::isfinite(nowSeconds)) return Result<void>::Fail(ErrorCode::InvalidArgument, "the start time must be finite");
    // A transport that already listens is used as it is and the address is ignored. When Start
    // fails, m_started is still false and the caller may try again.
    if (!m_transport.isListening()) {
        const std::string where = address.empty() ? defaultAddress : std::string(address);
        if (auto started = m_transport.Start(where); !started) return started;
    }
    m_started = true;
    // Caller time becomes server time by subtracting this: started at 100, a Poll at 103.5 gives
    // m_now 3.5, and a later Poll at 102 keeps 3.5.
    m_startClock = nowSeconds;
    m_now = 0.0;
    m_log->info("{} service listening on {}", m_wording.service, m_transport.boundAddress());
    return Result<void>::Ok();
}

template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::Poll(double nowSeconds) {
    if (!isRunning()) return;
    // Server time never runs backwards, whatever the caller's clock does.
    if (std::isfinite(nowSeconds)) m_now = std::max(m_now, nowSeconds - m_startClock);
    m_events.clear();
    // The transport gets the same never-decreasing time, shifted back to the caller's scale.
    m_transport.Poll(m_startClock + m_now, m_events);
    for (ServerEvent& event : m_events) HandleTransportEvent(event);
    // Runs after the events, so a login request that arrives in this Poll is handled before its
    // deadline is tested.
    ExpireLogins();
    RunServiceTimers();
    // Comes last, so that it covers what events, login time-outs and timers have sent.
    m_transport.Flush();
}

template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::CloseAllSessions(std::string_view text) {
    // Everyone hears it first; nobody is told about anybody else leaving.
    for (auto& [peer, session] : m_sessions)
        if (session.state != SessionState::Closing)
            Send(peer, DisconnectNotice{DisconnectCause::ServerShutdown, std::string(text)});
    // Sessions already Closing had their Disconnect from CloseSession, so only the others get one
    // now.
    for (auto& [peer, session] : m_sessions) {
        if (session.state != SessionState::Closing) m_transport.Disconnect(peer);
        session.state = SessionState::Closing;
    }
    // The notices must be flushed before Stop ends the transport.
    m_transport.Flush();
    m_transport.Stop();
    m_sessions.clear();
    m_stopped = true;
}

// The pointer leads into m_sessions, so it must not be kept past a Poll or CloseAllSessions, which
// may erase the entry.
template <class Config, class Session, class Stats>
const Session* PeerServiceCore<Config, Session, Stats>::session(PeerId peer) const {
    auto it = m_sessions.find(peer);
    return it == m_sessions.end() ? nullptr : &it->second;
}

// ---- Transport events and frames ----

template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::HandleTransportEvent(ServerEvent& event) {
    switch (event.kind) {
    case ServerEventKind::PeerConnected: {
        Session& session = m_sessions[event.peer];
        session.peer = event.peer;
        session.address = event.address;
        session.connectedAt = m_now;
        // Peer, address and connect time are filled in before this call, so InitSession can read
        // them.
        InitSession(session);
        const double replies = m_config.maxErrorRepliesPerSecond;
        // Refuse takes a whole token per reply, so the bucket must hold at least 1: at 0.5 replies
        // per second, one holding just 0.5 could never pay for a reply.
        session.errorReplyBudget = TokenBucket(replies, std::max(1.0, replies), m_now);
        m_log->debug("{} {} connected from {}", m_wording.peer, event.peer, LogText(event.address));
        return;
    }
    case ServerEventKind::PeerDisconnected: {
        auto it = m_sessions.find(event.peer);
        if (it == m_sessions.end()) return;
        if (event.reason == DisconnectReason::Timeout) ++m_stats.peersTimedOut;
        // For a Closing session CloseSession has already called EndSession, so only the map entry
        // is left to remove.
        if (it->second.state != SessionState::Closing) {
            m_log->info("{} {} ({}) disconnected: {}", m_wording.peer, event.peer, LogText(LabelOf(it->second)),
                        ToString(event.reason));
            // An unplanned loss: the service may keep what the peer held (a room slot) for a rejoin.
            EndSession(it->second, true);
        }
        // Apart from CloseAllSessions, sessions are erased only here. CloseSession merely marks
        // them, which keeps the Session references held further up the call chain valid.
        m_sessions.erase(it);
        return;
    }
    case ServerEventKind::Received: {
        auto it = m_sessions.find(event.peer);
        if (it == m_sessions.end()) return;
        HandleFrame(it->second, event.bytes);
        return;
    }
    }
}

template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::HandleFrame(Session& session, std::span<const uint8_t> frame) {
    ++m_stats.messagesIn;
    m_stats.bytesIn += frame.size();
    // Frames can still arrive between CloseSession and the transport's disconnect event; they
    // count as traffic but are not acted on.
    if (session.state == SessionState::Closing) return;

    // The type is read ahead of decoding so that a refusal can name the request it answers. If it
    // cannot be read, the service's error type stands in.
    const auto peeked = PeekMessageType(frame);
    const MessageType operation = peeked.value_or(m_wording.error);

    // Rate first: a flood costs one bucket test per frame, never a decode.
    if (auto overRate = ChargeFrame(session, frame.size())) {
        ++m_stats.rateLimited;
        // Counts refusals in a row: with a limit of 3, the third over-rate frame without an
        // accepted one between them closes the session. A limit of 0 never disconnects.
        ++session.rateLimitedInARow;
        Refuse(session, operation, ErrorCode::RateLimited, *overRate);
        if (m_config.rateLimitDisconnectAfter > 0 && session.rateLimitedInARow >= m_config.rateLimitDisconnectAfter) {
            ++m_stats.peersDropped;
            CloseSession(session, DisconnectCause::RateLimited, "too many messages", true);
        }
        return;
    }
    session.rateLimitedInARow = 0;

    Result<AnyMessage> decoded = DecodeMessage(frame, m_limits);
    if (!decoded) {
        ++m_stats.malformedFrames;
        // Unlike the rate counter this one is not reset by good frames, so malformed frames add up
        // over the whole session.
        ++session.malformedFrames;
        RefuseMalformed(session, operation, decoded.error());
        if (m_config.maxMalformedFrames > 0 && session.malformedFrames >= m_config.maxMalformedFrames) {
            ++m_stats.peersDropped;
            CloseSession(session, DisconnectCause::ProtocolViolation, "too many malformed messages", true);
        }
        return;
    }
    HandleMessage(session, *decoded);
}

template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::HandleMessage(Session& session, AnyMessage& message) {
    const MessageType type = TypeOf(message);
    // Kind comes before login state, so a request of another service gets InvalidOperation even
    // from a peer that has not logged in.
    if (!IsClientMessageFor(m_wording.kind, type))
        return Refuse(session, type, ErrorCode::InvalidOperation,
                      fmt::format("{} is not a request of the {} service", ToString(type), m_wording.service));
    // These three types may arrive before the session is Active; without the connect request among
    // them no peer could ever log in.
    const bool beforeLogin = type == m_wording.connect || type == MessageType::Ping ||
                             type == MessageType::DisconnectNotice;
    if (session.state != SessionState::Active && !beforeLogin)
        return Refuse(session, type, ErrorCode::NotAuthenticated, fmt::format("send {} first", ToString(m_wording.connect)));

    if (const auto* ping = std::get_if<Ping>(&message)) {
        // Returns the client's own time next to the server's, so the client can work out the round
        // trip without the server storing anything. With a single configured channel SendEncoded
        // makes this reliable.
        Send(session.peer, Pong{ping->clientTime, m_now}, DeliveryLane::Unreliable, 0);
    } else if (std::holds_alternative<DisconnectNotice>(message)) {
        m_log->info("{} {} ({}) leaves", m_wording.peer, session.peer, LogText(LabelOf(session)));
        // The peer asked to go, so no notice is sent back.
        CloseSession(session, DisconnectCause::ClientRequest, {}, false);
    } else {
        Dispatch(session, message);
    }
}

// Answers with the service's own login result instead of an error reply, so the refusal is counted
// like others but takes nothing from the reply budget. The result goes out before CloseSession
// sends its notice and disconnects.
template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::RefuseLogin(Session& session, ErrorCode code, DisconnectCause cause,
                                                          const std::string& text, const AnyMessage& result) {
    ++m_stats.refused;
    ++m_stats.refusedByReason[code];
    m_log->info("refused {} from {} {} ({}): {}: {}", ToString(m_wording.connect), m_wording.peer, session.peer,
                LogText(session.address), ToString(code), LogText(text));
    Send(session.peer, result);
    CloseSession(session, cause, text, true);
}

// Ends a session in a fixed order: notice, EndSession, Closing, transport disconnect. The notice
// has to precede the disconnect, and the first check makes a second call do nothing, so EndSession
// is not repeated. The entry stays in m_sessions until the transport reports PeerDisconnected.
template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::CloseSession(Session& session, DisconnectCause cause, std::string_view text,
                                                           bool notify) {
    if (session.state == SessionState::Closing) return;
    if (notify) Send(session.peer, DisconnectNotice{cause, std::string(text)});
    // The client chose to go or was sent away: what it held is not kept.
    EndSession(session, false);
    session.state = SessionState::Closing;
    m_transport.Disconnect(session.peer);
}

// Closes sessions still awaiting their connect request. With a time-out of 10 s, a peer that
// connected at 2.0 is closed by the first Poll whose m_now is 12.0 or more. CloseSession does not
// erase the entry, so calling it inside the loop is possible.
template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::ExpireLogins() {
    for (auto& [peer, session] : m_sessions) {
        if (session.state == SessionState::AwaitingConnect && m_now - session.connectedAt >= m_config.loginTimeoutSeconds) {
            ++m_stats.peersTimedOut;
            m_log->info("{} {} sent no {} within {} s", m_wording.peer, peer, ToString(m_wording.connect),
                        m_config.loginTimeoutSeconds);
            CloseSession(session, DisconnectCause::Timeout, fmt::format("no {} in time", ToString(m_wording.connect)), true);
        }
    }
}

// ---- Sending ----

template <class Config, class Session, class Stats>
std::optional<std::vector<uint8_t>> PeerServiceCore<Config, Session, Stats>::Encode(const AnyMessage& message) {
    // A failed encoding counts as a send failure just as a transport refusal does. Because
    // SendEncoded takes finished bytes, a caller can encode once and send the same frame to
    // several peers.
    auto encoded = EncodeMessage(message, m_limits);
    if (!encoded) {
        ++m_stats.sendFailures;
        m_log->error("cannot encode {}: {}", ToString(TypeOf(message)), encoded.error().ToString());
        return std::nullopt;
    }
    return std::move(encoded).value();
}

// False means that encoding failed or the transport refused the frame; either way it has been
// counted and logged already.
template <class Config, class Session, class Stats>
bool PeerServiceCore<Config, Session, Stats>::Send(PeerId peer, const AnyMessage& message, DeliveryLane lane,
                                                   uint8_t eventChannel) {
    const auto bytes = Encode(message);
    return bytes && SendEncoded(peer, *bytes, lane, eventChannel);
}

template <class Config, class Session, class Stats>
bool PeerServiceCore<Config, Session, Stats>::SendEncoded(PeerId peer, std::span<const uint8_t> frame, DeliveryLane lane,
                                                          uint8_t eventChannel) {
    uint8_t channel = ControlChannel;
    DeliveryKind delivery = DeliveryKind::Reliable;
    const size_t channels = m_config.channelCount;
    // With one channel there is none to spare for unreliable traffic, so the frame goes reliably
    // on the control channel. The test also keeps the modulo below from dividing by zero.
    if (lane == DeliveryLane::Unreliable && channels > 1) {
        // Event channels wrap over the channels from 1 up: with 4 channels, event channels 0, 1, 2
        // and 3 map to 1, 2, 3 and 1.
        channel = static_cast<uint8_t>(1 + eventChannel % (channels - 1));
        delivery = DeliveryKind::UnreliableSequenced;
    }
    if (auto sent = m_transport.Send(peer, channel, delivery, frame); !sent) {
        ++m_stats.sendFailures;
        m_log->debug("send to {} {} failed: {}", m_wording.peer, peer, sent.error().ToString());
        return false;
    }
    // Reached only when the transport took the frame, so failed sends are missing from the
    // outgoing totals.
    ++m_stats.messagesOut;
    m_stats.bytesOut += frame.size();
    return true;
}

template <class Config, class Session, class Stats>
void PeerServiceCore<Config, Session, Stats>::Refuse(Session& session, MessageType operation, ErrorCode code,
                                                     std::string_view text, uint32_t requestId) {
    // Counted before the budget is tested, so the totals include refusals that get no answer.
    ++m_stats.refused;
    ++m_stats.refusedByReason[code];
    // Each error reply costs one token of the peer's budget, so a peer sending bad requests
    // quickly cannot draw an equal stream of replies and info log lines.
    if (!session.errorReplyBudget.TryTake(1.0, m_now)) {
        ++m_stats.errorRepliesSuppressed;
        m_log->debug("refused {} from {} {}: {} (not answered)", ToString(operation), m_wording.peer, session.peer,
                     ToString(code));
        return;
    }
    m_log->info("refused {} from {} {} ({}): {}: {}", ToString(operation), m_wording.peer, session.peer,
                LogText(LabelOf(session)), ToString(code), LogText(text));
    // The limit is in bytes, so the cut can split a character: if two bytes of a three-byte
    // character remain, the loop below removes both.
    std::string message(text.substr(0, MaxNoticeTextBytes));
    // A cut text may end inside a UTF-8 sequence; drop the partial sequence.
    while (!message.empty() && !IsValidUtf8(message)) message.pop_back();
    Send(session.peer, ErrorReply(operation, code, std::move(message), requestId));
}

} // namespace realtime
