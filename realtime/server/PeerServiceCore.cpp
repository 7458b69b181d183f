/*
 * Runs the connection side of a peer service on the caller's thread. Poll advances the server
 * clock, takes transport events, expires late logins, runs the service's timers and flushes. A
 * received frame passes the rate check, then decoding, then the login-state check, and only then
 * reaches the service through its hooks; a failure on the way is counted and, while the reply
 * budget lasts, answered. Each peer's link holds its state and budgets and survives closing until
 * the transport reports the disconnect. Start must succeed before Poll does anything, and CloseAll
 * ends the core for good.
 */
#include "realtime/server/PeerServiceCore.h"
#include "base/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "realtime/server/FramePeek.h"
#include "realtime/server/LogText.h"

namespace realtime {
namespace {

// A flood ends when this long passes without a frame refused for rate, seconds.
constexpr double FloodQuietSeconds = 1.0;

}  // namespace

// The codec limits are read from m_limits, not from the parameter, which has been moved from by
// then. This relies on m_limits being declared before m_codecLimits.
PeerServiceCore::PeerServiceCore(PeerLimits limits, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger,
                                 PeerServiceWording wording, PeerServiceHooks& hooks)
        : m_limits(std::move(limits)), m_codecLimits(m_limits.codecLimits()), m_transport(transport),
          m_log(std::move(logger)), m_wording(wording), m_hooks(hooks) {
    // A logger passed in keeps its own level; limits.logLevel applies only to the one made here.
    if (!m_log) {
        // Not registered with spdlog's registry: several servers (tests, an embedded one) may live in one process.
        m_log = std::make_shared<spdlog::logger>(m_wording.loggerName,
                                                 std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        m_log->set_level(spdlog::level::from_str(m_limits.logLevel));
    }
}

PeerServiceCore::~PeerServiceCore() = default;

// The checks run before any state changes, so a failed Start can be tried again. After CloseAll it
// cannot, because m_started stays set.
Result<void> PeerServiceCore::Start(double nowSeconds, std::string_view address, const std::string& defaultAddress,
                                    const std::vector<std::string>& configProblems) {
    if (m_started)
        return Result<void>::Fail(ErrorCode::InvalidOperation,
                                  fmt::format("the {} server is already started", m_wording.service));
    if (!configProblems.empty())
        return Result<void>::Fail(ErrorCode::InvalidConfig, fmt::format("{}", fmt::join(configProblems, "; ")));
    if (!std::isfinite(nowSeconds))
        return Result<void>::Fail(ErrorCode::InvalidArgument, "the start time must be finite");
    // A transport that is already listening is used as it is, and both addresses are ignored.
    if (!m_transport.isListening()) {
        const std::string where = address.empty() ? defaultAddress : std::string(address);
        if (auto started = m_transport.Start(where); !started) return started;
    }
    m_started = true;
    // The caller's clock may start anywhere: with 500 stored here, a Poll at 503.5 makes m_now
    // 3.5.
    m_startClock = nowSeconds;
    m_now = 0.0;
    m_log->info("{} service listening on {}", m_wording.service, m_transport.boundAddress());
    return Result<void>::Ok();
}

void PeerServiceCore::Poll(double nowSeconds) {
    if (!isRunning()) return;
    // Server time never runs backwards, whatever the caller's clock does.
    if (std::isfinite(nowSeconds)) m_now = std::max(m_now, nowSeconds - m_startClock);
    // The transport gets the corrected time too. After a start at 500, polls at 503 and then 502
    // both pass 503.
    m_transport.Poll(m_startClock + m_now, m_events);
    // Events come before ExpireLogins, so a login arriving in the same Poll as its deadline can
    // still cancel it.
    for (ServerEvent& event : m_events) HandleTransportEvent(event);
    // Only after the loop: decoded messages can leave event content in the received frame, so the
    // buffers must last until the events are handled.
    m_transport.Recycle(m_events);
    ExpireLogins();
    m_hooks.RunTimers();
    // Last, so that what the handlers and timers queued goes out in this Poll.
    m_transport.Flush();
}

// Works on a copy, because the transport keeps the dropped-frame count itself and m_traffic is not
// updated with it.
PeerTrafficStats PeerServiceCore::traffic() const {
    PeerTrafficStats out = m_traffic;
    out.unreliableDropped = m_transport.unreliableDropped();
    return out;
}

// Login deadlines count from Start while the transport uses the caller's clock, so they are
// shifted: a deadline at 10 after a start at 500 is due at 510.
double PeerServiceCore::nextDueSeconds() const {
    if (!isRunning()) return std::numeric_limits<double>::infinity();
    return std::min(m_transport.nextDueSeconds(), m_startClock + m_loginDeadlines.next());
}

void PeerServiceCore::CloseAll(std::string_view text) {
    // Everyone hears it first; nobody is told about anybody else leaving.
    for (auto& [peer, link] : m_links)
        if (link.state != SessionState::Closing)
            Send(peer, DisconnectNotice{DisconnectCause::ServerShutdown, std::string(text)});
    // A second pass, so that every notice is queued before the first disconnect. Links already
    // closing were disconnected by Close and are skipped.
    for (auto& [peer, link] : m_links) {
        if (link.state != SessionState::Closing) m_transport.Disconnect(peer);
        link.state = SessionState::Closing;
    }
    // Flushed before Stop, which would otherwise come while the notices are still queued.
    m_transport.Flush();
    m_transport.Stop();
    m_links.clear();
    m_loginDeadlines.Clear();
    m_stopped = true;
}

// The pointer stays good while other peers come and go, but not past this peer's disconnect or
// CloseAll.
const PeerLink* PeerServiceCore::link(PeerId peer) const {
    auto it = m_links.find(peer);
    return it == m_links.end() ? nullptr : &it->second;
}

// The service calls this once it accepts a login. Cancelling the deadline keeps ExpireLogins from
// visiting the peer later.
void PeerServiceCore::Activate(PeerId peer, std::string label) {
    auto it = m_links.find(peer);
    if (it == m_links.end()) return;
    it->second.state = SessionState::Active;
    it->second.label = std::move(label);
    m_loginDeadlines.Cancel(peer);
}

// ---- Transport events and frames ----

void PeerServiceCore::HandleTransportEvent(ServerEvent& event) {
    switch (event.kind) {
    case ServerEventKind::PeerConnected: {
        PeerLink& link = m_links[event.peer];
        link.peer = event.peer;
        link.address = event.address;
        link.connectedAt = m_now;
        const RateLimitConfig& rate = m_limits.rateLimit;
        link.frameBudget = TokenBucket(rate.framesPerSecond, rate.frameBurst, m_now);
        link.byteBudget = TokenBucket(rate.bytesPerSecond, rate.byteBurst, m_now);
        const double replies = m_limits.maxErrorRepliesPerSecond;
        // A reply costs one whole token, so the bucket must hold at least one. A rate of 0.5 gets
        // a burst of 1 and allows a reply every two seconds; a rate of 20 gets a burst of 20.
        link.errorReplyBudget = TokenBucket(replies, std::max(1.0, replies), m_now);
        m_loginDeadlines.Schedule(event.peer, m_now + m_limits.loginTimeoutSeconds);
        m_log->debug("{} {} connected from {}", m_wording.peer, event.peer, LogText(event.address));
        return;
    }
    case ServerEventKind::PeerDisconnected: {
        auto it = m_links.find(event.peer);
        if (it == m_links.end()) return;
        if (event.reason == DisconnectReason::Timeout) ++m_traffic.peersTimedOut;
        // A link in Closing has already had its EndSession from Close, so the hook is not run a
        // second time.
        if (it->second.state != SessionState::Closing) {
            m_log->info("{} {} ({}) disconnected: {}", m_wording.peer, event.peer, LogText(it->second.label),
                        ToString(event.reason));
            // Set before the hook runs, so that a CloseSession call from inside it returns at
            // once.
            it->second.state = SessionState::Closing;
            // An unplanned loss: the service may keep what the peer held (a room slot) for a rejoin.
            m_hooks.EndSession(event.peer, true);
        }
        m_links.erase(event.peer);
        m_loginDeadlines.Cancel(event.peer);
        return;
    }
    case ServerEventKind::Received: {
        auto it = m_links.find(event.peer);
        if (it == m_links.end()) return;
        HandleFrame(it->second, event.bytes);
        return;
    }
    }
}

void PeerServiceCore::HandleFrame(PeerLink& link, std::span<const uint8_t> frame) {
    // Counted before the state check, so frames from a peer being closed still show up in the
    // traffic.
    ++m_traffic.messagesIn;
    m_traffic.bytesIn += frame.size();
    if (link.state == SessionState::Closing) return;

    // Reads just the type, so that a refusal can name the request without decoding it. An
    // unreadable type is reported as the service's error message type.
    const auto peeked = PeekMessageType(frame);
    const MessageType operation = peeked.value_or(m_wording.error);
    // Rate first: a flood costs one bucket test per frame, never a decode.
    if (!AdmitFrame(link, operation, frame.size())) return;

    Result<AnyMessage> decoded = m_decoder.Decode(frame, m_codecLimits);
    if (!decoded) {
        ++m_traffic.malformedFrames;
        ++m_traffic.malformedByReason[decoded.error().code];
        ++link.malformedFrames;
        m_hooks.RefuseMalformed(link.peer, operation, decoded.error());
        // The count covers the whole connection, and good frames do not reset it. With a limit of
        // 64, the 64th malformed frame ends the session.
        if (m_limits.maxMalformedFrames > 0 && link.malformedFrames >= m_limits.maxMalformedFrames) {
            ++m_traffic.peersDropped;
            Close(link, DisconnectCause::ProtocolViolation, "too many malformed messages", true);
        }
        return;
    }
    HandleMessage(link, *decoded);
}

// Two rules end a session: too many refusals in a row, or refusals that keep coming for too long.
// The second catches a peer whose admitted frames keep resetting the first count.
bool PeerServiceCore::AdmitFrame(PeerLink& link, MessageType operation, size_t bytes) {
    const double size = static_cast<double>(bytes);
    // Taken before lastRateRefusal is overwritten below, since it measures the gap to the previous
    // refusal.
    const bool quietSinceLastRefusal = m_now - link.lastRateRefusal >= FloodQuietSeconds;
    // Both buckets are tested before either is charged, so a frame refused for its size does not
    // also use up a frame token.
    if (link.frameBudget.Has(1.0, m_now) && link.byteBudget.Has(size, m_now)) {
        (void)link.frameBudget.TryTake(1.0, m_now);
        (void)link.byteBudget.TryTake(size, m_now);
        link.rateLimitedInARow = 0;
        if (quietSinceLastRefusal) link.floodSince.reset();
        return true;
    }
    ++m_traffic.rateLimited;
    ++link.rateLimitedInARow;
    // With refusals at 10.0, 10.8 and 11.5 the flood still dates from 10.0, and if they continue
    // like that, one at 15.0 reaches a 5 s limit. Had the next come at 12.6, over a second later,
    // the flood would restart there.
    if (!link.floodSince || quietSinceLastRefusal) link.floodSince = m_now;
    link.lastRateRefusal = m_now;
    const RateLimitConfig& rate = m_limits.rateLimit;
    // Refused before any Close below, so an error reply is queued ahead of the disconnect notice.
    Refuse(link.peer, operation, ErrorCode::RateLimited,
           fmt::format("more than {} frames or {} bytes per second", rate.framesPerSecond, rate.bytesPerSecond));
    // Refused frame after refused frame, or a flood that lets some frames through but never stops.
    const bool refusedInARow =
            m_limits.rateLimitDisconnectAfter > 0 && link.rateLimitedInARow >= m_limits.rateLimitDisconnectAfter;
    const bool flooding =
            m_limits.floodDisconnectSeconds > 0.0 && m_now - *link.floodSince >= m_limits.floodDisconnectSeconds;
    if (refusedInARow || flooding) {
        ++m_traffic.peersDropped;
        Close(link, DisconnectCause::RateLimited, "too many messages", true);
    }
    return false;
}

// Checks run from general to specific: whether the service takes this message at all, whether the
// login state allows it, then who handles it. Pings and goodbyes are handled here; the rest, the
// login request included, goes to the service.
void PeerServiceCore::HandleMessage(PeerLink& link, AnyMessage& message) {
    const MessageType type = TypeOf(message);
    if (!IsClientMessageFor(m_wording.kind, type))
        return Refuse(link.peer, type, ErrorCode::InvalidOperation,
                      fmt::format("{} is not a request of the {} service", ToString(type), m_wording.service));
    // These work without a login, so a client can measure latency or leave before it connects.
    const bool beforeLogin =
            type == m_wording.connect || type == MessageType::Ping || type == MessageType::DisconnectNotice;
    if (link.state != SessionState::Active && !beforeLogin)
        return Refuse(link.peer, type, ErrorCode::NotAuthenticated,
                      fmt::format("send {} first", ToString(m_wording.connect)));
    if (link.state == SessionState::Active && type == m_wording.connect)
        return Refuse(link.peer, type, ErrorCode::InvalidOperation, "the session is already connected");

    // Echoes the client's own time so that it can work out the round trip, and adds the server
    // time. It goes unreliably, as a late pong is of little use.
    if (const auto* ping = std::get_if<Ping>(&message)) {
        Send(link.peer, Pong{ping->clientTime, m_now}, DeliveryLane::Unreliable, 0);
    } else if (std::holds_alternative<DisconnectNotice>(message)) {
        m_log->info("{} {} ({}) leaves", m_wording.peer, link.peer, LogText(link.label));
        // No notice is sent back, since the client itself announced the end.
        Close(link, DisconnectCause::ClientRequest, {}, false);
    } else {
        m_hooks.Dispatch(link.peer, message);
    }
}

// The result is sent directly rather than through Refuse, so an exhausted reply budget cannot hold
// it back. It is queued before the notice, both on the reliable channel.
void PeerServiceCore::RefuseLogin(PeerId peer, ErrorCode code, DisconnectCause cause, const std::string& text,
                                  const AnyMessage& result) {
    CountRefusal(code);
    auto it = m_links.find(peer);
    m_log->info("refused {} from {} {} ({}): {}: {}", ToString(m_wording.connect), m_wording.peer, peer,
                LogText(it == m_links.end() ? std::string() : it->second.address), ToString(code), LogText(text));
    Send(peer, result);
    CloseSession(peer, cause, text, true);
}

void PeerServiceCore::CloseSession(PeerId peer, DisconnectCause cause, std::string_view text, bool notify) {
    auto it = m_links.find(peer);
    if (it != m_links.end()) Close(it->second, cause, text, notify);
}

// The notice is queued first and the disconnect comes last, after the service has cleaned up.
// Setting Closing before the hook makes a nested close a no-op. The link stays in the map, so
// references held by callers remain valid; PeerDisconnected erases it.
void PeerServiceCore::Close(PeerLink& link, DisconnectCause cause, std::string_view text, bool notify) {
    if (link.state == SessionState::Closing) return;
    if (notify) Send(link.peer, DisconnectNotice{cause, std::string(text)});
    link.state = SessionState::Closing;
    m_loginDeadlines.Cancel(link.peer);
    // The client chose to go or was sent away: what it held is not kept.
    m_hooks.EndSession(link.peer, false);
    m_transport.Disconnect(link.peer);
}

void PeerServiceCore::ExpireLogins() {
    // A peer connected at 3.0 with a 10 s limit falls due at 13.0. The state is checked again so
    // that only a peer still waiting to log in is dropped.
    m_loginDeadlines.PopDue(m_now, [&](PeerId peer) {
        auto it = m_links.find(peer);
        if (it == m_links.end() || it->second.state != SessionState::AwaitingConnect) return;
        ++m_traffic.peersTimedOut;
        m_log->info("{} {} sent no {} within {} s", m_wording.peer, peer, ToString(m_wording.connect),
                    m_limits.loginTimeoutSeconds);
        Close(it->second, DisconnectCause::Timeout, fmt::format("no {} in time", ToString(m_wording.connect)), true);
    });
}

// ---- Sending ----

std::optional<std::vector<uint8_t>> PeerServiceCore::Encode(const AnyMessage& message) {
    auto encoded = EncodeMessage(message, m_codecLimits);
    if (!encoded) {
        ++m_traffic.sendFailures;
        m_log->error("cannot encode {}: {}", ToString(TypeOf(message)), encoded.error().ToString());
        return std::nullopt;
    }
    return std::move(encoded).value();
}

bool PeerServiceCore::EncodeInto(const AnyMessage& message, std::vector<uint8_t>& out) {
    if (auto encoded = EncodeMessageInto(message, out, m_codecLimits); !encoded) {
        ++m_traffic.sendFailures;
        m_log->error("cannot encode {}: {}", ToString(TypeOf(message)), encoded.error().ToString());
        return false;
    }
    return true;
}

bool PeerServiceCore::Send(PeerId peer, const AnyMessage& message, DeliveryLane lane, uint8_t eventChannel) {
    const auto bytes = Encode(message);
    // Encode has already counted and logged its own failure, so nothing is added here.
    return bytes && SendEncoded(peer, *bytes, lane, eventChannel);
}

// With 4 channels, event channel 5 maps to 1 + 5 % 3 = 3, and event channel 3 wraps round to 1.
// With a single channel there is no unreliable one, so the frame goes reliably; the check also
// avoids a modulo by zero.
std::pair<uint8_t, DeliveryKind> PeerServiceCore::ChannelFor(DeliveryLane lane, uint8_t eventChannel) const {
    const size_t channels = m_limits.channelCount;
    if (lane == DeliveryLane::Unreliable && channels > 1)
        return {static_cast<uint8_t>(1 + eventChannel % (channels - 1)), DeliveryKind::UnreliableSequenced};
    return {ControlChannel, DeliveryKind::Reliable};
}

size_t PeerServiceCore::SendEncodedToEach(std::span<const PeerId> peers, std::span<const uint8_t> frame,
                                          DeliveryLane lane, uint8_t eventChannel) {
    if (peers.empty()) return 0;
    const auto [channel, delivery] = ChannelFor(lane, eventChannel);
    const size_t queued = m_transport.SendToEach(peers, channel, delivery, frame);
    // If 8 of 10 peers accept a 100-byte frame, this adds 2 failures, 8 messages and 800 bytes.
    if (queued < peers.size()) {
        m_traffic.sendFailures += peers.size() - queued;
        m_log->debug("send of one frame to {} {}s: {} refused", peers.size(), m_wording.peer, peers.size() - queued);
    }
    m_traffic.messagesOut += queued;
    m_traffic.bytesOut += queued * frame.size();
    return queued;
}

bool PeerServiceCore::SendEncoded(PeerId peer, std::span<const uint8_t> frame, DeliveryLane lane,
                                  uint8_t eventChannel) {
    const auto [channel, delivery] = ChannelFor(lane, eventChannel);
    // Sent messages and bytes are counted only once the transport accepts the frame, so they leave
    // out failures.
    if (auto sent = m_transport.Send(peer, channel, delivery, frame); !sent) {
        ++m_traffic.sendFailures;
        m_log->debug("send to {} {} failed: {}", m_wording.peer, peer, sent.error().ToString());
        return false;
    }
    ++m_traffic.messagesOut;
    m_traffic.bytesOut += frame.size();
    return true;
}

void PeerServiceCore::CountRefusal(ErrorCode code) {
    ++m_traffic.refused;
    ++m_traffic.refusedByReason[code];
}

// The refusal is counted even for an unknown peer or when no reply goes out, so the statistics
// show the full load.
void PeerServiceCore::Refuse(PeerId peer, MessageType operation, ErrorCode code, std::string_view text,
                             uint32_t requestId) {
    CountRefusal(code);
    auto it = m_links.find(peer);
    if (it == m_links.end()) return;
    PeerLink& link = it->second;
    // Checked before the info log and the reply text, so a peer over its budget costs only a debug
    // line and cannot fill the log.
    if (!link.errorReplyBudget.TryTake(1.0, m_now)) {
        ++m_traffic.errorRepliesSuppressed;
        m_log->debug("refused {} from {} {}: {} (not answered)", ToString(operation), m_wording.peer, peer,
                     ToString(code));
        return;
    }
    m_log->info("refused {} from {} {} ({}): {}: {}", ToString(operation), m_wording.peer, peer, LogText(link.label),
                ToString(code), LogText(text));
    // If the cut leaves two bytes of a three-byte character, the loop below removes both. Text
    // with an invalid byte earlier on shrinks to the valid part before it.
    std::string message(text.substr(0, MaxNoticeTextBytes));
    // A cut text may end inside a UTF-8 sequence; drop the partial sequence.
    while (!message.empty() && !base::Utf8::IsValid(message)) message.pop_back();
    // The hook builds the reply, because each service has its own error message type.
    Send(peer, m_hooks.ErrorReply(operation, code, std::move(message), requestId));
}

}  // namespace realtime
