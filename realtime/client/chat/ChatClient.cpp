#include "realtime/client/chat/ChatClient.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "realtime/protocol/Codec.h"
#include "realtime/protocol/Utf8.h"

namespace realtime {
namespace {

std::shared_ptr<spdlog::logger> OwnLogger() {
    return std::make_shared<spdlog::logger>("hv-chat-client", std::make_shared<spdlog::sinks::stderr_sink_mt>());
}

bool IsUsableName(const std::string& name, size_t maxBytes) {
    return !name.empty() && name.size() <= maxBytes && IsValidUtf8(name);
}

}  // namespace

ChatClient::ChatClient(ChatClientSettings settings, std::unique_ptr<ClientTransport> transport,
                       std::shared_ptr<spdlog::logger> logger)
    : m_settings(std::move(settings)), m_transport(std::move(transport)), m_log(logger ? std::move(logger) : OwnLogger()) {}

ChatClient::~ChatClient() {
    if (m_transport && m_transport->state() != ClientState::Disconnected) m_transport->Disconnect();
}

void ChatClient::Service(double nowSeconds) {
    if (m_inService) return;  // called from one of its own callbacks
    m_inService = true;
    if (std::isfinite(nowSeconds) && nowSeconds > m_now) m_now = nowSeconds;
    DrainNotices();
    PollTransport();
    RunTimers();
    DrainNotices();
    m_inService = false;
}

// ---- Notices ----

void ChatClient::SetState(ChatState state) {
    if (state == m_state) return;
    m_state = state;
    m_notices.push_back(Notice{Notice::Kind::StateChange, state, ClientDisconnectCause::None});
}

void ChatClient::DrainNotices() {
    if (m_draining) return;
    m_draining = true;
    while (!m_notices.empty()) {
        const Notice notice = m_notices.front();
        m_notices.pop_front();
        switch (notice.kind) {
            case Notice::Kind::StateChange:
                m_listeners.ForEach([&](ChatListener& l) { l.OnChatStateChange(notice.state); });
                break;
            case Notice::Kind::Connected: m_listeners.ForEach([](ChatListener& l) { l.OnConnected(); }); break;
            case Notice::Kind::Disconnected:
                m_listeners.ForEach([&](ChatListener& l) { l.OnDisconnected(notice.cause); });
                break;
        }
    }
    m_draining = false;
}

// ---- Connection ----

Result<void> ChatClient::Refuse(ErrorCode code, const std::string& what) {
    ++m_stats.refusedSends;
    m_log->warn("chat client: refused: {} ({}, state {})", what, ToString(code), ToString(m_state));
    return Result<void>::Fail(code, what);
}

Result<void> ChatClient::CheckConnected(const char* operation) {
    if (m_state != ChatState::Connected) return Refuse(ErrorCode::NotConnected, fmt::format("{}: not connected", operation));
    return Result<void>::Ok();
}

void ChatClient::ResetSession() {
    m_transportUp = false;
    m_finished = false;
    m_noticeCause.reset();
    m_connectStartedAt.reset();
    m_disconnectStartedAt.reset();
    m_lastReceivedAt = m_now;
    m_nextPingAt = 0.0;
    m_roundTrip = 0.0;
    m_public.clear();
    m_private.clear();
    m_status = ChatUserStatus::Offline;
    m_friends.clear();
    m_friendStatus.clear();
}

Result<void> ChatClient::Connect() {
    if (m_state != ChatState::Uninitialized && m_state != ChatState::Disconnected)
        return Refuse(ErrorCode::InvalidOperation, "Connect: already connected");
    const std::vector<std::string> problems = m_settings.Validate();
    if (!problems.empty()) return Refuse(ErrorCode::InvalidConfig, fmt::format("Connect: {}", fmt::join(problems, "; ")));
    if (!m_transport) return Refuse(ErrorCode::InvalidOperation, "Connect: no transport");
    if (m_transport->state() != ClientState::Disconnected) m_transport->DisconnectNow();
    // What the transport still holds from the last connection (its end, late frames) is not for this one.
    std::vector<ClientEvent> stale;
    m_transport->Poll(m_now, stale);
    Result<void> started = m_transport->Connect(m_settings.serverAddress);
    if (!started) {
        ++m_stats.refusedSends;
        m_log->warn("chat client: connect to {} refused by the transport: {}", m_settings.serverAddress,
                    started.error().ToString());
        return started;
    }
    ResetSession();
    m_log->info("chat client: connecting to {} as \"{}\" (app {})", m_settings.serverAddress, userId(),
                m_settings.appVersion);
    SetState(ChatState::Connecting);
    return Result<void>::Ok();
}

void ChatClient::Disconnect() {
    if (m_state != ChatState::Connecting && m_state != ChatState::Connected) return;
    SetState(ChatState::Disconnecting);
    m_disconnectStartedAt.reset();
    if (!m_transport || m_transport->state() == ClientState::Disconnected) {
        Finish(ClientDisconnectCause::ClientRequest, false);
        return;
    }
    m_log->info("chat client: disconnecting");
    m_transport->Disconnect();
}

void ChatClient::Finish(ClientDisconnectCause cause, bool dropNow) {
    if (m_finished) return;
    m_finished = true;
    if (dropNow && m_transport && m_transport->state() != ClientState::Disconnected) m_transport->DisconnectNow();
    m_cause = cause;
    SetState(ChatState::Disconnected);
    m_notices.push_back(Notice{Notice::Kind::Disconnected, ChatState::Disconnected, cause});
}

// ---- Transport ----

void ChatClient::PollTransport() {
    // Polled in every state: a transport keeps its clock (and a finished session's goodbye) going.
    if (!m_transport) return;
    m_events.clear();
    m_transport->Poll(m_now, m_events);
    for (ClientEvent& event : m_events) {
        // Outside a session (or once it finished) the transport's events are not ours any more.
        if (m_finished || m_state == ChatState::Uninitialized || m_state == ChatState::Disconnected) break;
        HandleTransportEvent(event);
        DrainNotices();
    }
    m_events.clear();
}

void ChatClient::HandleTransportEvent(ClientEvent& event) {
    switch (event.kind) {
        case ClientEventKind::Connected: {
            m_transportUp = true;
            m_lastReceivedAt = m_now;
            ChatConnect connect;
            connect.userId = userId();
            connect.nickName = m_settings.nickName;
            connect.appVersion = m_settings.appVersion;
            if (!Send(connect)) Finish(ClientDisconnectCause::TransportError, true);
            break;
        }
        case ClientEventKind::ConnectFailed: {
            ClientDisconnectCause cause = ClientDisconnectCause::ConnectFailed;
            if (m_state == ChatState::Disconnecting) cause = ClientDisconnectCause::ClientRequest;
            else if (event.reason == DisconnectReason::ServerFull) cause = ClientDisconnectCause::ServerFull;
            else if (event.reason == DisconnectReason::TransportError) cause = ClientDisconnectCause::TransportError;
            m_log->warn("chat client: connect failed ({})", ToString(event.reason));
            Finish(cause, false);
            break;
        }
        case ClientEventKind::Disconnected: {
            const bool sessionWasUp = m_state == ChatState::Connected;
            ClientDisconnectCause cause = CauseFromTransport(event.reason, m_transportUp);
            if (m_state == ChatState::Disconnecting) cause = ClientDisconnectCause::ClientRequest;
            else if (m_noticeCause) cause = *m_noticeCause;
            else if (!sessionWasUp && cause == ClientDisconnectCause::Kicked) cause = ClientDisconnectCause::Refused;
            if (m_state != ChatState::Disconnecting)
                m_log->warn("chat client: connection lost ({}, transport: {})", ToString(cause), ToString(event.reason));
            Finish(cause, false);
            break;
        }
        case ClientEventKind::Received: {
            ++m_stats.messagesReceived;
            m_stats.bytesReceived += event.bytes.size();
            m_lastReceivedAt = m_now;
            HandleFrame(event.bytes);
            break;
        }
    }
}

void ChatClient::RunTimers() {
    if (m_finished || !m_transport) return;
    switch (m_state) {
        case ChatState::Disconnecting:
            if (!m_disconnectStartedAt) m_disconnectStartedAt = m_now;
            if (m_transport->state() == ClientState::Disconnected ||
                m_now - *m_disconnectStartedAt >= m_settings.disconnectTimeoutSeconds)
                Finish(ClientDisconnectCause::ClientRequest, true);
            return;
        case ChatState::Connecting:
            if (!m_connectStartedAt) m_connectStartedAt = m_now;
            if (m_now - *m_connectStartedAt >= m_settings.connectTimeoutSeconds) {
                m_log->warn("chat client: no session after {} s", m_settings.connectTimeoutSeconds);
                Finish(m_noticeCause.value_or(ClientDisconnectCause::ConnectFailed), true);
            }
            return;
        case ChatState::Connected:
            if (m_now - m_lastReceivedAt >= m_settings.serverTimeoutSeconds) {
                m_log->warn("chat client: nothing from the server for {} s", m_now - m_lastReceivedAt);
                Finish(ClientDisconnectCause::Timeout, true);
                return;
            }
            if (m_now >= m_nextPingAt) {
                m_nextPingAt = m_now + m_settings.pingIntervalSeconds;
                (void)Send(Ping{m_now});
            }
            return;
        case ChatState::Uninitialized:
        case ChatState::Disconnected: return;
    }
}

Result<void> ChatClient::Send(const AnyMessage& message) {
    if (!m_transport || !m_transportUp || m_finished || m_transport->state() != ClientState::Connected)
        return Refuse(ErrorCode::NotConnected, fmt::format("{}: not connected", ToString(TypeOf(message))));
    Result<std::vector<uint8_t>> frame = EncodeMessage(message, m_settings.codecLimits);
    if (!frame)
        return Refuse(frame.error().code, fmt::format("{} does not encode: {}", ToString(TypeOf(message)), frame.error().message));
    uint8_t channel = ControlChannel;
    DeliveryKind delivery = DeliveryKind::Reliable;
    if (LaneFor(message) == DeliveryLane::Unreliable && m_settings.channelCount > 1) {
        channel = 1;
        delivery = DeliveryKind::UnreliableSequenced;
    }
    Result<void> sent = m_transport->Send(channel, delivery, frame.value());
    if (!sent)
        return Refuse(sent.error().code, fmt::format("{}: the transport refused the frame: {}", ToString(TypeOf(message)),
                                                     sent.error().message));
    ++m_stats.messagesSent;
    m_stats.bytesSent += frame->size();
    return Result<void>::Ok();
}

// ---- Channels ----

Result<void> ChatClient::Subscribe(const std::vector<std::string>& channels, int historyLength) {
    if (auto connected = CheckConnected("Subscribe"); !connected) return connected;
    if (channels.empty()) return Refuse(ErrorCode::InvalidArgument, "Subscribe: no channel given");
    for (const std::string& name : channels)
        if (!IsUsableName(name, MaxChannelNameBytes))
            return Refuse(ErrorCode::InvalidArgument,
                          fmt::format("Subscribe: a channel name has 1 to {} bytes of UTF-8", MaxChannelNameBytes));
    ChatSubscribe request;
    request.historyCount = std::clamp(historyLength, 0, MaxChatHistory);
    for (size_t at = 0; at < channels.size(); at += MaxChatChannelsPerRequest) {
        const size_t end = std::min(channels.size(), at + MaxChatChannelsPerRequest);
        request.channels.assign(channels.begin() + static_cast<std::ptrdiff_t>(at),
                                channels.begin() + static_cast<std::ptrdiff_t>(end));
        if (auto sent = Send(request); !sent) return sent;
    }
    return Result<void>::Ok();
}

Result<void> ChatClient::Unsubscribe(const std::vector<std::string>& channels) {
    if (auto connected = CheckConnected("Unsubscribe"); !connected) return connected;
    if (channels.empty()) return Refuse(ErrorCode::InvalidArgument, "Unsubscribe: no channel given");
    for (const std::string& name : channels)
        if (!IsUsableName(name, MaxChannelNameBytes))
            return Refuse(ErrorCode::InvalidArgument,
                          fmt::format("Unsubscribe: a channel name has 1 to {} bytes of UTF-8", MaxChannelNameBytes));
    ChatUnsubscribe request;
    for (size_t at = 0; at < channels.size(); at += MaxChatChannelsPerRequest) {
        const size_t end = std::min(channels.size(), at + MaxChatChannelsPerRequest);
        request.channels.assign(channels.begin() + static_cast<std::ptrdiff_t>(at),
                                channels.begin() + static_cast<std::ptrdiff_t>(end));
        if (auto sent = Send(request); !sent) return sent;
    }
    return Result<void>::Ok();
}

Result<void> ChatClient::PublishMessage(const std::string& channel, const Value& message) {
    if (auto connected = CheckConnected("PublishMessage"); !connected) return connected;
    if (!m_public.count(channel))
        return Refuse(ErrorCode::NotSubscribed, fmt::format("PublishMessage: not subscribed to '{}'", channel));
    const Result<size_t> size = MeasureValue(message, m_settings.codecLimits);
    if (!size || *size > MaxChatMessageBytes)
        return Refuse(ErrorCode::TooManyElements,
                      fmt::format("PublishMessage: a message encodes to {} bytes at most", MaxChatMessageBytes));
    return Send(ChatPublish{channel, message});
}

Result<void> ChatClient::SendPrivateMessage(const std::string& targetUserId, const Value& message, bool forwardToWebhook) {
    if (auto connected = CheckConnected("SendPrivateMessage"); !connected) return connected;
    if (!IsUsableName(targetUserId, MaxUserIdBytes))
        return Refuse(ErrorCode::InvalidArgument,
                      fmt::format("SendPrivateMessage: a user id has 1 to {} bytes of UTF-8", MaxUserIdBytes));
    const Result<size_t> size = MeasureValue(message, m_settings.codecLimits);
    if (!size || *size > MaxChatMessageBytes)
        return Refuse(ErrorCode::TooManyElements,
                      fmt::format("SendPrivateMessage: a message encodes to {} bytes at most", MaxChatMessageBytes));
    return Send(ChatPrivateMessage{targetUserId, message, forwardToWebhook});
}

const ChatChannel* ChatClient::FindChannel(const std::string& name) const {
    if (auto it = m_public.find(name); it != m_public.end()) return &it->second;
    if (auto it = m_private.find(name); it != m_private.end()) return &it->second;
    return nullptr;
}

ChatChannel* ChatClient::FindChannel(const std::string& name) {
    return const_cast<ChatChannel*>(static_cast<const ChatClient*>(this)->FindChannel(name));
}

bool ChatClient::RemovePrivateChannel(const std::string& name) { return m_private.erase(name) != 0; }

std::string ChatClient::PrivateChannelName(const std::string& partnerUserId) const {
    return userId() + ":" + partnerUserId;
}

// ---- Status and friends ----

Result<void> ChatClient::SetOnlineStatus(int32_t status, const Value& message) {
    if (auto connected = CheckConnected("SetOnlineStatus"); !connected) return connected;
    const Result<size_t> size = MeasureValue(message, m_settings.codecLimits);
    if (!size || *size > MaxChatMessageBytes)
        return Refuse(ErrorCode::TooManyElements,
                      fmt::format("SetOnlineStatus: a message encodes to {} bytes at most", MaxChatMessageBytes));
    ChatSetStatus request;
    request.status = status;
    request.message = message;
    if (auto sent = Send(request); !sent) return sent;
    m_status = status;
    return Result<void>::Ok();
}

Result<void> ChatClient::SendFriends(std::vector<std::string> friends) {
    // The friends list travels with a status write that repeats the current status and no message, which
    // the server does not pass on as a change.
    ChatSetStatus request;
    request.status = m_status;
    request.friends = friends;
    if (auto sent = Send(request); !sent) return sent;
    m_friends = std::move(friends);
    return Result<void>::Ok();
}

Result<void> ChatClient::AddFriends(const std::vector<std::string>& userIds) {
    if (auto connected = CheckConnected("AddFriends"); !connected) return connected;
    std::vector<std::string> merged = m_friends;
    for (const std::string& id : userIds) {
        if (!IsUsableName(id, MaxUserIdBytes))
            return Refuse(ErrorCode::InvalidArgument,
                          fmt::format("AddFriends: a user id has 1 to {} bytes of UTF-8", MaxUserIdBytes));
        merged.push_back(id);
    }
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    if (merged.size() > MaxStatusFriends)
        return Refuse(ErrorCode::TooManyElements, fmt::format("AddFriends: at most {} friends", MaxStatusFriends));
    return SendFriends(std::move(merged));
}

Result<void> ChatClient::RemoveFriends(const std::vector<std::string>& userIds) {
    if (auto connected = CheckConnected("RemoveFriends"); !connected) return connected;
    std::vector<std::string> kept;
    for (const std::string& id : m_friends)
        if (std::find(userIds.begin(), userIds.end(), id) == userIds.end()) kept.push_back(id);
    if (auto sent = SendFriends(std::move(kept)); !sent) return sent;
    for (const std::string& id : userIds) m_friendStatus.erase(id);
    return Result<void>::Ok();
}

std::optional<int32_t> ChatClient::FriendStatus(const std::string& userId) const {
    auto it = m_friendStatus.find(userId);
    if (it == m_friendStatus.end()) return std::nullopt;
    return it->second;
}

} // namespace realtime
