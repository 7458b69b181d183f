#include "realtime/server/chat/ChatServer.h"

#include <algorithm>
#include <type_traits>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/PeerServiceCoreImpl.h"

namespace realtime {

template class PeerServiceCore<ChatServerConfig, ChatSession, ChatServerStats>;

ChatServer::ChatServer(ChatServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger)
    : PeerServiceCore(std::move(config), transport, std::move(logger),
                      Wording{"chat", "chat peer", "hv-chat", MessageType::ChatConnect, MessageType::ChatError,
                              ServiceKind::Chat}) {}

ChatServer::~ChatServer() = default;

Result<void> ChatServer::Start(double nowSeconds, std::string_view address) {
    return StartService(nowSeconds, address, m_config.address());
}

void ChatServer::Shutdown() {
    if (!isRunning()) return;
    m_log->info("chat shutting down: {} sessions, {} channels", m_sessions.size(), m_channels.size());
    CloseAllSessions("the chat server is shutting down");
    m_users.clear();
    m_followers.clear();
    m_channels.clear();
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

// ---- Sessions and frames ----

void ChatServer::InitSession(ChatSession& session) {
    session.messageBudget = TokenBucket(m_config.messagesPerSecond, m_config.messageBurst, m_now);
    session.frameBudget = TokenBucket(m_config.framesPerSecond, m_config.frameBurst, m_now);
}

std::optional<std::string> ChatServer::ChargeFrame(ChatSession& session, size_t) {
    if (session.frameBudget.TryTake(1.0, m_now)) return std::nullopt;
    return fmt::format("more than {} frames per second", m_config.framesPerSecond);
}

void ChatServer::RefuseMalformed(ChatSession& session, MessageType operation, const Error& error) {
    // A chat message over the protocol's size fails to decode; it is still a size refusal to count.
    if (error.code == ErrorCode::TooManyElements || error.code == ErrorCode::FrameTooLarge) ++m_stats.oversizeMessages;
    Refuse(session, operation, error.code, error.message);
}

AnyMessage ChatServer::ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t) {
    ChatError error;
    error.operation = operation;
    error.code = code;
    error.message = std::move(message);
    return error;
}

void ChatServer::Dispatch(ChatSession& session, AnyMessage& message) {
    const MessageType type = TypeOf(message);
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ChatConnect>) OnConnect(session, m);
            else if constexpr (std::is_same_v<M, ChatSubscribe>) OnSubscribe(session, m);
            else if constexpr (std::is_same_v<M, ChatUnsubscribe>) OnUnsubscribe(session, m);
            else if constexpr (std::is_same_v<M, ChatPublish>) OnPublish(session, m);
            else if constexpr (std::is_same_v<M, ChatPrivateMessage>) OnPrivateMessage(session, m);
            else if constexpr (std::is_same_v<M, ChatSetStatus>) OnSetStatus(session, m);
            else Refuse(session, type, ErrorCode::InvalidOperation, fmt::format("{} is not handled", ToString(type)));
        },
        message);
}

void ChatServer::EndSession(ChatSession& session, bool) {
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

void ChatServer::RunServiceTimers() {
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        const auto since = it->second.emptySince();
        auto next = std::next(it);
        if (since && m_now - *since >= m_config.emptyChannelTtlSeconds) RemoveChannel(it);
        it = next;
    }
}

} // namespace realtime
