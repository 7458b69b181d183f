/*
 * Runs a chat connection on top of a client session: calls are checked, sent through the session,
 * and answered by messages that Service brings in. The connect result is handled here, and other
 * messages go to the handler once the state is Connected. Connection changes are queued as notices
 * and delivered to the listeners by DrainNotices, so they arrive in order and from within Service.
 * The handler keeps channels, friend statuses and counters in m_shared, which the queries here
 * read.
 */
#include "realtime/client/chat/ChatClient.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "base/Utf8.h"
#include "realtime/protocol/Codec.h"

namespace realtime {
namespace {

// The limit counts bytes, not characters, so a name with multibyte characters reaches it sooner.
bool IsUsableName(const std::string& name, size_t maxBytes) {
    return !name.empty() && name.size() <= maxBytes && base::Utf8::IsValid(name);
}

}  // namespace

// The members build on one another: the session reads m_settings, m_log comes from the session,
// and the handler takes m_log. They must be declared in that order, because C++ initialises
// members in declaration order. The settings parameter has been moved from by then, so only
// m_settings may be used.
ChatClient::ChatClient(ChatClientSettings settings, std::unique_ptr<ClientTransport> transport,
                       std::shared_ptr<spdlog::logger> logger)
        : m_settings(std::move(settings)),
          m_session(ClientSessionConfig{"chat client", "hv-chat-client", ServiceKind::Chat, m_settings},
                    std::move(transport), std::move(logger), *this),
          m_log(m_session.logger()), m_handler(m_shared, m_listeners, m_settings, m_log) {}

ChatClient::~ChatClient() = default;

void ChatClient::Service(double nowSeconds) {
    if (m_inService) return;  // called from one of its own callbacks
    m_inService = true;
    // The client's time only moves forward. After 5.0, a call with 4.9 or NaN still runs the
    // session at 5.0.
    if (std::isfinite(nowSeconds) && nowSeconds > m_now) m_now = nowSeconds;
    // Delivers what calls such as Connect or Disconnect queued since the last Service. The second
    // drain delivers what the session's own work queued.
    DrainNotices();
    m_session.Service(m_now);
    DrainNotices();
    m_inService = false;
}

ChatClientStats ChatClient::stats() const {
    ChatClientStats out;
    CopySessionCounters(m_session.stats(), out);
    out.serverErrors = m_shared.serverErrors;
    // Added rather than assigned, because the session has already put its own count of unexpected
    // messages there.
    out.unexpectedMessages += m_shared.outOfPlaceMessages;
    out.duplicateEntries = m_shared.duplicateEntries;
    return out;
}

// ---- Notices ----

void ChatClient::SetState(ChatState state) {
    // Setting the same state again queues nothing. The state itself changes at once, while the
    // listeners hear of it later, so each notice carries the state it was made for.
    if (state == m_state) return;
    m_state = state;
    m_notices.push_back(Notice{Notice::Kind::StateChange, state, ClientDisconnectCause::None});
}

void ChatClient::DrainNotices() {
    // A callback may queue more notices. A nested call returns here and the outer loop delivers
    // them after the current one, which keeps the order.
    if (m_draining) return;
    m_draining = true;
    while (!m_notices.empty()) {
        // A copy, since the entry is destroyed by pop_front before the callbacks run.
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
    return m_session.RefuseCall(code, what, ToString(m_state));
}

Result<void> ChatClient::CheckConnected(const char* operation) {
    if (m_state != ChatState::Connected)
        return Refuse(ErrorCode::NotConnected, fmt::format("{}: not connected", operation));
    return Result<void>::Ok();
}

void ChatClient::ResetSession() {
    // Allows Finish to run again for the new connection.
    m_finished = false;
    m_shared.ResetSession();
    m_status = ChatUserStatus::Offline;
    m_friends.clear();
}

Result<void> ChatClient::Connect() {
    // Only a client that was never connected or has fully disconnected may connect; Disconnecting
    // does not count as idle.
    const bool idle = m_state == ChatState::Uninitialized || m_state == ChatState::Disconnected;
    if (auto checked = m_session.CheckConnect("Connect", idle, m_settings.Validate(), ToString(m_state)); !checked)
        return checked;
    if (!m_session.hasTransport()) return Refuse(ErrorCode::InvalidOperation, "Connect: no transport");
    ChatConnect connect;
    connect.userId = userId();
    connect.nickName = m_settings.nickName;
    connect.appVersion = m_settings.appVersion;
    if (Result<void> started = m_session.Start(m_now, m_settings.serverAddress, connect); !started) return started;
    // Comes after the start has succeeded, so a refused Connect leaves the channels and friends of
    // the last session readable.
    ResetSession();
    m_log->info("chat client: connecting to {} as \"{}\" (app {})", m_settings.serverAddress, userId(),
                m_settings.appVersion);
    SetState(ChatState::Connecting);
    return Result<void>::Ok();
}

void ChatClient::Disconnect() {
    if (m_state != ChatState::Connecting && m_state != ChatState::Connected) return;
    // Set before the session is told, so that Disconnecting is queued ahead of Disconnected even
    // if the session reports the loss during the call below.
    SetState(ChatState::Disconnecting);
    m_session.Disconnect();
}

void ChatClient::Finish(ClientDisconnectCause cause) {
    // Only the first cause counts until the next successful Connect. Listeners get the state
    // change to Disconnected first and then OnDisconnected with the cause.
    if (m_finished) return;
    m_finished = true;
    m_cause = cause;
    SetState(ChatState::Disconnected);
    m_notices.push_back(Notice{Notice::Kind::Disconnected, ChatState::Disconnected, cause});
}

// ---- Session ----

void ChatClient::OnSessionMessage(AnyMessage& message) {
    // Looked at before the state test below, because this message arrives while the state is still
    // Connecting.
    if (const auto* result = std::get_if<ChatConnectResult>(&message)) return OnConnectResult(*result);
    if (m_state != ChatState::Connected) {
        // Before the handshake (or while leaving) nothing else is meant for this client.
        ++m_shared.outOfPlaceMessages;
        m_log->debug("chat client: dropped a {} message in state {}", ToString(TypeOf(message)), ToString(m_state));
        return;
    }
    // Callbacks of connection changes made before this message run first.
    DrainNotices();
    m_handler.Handle(message);
}

void ChatClient::OnConnectResult(const ChatConnectResult& message) {
    // A result that comes twice, or after Disconnect was called, is counted and dropped, so it
    // cannot bring the state back to Connected.
    if (m_state != ChatState::Connecting) {
        ++m_shared.outOfPlaceMessages;
        return;
    }
    if (message.result != ErrorCode::Ok) {
        // The state is not changed here; it becomes Disconnected through OnSessionLost and Finish.
        m_session.RefuseHandshake(message.result, message.message);
        return;
    }
    m_log->info("chat client: connected as \"{}\"", userId());
    m_session.Accept(message.serverTime);
    // Listeners get OnChatStateChange first and OnConnected second, in the order the two notices
    // are queued.
    SetState(ChatState::Connected);
    m_notices.push_back(Notice{Notice::Kind::Connected, ChatState::Connected, ClientDisconnectCause::None});
}

void ChatClient::OnSessionLost(ClientDisconnectCause cause) { Finish(cause); }

Result<void> ChatClient::Send(const AnyMessage& message) { return m_session.Send(message); }

// ---- Channels ----

Result<void> ChatClient::CheckChannelList(const char* operation, const std::vector<std::string>& channels) {
    if (auto connected = CheckConnected(operation); !connected) return connected;
    if (channels.empty()) return Refuse(ErrorCode::InvalidArgument, fmt::format("{}: no channel given", operation));
    // All names are checked before the first batch is sent, so one bad name refuses the whole call
    // and nothing goes out.
    for (const std::string& name : channels)
        if (!IsUsableName(name, MaxChannelNameBytes))
            return Refuse(ErrorCode::InvalidArgument,
                          fmt::format("{}: a channel name has 1 to {} bytes of UTF-8", operation, MaxChannelNameBytes));
    return Result<void>::Ok();
}

template <class Request>
Result<void> ChatClient::SendInBatches(Request request, const std::vector<std::string>& channels) {
    // Cuts the list into requests of limited size. If the limit were 100, 250 names would go out
    // as 0 to 99, 100 to 199 and 200 to 249. The other fields of request are repeated in every
    // batch.
    for (size_t at = 0; at < channels.size(); at += MaxChatChannelsPerRequest) {
        const size_t end = std::min(channels.size(), at + MaxChatChannelsPerRequest);
        request.channels.assign(channels.begin() + static_cast<std::ptrdiff_t>(at),
                                channels.begin() + static_cast<std::ptrdiff_t>(end));
        // Stops at the first failure. Batches sent before it are not taken back, so an error can
        // mean that part of the list went out.
        if (auto sent = Send(request); !sent) return sent;
    }
    return Result<void>::Ok();
}

Result<void> ChatClient::Subscribe(const std::vector<std::string>& channels, int historyLength) {
    if (auto checked = CheckChannelList("Subscribe", channels); !checked) return checked;
    ChatSubscribe request;
    // A negative length becomes 0 and one above MaxChatHistory becomes that limit; neither is
    // refused.
    request.historyCount = std::clamp(historyLength, 0, MaxChatHistory);
    return SendInBatches(std::move(request), channels);
}

Result<void> ChatClient::Unsubscribe(const std::vector<std::string>& channels) {
    if (auto checked = CheckChannelList("Unsubscribe", channels); !checked) return checked;
    return SendInBatches(ChatUnsubscribe{}, channels);
}

Result<void> ChatClient::PublishMessage(const std::string& channel, const Value& message) {
    if (auto connected = CheckConnected("PublishMessage"); !connected) return connected;
    // publicChannels holds the channels this client knows as subscribed, so a publish right after
    // Subscribe can be refused until the entry is there.
    if (!m_shared.publicChannels.count(channel))
        return Refuse(ErrorCode::NotSubscribed, fmt::format("PublishMessage: not subscribed to '{}'", channel));
    const Result<size_t> size = MeasureValue(message, m_settings.codecLimits);
    // A value that cannot be measured within the codec limits gets the same error as one that is
    // too large.
    if (!size || *size > MaxChatMessageBytes)
        return Refuse(ErrorCode::TooManyElements,
                      fmt::format("PublishMessage: a message encodes to {} bytes at most", MaxChatMessageBytes));
    return Send(ChatPublish{channel, message});
}

Result<void> ChatClient::SendPrivateMessage(const std::string& targetUserId, const Value& message,
                                            bool forwardToWebhook) {
    if (auto connected = CheckConnected("SendPrivateMessage"); !connected) return connected;
    // Unlike a publish, this needs no existing channel; only the form of the user id is checked.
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
    // Public channels are searched first, so one would hide a private channel of the same name.
    if (auto it = m_shared.publicChannels.find(name); it != m_shared.publicChannels.end()) return &it->second;
    if (auto it = m_shared.privateChannels.find(name); it != m_shared.privateChannels.end()) return &it->second;
    return nullptr;
}

ChatChannel* ChatClient::FindChannel(const std::string& name) {
    // Casting const away is allowed because this overload runs on a non-const client, whose
    // channels are not const either.
    return const_cast<ChatChannel*>(static_cast<const ChatClient*>(this)->FindChannel(name));
}

// Removes only the local copy of the conversation, with its messages; nothing is sent. False means
// there was no such channel.
bool ChatClient::RemovePrivateChannel(const std::string& name) { return m_shared.privateChannels.erase(name) != 0; }

std::string ChatClient::PrivateChannelName(const std::string& partnerUserId) const {
    return ChatChannel::PrivateName(userId(), partnerUserId);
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
    // Kept only after a successful send, because SendFriends repeats this status with each friends
    // list.
    m_status = status;
    return Result<void>::Ok();
}

Result<void> ChatClient::SendFriends(std::vector<std::string> friends) {
    // The friends list travels with a status write that repeats the current status and no message, which
    // the server does not pass on as a change.
    ChatSetStatus request;
    request.status = m_status;
    // Carries the whole list, not a change to it. friends is copied here since it is still needed
    // for m_friends once the send has succeeded.
    request.friends = friends;
    if (auto sent = Send(request); !sent) return sent;
    m_friends = std::move(friends);
    return Result<void>::Ok();
}

Result<void> ChatClient::AddFriends(const std::vector<std::string>& userIds) {
    if (auto connected = CheckConnected("AddFriends"); !connected) return connected;
    // Works on a copy, so a bad id or a list that is too long leaves m_friends as it was.
    std::vector<std::string> merged = m_friends;
    for (const std::string& id : userIds) {
        if (!IsUsableName(id, MaxUserIdBytes))
            return Refuse(ErrorCode::InvalidArgument,
                          fmt::format("AddFriends: a user id has 1 to {} bytes of UTF-8", MaxUserIdBytes));
        merged.push_back(id);
    }
    // unique removes only neighbouring duplicates, so the list must be sorted first: a, b plus a
    // new a becomes a, a, b and then a, b. The limit is checked afterwards, so ids given twice do
    // not count against it.
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    if (merged.size() > MaxStatusFriends)
        return Refuse(ErrorCode::TooManyElements, fmt::format("AddFriends: at most {} friends", MaxStatusFriends));
    return SendFriends(std::move(merged));
}

Result<void> ChatClient::RemoveFriends(const std::vector<std::string>& userIds) {
    if (auto connected = CheckConnected("RemoveFriends"); !connected) return connected;
    std::vector<std::string> kept;
    // Ids that are not friends are ignored, but the list is sent even when nothing was removed
    // from it.
    for (const std::string& id : m_friends)
        if (std::find(userIds.begin(), userIds.end(), id) == userIds.end()) kept.push_back(id);
    if (auto sent = SendFriends(std::move(kept)); !sent) return sent;
    // The last known statuses go only once the shorter list was sent, so after a failed send
    // FriendStatus still answers for these ids.
    for (const std::string& id : userIds) m_shared.friendStatus.erase(id);
    return Result<void>::Ok();
}

std::optional<int32_t> ChatClient::FriendStatus(const std::string& userId) const {
    auto it = m_shared.friendStatus.find(userId);
    // nullopt means no status is held for this user, which differs from a status that says
    // offline.
    if (it == m_shared.friendStatus.end()) return std::nullopt;
    return it->second;
}

}  // namespace realtime
