// What the chat client does with each message from the server.
#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/client/chat/ChatClient.h"

namespace realtime {

// Turns each decoded server message into updates of the client's channels, statuses and counters,
// then into listener callbacks. A connect result is tested ahead of the Connected check because it
// is what brings that state about; other messages arriving outside Connected are counted and
// dropped. Handlers store first and notify second, so a callback can already read the new data.
// Connection callbacks wait in m_notices, drained before a message is dispatched, which puts
// OnConnected ahead of the first channel callback.
void ChatClient::OnSessionMessage(AnyMessage& message) {
    const MessageType type = TypeOf(message);
    if (const auto* result = std::get_if<ChatConnectResult>(&message)) return OnConnectResult(*result);
    if (m_state != ChatState::Connected) {
        // Before the handshake (or while leaving) nothing else is meant for this client.
        ++m_outOfPlaceMessages;
        m_log->debug("chat client: dropped a {} message in state {}", ToString(type), ToString(m_state));
        return;
    }
    // Callbacks of connection changes made before this message run first.
    DrainNotices();
    if (auto* m = std::get_if<ChatSubscribed>(&message)) OnSubscribed(*m);
    else if (auto* m = std::get_if<ChatUnsubscribed>(&message)) OnUnsubscribed(*m);
    else if (auto* m = std::get_if<ChatMessages>(&message)) OnMessages(*m);
    else if (auto* m = std::get_if<ChatPrivateMessageReceived>(&message)) OnPrivateMessage(*m);
    else if (auto* m = std::get_if<ChatStatusUpdate>(&message)) OnStatusUpdate(*m);
    else if (auto* m = std::get_if<ChatError>(&message)) OnError(*m);
    else {
        ++m_outOfPlaceMessages;
        m_log->warn("chat client: dropped an out-of-place {} message", ToString(type));
    }
}

void ChatClient::OnConnectResult(const ChatConnectResult& message) {
    // A result that arrives after Disconnect would otherwise pull a Disconnecting client back to
    // Connected, and a repeated one would queue a second Connected notice.
    if (m_state != ChatState::Connecting) {
        ++m_outOfPlaceMessages;
        return;
    }
    if (message.result != ErrorCode::Ok) {
        // Neither m_state nor m_notices is touched on this path; the code and the server's text go
        // to the session.
        m_session.RefuseHandshake(message.result, message.message);
        return;
    }
    m_log->info("chat client: connected as \"{}\"", userId());
    m_session.Accept(message.serverTime);
    SetState(ChatState::Connected);
    // Queued rather than called, so OnConnected keeps its place in order among the other
    // connection callbacks.
    m_notices.push_back(Notice{Notice::Kind::Connected, ChatState::Connected, ClientDisconnectCause::None});
}

void ChatClient::OnSubscribed(const ChatSubscribed& message) {
    std::vector<std::string> channels;
    std::vector<bool> results;
    // The two vectors stay aligned by index: with "a" accepted and "b" refused, listeners get {a,
    // b} and {true, false}, then one OnChatError for "b". For a channel already held, try_emplace
    // changes nothing, so its messages survive.
    for (const ChatChannelResult& result : message.results) {
        channels.push_back(result.channel);
        results.push_back(result.result == ErrorCode::Ok);
        if (result.result == ErrorCode::Ok)
            m_public.try_emplace(result.channel, result.channel, false, m_settings.maxMessagesPerChannel);
        else
            m_log->warn("chat client: channel '{}' refused: {}", result.channel, ToString(result.result));
    }
    m_listeners.ForEach([&](ChatListener& l) { l.OnSubscribed(channels, results); });
    // A second pass, so every listener has the whole answer before the single refusals.
    for (const ChatChannelResult& result : message.results) {
        if (result.result == ErrorCode::Ok) continue;
        const std::string text = fmt::format("channel '{}' refused", result.channel);
        m_listeners.ForEach([&](ChatListener& l) { l.OnChatError(MessageType::ChatSubscribe, result.result, text); });
    }
}

void ChatClient::OnUnsubscribed(const ChatUnsubscribed& message) {
    // Erasing destroys the ChatChannel with its messages, so pointers to it are dead before
    // listeners run; an unknown name is ignored.
    for (const std::string& name : message.channels) m_public.erase(name);
    m_listeners.ForEach([&](ChatListener& l) { l.OnUnsubscribed(message.channels); });
}

void ChatClient::OnMessages(ChatMessages& message) {
    auto it = m_public.find(message.channel);
    if (it == m_public.end()) {
        // Messages that were on their way when the channel was left.
        m_log->debug("chat client: messages for '{}', which is not joined", message.channel);
        return;
    }
    std::vector<std::string> senders;
    std::vector<Value> messages;
    for (ChatEntry& entry : message.entries) {
        // The channel must take the entry before the moves below empty it. Three entries of which
        // one is already held add one to the counter and reach listeners as two senders and two
        // messages.
        if (!it->second.AddFromServer(entry.sender, entry.message, entry.messageId)) {
            ++m_duplicateEntries;
            continue;
        }
        senders.push_back(std::move(entry.sender));
        messages.push_back(std::move(entry.message));
    }
    // Entries that were all duplicates cause no callback.
    if (messages.empty()) return;
    m_listeners.ForEach([&](ChatListener& l) { l.OnGetMessages(message.channel, senders, messages); });
}

void ChatClient::OnPrivateMessage(ChatPrivateMessageReceived& message) {
    // The conversation is named from the ids the server stamped, never by splitting a name at ':'.
    const bool echo = message.senderUserId == userId();
    if (!echo && message.targetUserId != userId()) {
        ++m_outOfPlaceMessages;
        m_log->warn("chat client: dropped a private message for '{}'", message.targetUserId);
        return;
    }
    const std::string& partner = echo ? message.targetUserId : message.senderUserId;
    const std::string name = PrivateChannelName(partner);
    // Creates the conversation on its first message, or again after it was removed; otherwise
    // finds the existing one.
    auto it = m_private.try_emplace(name, name, true, m_settings.maxMessagesPerChannel, partner).first;
    it->second.Add(message.senderUserId, message.message);
    m_listeners.ForEach([&](ChatListener& l) { l.OnPrivateMessage(message.senderUserId, message.message, name); });
}

void ChatClient::OnStatusUpdate(const ChatStatusUpdate& message) {
    // Overwrites the previous status even when gotMessage is false; the status message is only
    // passed on, not stored here.
    m_friendStatus[message.userId] = message.status;
    m_listeners.ForEach(
        [&](ChatListener& l) { l.OnStatusUpdate(message.userId, message.status, message.gotMessage, message.message); });
}

// Leaves m_state alone, so the session continues after a refused operation.
void ChatClient::OnError(const ChatError& message) {
    ++m_serverErrors;
    m_log->warn("chat client: the server refused {}: {} \"{}\"", ToString(message.operation), ToString(message.code),
                message.message);
    m_listeners.ForEach([&](ChatListener& l) { l.OnChatError(message.operation, message.code, message.message); });
}

} // namespace realtime
