#include "realtime/server/chat/ChatServer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "realtime/server/FramePeek.h"
#include "realtime/server/LogText.h"

namespace realtime {

const char* ToString(ChatSessionState state) {
    switch (state) {
    case ChatSessionState::AwaitingConnect: return "AwaitingConnect";
    case ChatSessionState::Active: return "Active";
    case ChatSessionState::Closing: return "Closing";
    }
    return "?";
}

namespace {

std::shared_ptr<spdlog::logger> MakeLogger(const ChatServerConfig& config) {
    // Not registered with spdlog's registry: several servers (tests, an embedded one) may live in one process.
    auto logger = std::make_shared<spdlog::logger>("hv-chat", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    logger->set_level(spdlog::level::from_str(config.logLevel));
    return logger;
}

}  // namespace

ChatServer::ChatServer(ChatServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger)
    : m_config(std::move(config)),
      m_limits(m_config.codecLimits()),
      m_transport(transport),
      m_log(logger ? std::move(logger) : MakeLogger(m_config)) {}

ChatServer::~ChatServer() = default;

Result<void> ChatServer::Start(double nowSeconds, std::string_view address) {
    if (m_started) return Result<void>::Fail(ErrorCode::InvalidOperation, "the chat server is already started");
    if (const auto problems = m_config.Validate(); !problems.empty())
        return Result<void>::Fail(ErrorCode::InvalidConfig, fmt::format("{}", fmt::join(problems, "; ")));
    if (!std::isfinite(nowSeconds)) return Result<void>::Fail(ErrorCode::InvalidArgument, "the start time must be finite");
    if (!m_transport.isListening()) {
        const std::string where = address.empty() ? m_config.address() : std::string(address);
        if (auto started = m_transport.Start(where); !started) return started;
    }
    m_started = true;
    m_startClock = nowSeconds;
    m_now = 0.0;
    m_log->info("chat service listening on {}", m_transport.boundAddress());
    return Result<void>::Ok();
}

void ChatServer::Poll(double nowSeconds) {
    if (!isRunning()) return;
    // Server time never runs backwards, whatever the caller's clock does.
    if (std::isfinite(nowSeconds)) m_now = std::max(m_now, nowSeconds - m_startClock);
    m_events.clear();
    m_transport.Poll(m_startClock + m_now, m_events);
    for (ServerEvent& event : m_events) HandleTransportEvent(event);
    RunTimers();
    m_transport.Flush();
}

void ChatServer::Shutdown() {
    if (!m_started || m_stopped) return;
    m_log->info("chat shutting down: {} sessions, {} channels", m_sessions.size(), m_channels.size());
    // Nobody is told about anybody else leaving: everyone goes at once.
    for (auto& [peer, session] : m_sessions)
        if (session.state != ChatSessionState::Closing)
            Send(peer, DisconnectNotice{DisconnectCause::ServerShutdown, "the chat server is shutting down"});
    for (auto& [peer, session] : m_sessions) {
        if (session.state != ChatSessionState::Closing) m_transport.Disconnect(peer);
        session.state = ChatSessionState::Closing;
    }
    m_transport.Flush();
    m_transport.Stop();
    m_sessions.clear();
    m_users.clear();
    m_followers.clear();
    m_channels.clear();
    m_stopped = true;
}

ChatServerStats ChatServer::stats() const {
    ChatServerStats out = m_stats;
    out.connectedPeers = m_sessions.size();
    out.users = m_users.size();
    out.channels = m_channels.size();
    out.subscriptions = 0;
    for (const auto& [key, channel] : m_channels) out.subscriptions += channel.subscribers().size();
    return out;
}

const ChatSession* ChatServer::session(PeerId peer) const {
    auto it = m_sessions.find(peer);
    return it == m_sessions.end() ? nullptr : &it->second;
}

const ChatSession* ChatServer::FindUser(std::string_view userId) const {
    auto it = m_users.find(userId);
    if (it == m_users.end()) return nullptr;
    return session(it->second);
}

ChatSession* ChatServer::ActiveUser(std::string_view userId) {
    auto it = m_users.find(userId);
    if (it == m_users.end()) return nullptr;
    auto found = m_sessions.find(it->second);
    if (found == m_sessions.end() || found->second.state != ChatSessionState::Active) return nullptr;
    return &found->second;
}

const PublicChannel* ChatServer::FindChannel(std::string_view appVersion, std::string_view name) const {
    auto it = m_channels.find(ChannelKey(std::string(appVersion), std::string(name)));
    return it == m_channels.end() ? nullptr : &it->second;
}

// ---- Transport events and frames ----

void ChatServer::HandleTransportEvent(ServerEvent& event) {
    switch (event.kind) {
    case ServerEventKind::PeerConnected: {
        ChatSession& session = m_sessions[event.peer];
        session.peer = event.peer;
        session.address = event.address;
        session.connectedAt = m_now;
        session.messageBudget = TokenBucket(m_config.messagesPerSecond, m_config.messageBurst, m_now);
        session.frameBudget = TokenBucket(m_config.framesPerSecond, m_config.frameBurst, m_now);
        const double replies = m_config.maxErrorRepliesPerSecond;
        session.errorReplyBudget = TokenBucket(replies, std::max(1.0, replies), m_now);
        m_log->debug("chat peer {} connected from {}", event.peer, LogText(event.address));
        return;
    }
    case ServerEventKind::PeerDisconnected: {
        auto it = m_sessions.find(event.peer);
        if (it == m_sessions.end()) return;
        if (event.reason == DisconnectReason::Timeout) ++m_stats.peersTimedOut;
        if (it->second.state != ChatSessionState::Closing) {
            m_log->info("chat peer {} ({}) disconnected: {}", event.peer, LogText(it->second.userId), ToString(event.reason));
            EndSession(it->second);
        }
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

void ChatServer::HandleFrame(ChatSession& session, std::span<const uint8_t> frame) {
    ++m_stats.messagesIn;
    m_stats.bytesIn += frame.size();
    if (session.state == ChatSessionState::Closing) return;

    const auto peeked = PeekMessageType(frame);
    const MessageType operation = peeked.value_or(MessageType::ChatError);

    // Rate first: a flood costs one bucket test per frame, never a decode.
    if (!session.frameBudget.TryTake(1.0, m_now)) {
        ++m_stats.rateLimited;
        ++session.rateLimitedInARow;
        Refuse(session, operation, ErrorCode::RateLimited,
               fmt::format("more than {} frames per second", m_config.framesPerSecond));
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
        ++session.malformedFrames;
        // A chat message over the protocol's size fails to decode; it is still a size refusal to count.
        if (decoded.error().code == ErrorCode::TooManyElements || decoded.error().code == ErrorCode::FrameTooLarge)
            ++m_stats.oversizeMessages;
        Refuse(session, operation, decoded.error().code, decoded.error().message);
        if (m_config.maxMalformedFrames > 0 && session.malformedFrames >= m_config.maxMalformedFrames) {
            ++m_stats.peersDropped;
            CloseSession(session, DisconnectCause::ProtocolViolation, "too many malformed messages", true);
        }
        return;
    }
    Dispatch(session, *decoded);
}

void ChatServer::Dispatch(ChatSession& session, AnyMessage& message) {
    const MessageType type = TypeOf(message);
    if (!IsClientMessageFor(ServiceKind::Chat, type))
        return Refuse(session, type, ErrorCode::InvalidOperation,
                      fmt::format("{} is not a request of the chat service", ToString(type)));
    const bool beforeLogin = type == MessageType::ChatConnect || type == MessageType::Ping ||
                             type == MessageType::DisconnectNotice;
    if (session.state != ChatSessionState::Active && !beforeLogin)
        return Refuse(session, type, ErrorCode::NotAuthenticated, "send ChatConnect first");

    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ChatConnect>) OnConnect(session, m);
            else if constexpr (std::is_same_v<M, Ping>) Send(session.peer, Pong{m.clientTime, m_now}, DeliveryLane::Unreliable);
            else if constexpr (std::is_same_v<M, DisconnectNotice>) {
                m_log->info("chat peer {} ({}) leaves", session.peer, LogText(session.userId));
                CloseSession(session, DisconnectCause::ClientRequest, {}, false);
            } else if constexpr (std::is_same_v<M, ChatSubscribe>) OnSubscribe(session, m);
            else if constexpr (std::is_same_v<M, ChatUnsubscribe>) OnUnsubscribe(session, m);
            else if constexpr (std::is_same_v<M, ChatPublish>) OnPublish(session, m);
            else if constexpr (std::is_same_v<M, ChatPrivateMessage>) OnPrivateMessage(session, m);
            else if constexpr (std::is_same_v<M, ChatSetStatus>) OnSetStatus(session, m);
            else Refuse(session, type, ErrorCode::InvalidOperation, fmt::format("{} is not handled", ToString(type)));
        },
        message);
}

void ChatServer::CloseSession(ChatSession& session, DisconnectCause cause, std::string_view text, bool notify) {
    if (session.state == ChatSessionState::Closing) return;
    if (notify) Send(session.peer, DisconnectNotice{cause, std::string(text)});
    EndSession(session);
    m_transport.Disconnect(session.peer);
}

void ChatServer::EndSession(ChatSession& session) {
    if (session.state == ChatSessionState::Active) {
        for (const std::string& name : session.channels) {
            auto it = m_channels.find(ChannelKey(session.appVersion, name));
            if (it != m_channels.end()) it->second.Unsubscribe(session.peer, m_now);
        }
        session.channels.clear();
        for (const std::string& followed : session.friends) {
            auto it = m_followers.find(followed);
            if (it == m_followers.end()) continue;
            it->second.erase(session.peer);
            if (it->second.empty()) m_followers.erase(it);
        }
        session.friends.clear();
        if (VisibleStatus(session) != 0) SendToFollowers(session, ChatStatusUpdate{session.userId, 0, false, Value()});
        auto user = m_users.find(session.userId);
        if (user != m_users.end() && user->second == session.peer) m_users.erase(user);
    }
    session.state = ChatSessionState::Closing;
}

// ---- Timers ----

void ChatServer::RunTimers() {
    for (auto& [peer, session] : m_sessions) {
        if (session.state == ChatSessionState::AwaitingConnect &&
            m_now - session.connectedAt >= m_config.loginTimeoutSeconds) {
            ++m_stats.peersTimedOut;
            m_log->info("chat peer {} sent no ChatConnect within {} s", peer, m_config.loginTimeoutSeconds);
            CloseSession(session, DisconnectCause::Timeout, "no ChatConnect in time", true);
        }
    }
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        const auto since = it->second.emptySince();
        auto next = std::next(it);
        if (since && m_now - *since >= m_config.emptyChannelTtlSeconds) RemoveChannel(it);
        it = next;
    }
}

// ---- Sending ----

std::optional<std::vector<uint8_t>> ChatServer::Encode(const AnyMessage& message) {
    auto encoded = EncodeMessage(message, m_limits);
    if (!encoded) {
        ++m_stats.sendFailures;
        m_log->error("cannot encode {}: {}", ToString(TypeOf(message)), encoded.error().ToString());
        return std::nullopt;
    }
    return std::move(encoded).value();
}

bool ChatServer::Send(PeerId peer, const AnyMessage& message, DeliveryLane lane) {
    const auto bytes = Encode(message);
    return bytes && SendEncoded(peer, *bytes, lane);
}

bool ChatServer::SendEncoded(PeerId peer, std::span<const uint8_t> frame, DeliveryLane lane) {
    uint8_t channel = ControlChannel;
    DeliveryKind delivery = DeliveryKind::Reliable;
    if (lane == DeliveryLane::Unreliable && m_config.channelCount > 1) {
        channel = 1;
        delivery = DeliveryKind::UnreliableSequenced;
    }
    if (auto sent = m_transport.Send(peer, channel, delivery, frame); !sent) {
        ++m_stats.sendFailures;
        m_log->debug("send to chat peer {} failed: {}", peer, sent.error().ToString());
        return false;
    }
    ++m_stats.messagesOut;
    m_stats.bytesOut += frame.size();
    return true;
}

void ChatServer::Refuse(ChatSession& session, MessageType operation, ErrorCode code, std::string_view text) {
    ++m_stats.refused;
    ++m_stats.refusedByReason[code];
    if (!session.errorReplyBudget.TryTake(1.0, m_now)) {
        ++m_stats.errorRepliesSuppressed;
        m_log->debug("refused {} from chat peer {}: {} (not answered)", ToString(operation), session.peer, ToString(code));
        return;
    }
    m_log->info("refused {} from chat peer {} ({}): {}: {}", ToString(operation), session.peer, LogText(session.userId),
                ToString(code), LogText(text));
    ChatError error;
    error.operation = operation;
    error.code = code;
    error.message = std::string(text.substr(0, MaxNoticeTextBytes));
    // A cut text may end inside a UTF-8 sequence; drop the partial sequence.
    while (!error.message.empty() && !IsValidUtf8(error.message)) error.message.pop_back();
    Send(session.peer, error);
}

} // namespace realtime
