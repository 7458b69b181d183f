/*
 * Routes each message given to Handle to the method for its concrete type, which changes the
 * shared ChatClientState first and calls the listeners afterwards, so a listener that looks at the
 * state finds the message already applied. OnSubscribed and OnUnsubscribed add and remove entries
 * of publicChannels, and OnMessages accepts entries only for a channel found there. Private
 * channels need no subscription: the first private message creates one.
 */
#include "realtime/client/chat/ChatMessageHandler.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/client/chat/ChatClientSettings.h"
#include "realtime/client/chat/ChatClientState.h"

namespace realtime {

ChatMessageHandler::ChatMessageHandler(ChatClientState& state, const ChatListenerList& listeners,
                                       const ChatClientSettings& settings, std::shared_ptr<spdlog::logger> logger)
        : m_state(state), m_listeners(listeners), m_settings(settings), m_log(std::move(logger)) {}

// The message is not const because OnMessages moves senders and contents out of it, so the caller
// must not use its entries afterwards.
void ChatMessageHandler::Handle(AnyMessage& message) {
    if (auto* m = std::get_if<ChatSubscribed>(&message))
        OnSubscribed(*m);
    else if (auto* m = std::get_if<ChatUnsubscribed>(&message))
        OnUnsubscribed(*m);
    else if (auto* m = std::get_if<ChatMessages>(&message))
        OnMessages(*m);
    else if (auto* m = std::get_if<ChatPrivateMessageReceived>(&message))
        OnPrivateMessage(*m);
    else if (auto* m = std::get_if<ChatStatusUpdate>(&message))
        OnStatusUpdate(*m);
    else if (auto* m = std::get_if<ChatError>(&message))
        OnError(*m);
    else {
        ++m_state.outOfPlaceMessages;
        m_log->warn("chat client: dropped an out-of-place {} message", ToString(TypeOf(message)));
    }
}

void ChatMessageHandler::OnSubscribed(const ChatSubscribed& message) {
    std::vector<std::string> channels;
    std::vector<bool> results;
    // channels and results stay parallel: index i in both belongs to the same answer, refused
    // channels included.
    for (const ChatChannelResult& result : message.results) {
        channels.push_back(result.channel);
        results.push_back(result.result == ErrorCode::Ok);
        // try_emplace leaves a channel that is already joined as it is, so a repeated confirmation
        // does not replace its stored messages.
        if (result.result == ErrorCode::Ok)
            m_state.publicChannels.try_emplace(result.channel, result.channel, false, m_settings.maxMessagesPerChannel);
        else
            m_log->warn("chat client: channel '{}' refused: {}", result.channel, ToString(result.result));
    }
    m_listeners.ForEach([&](ChatListener& l) { l.OnSubscribed(channels, results); });
    // Refusals are also reported as errors, after the listeners got the whole answer. With one
    // channel accepted and one refused, they see OnSubscribed with {true, false} and then a single
    // OnChatError.
    for (const ChatChannelResult& result : message.results) {
        if (result.result == ErrorCode::Ok) continue;
        const std::string text = fmt::format("channel '{}' refused", result.channel);
        m_listeners.ForEach([&](ChatListener& l) { l.OnChatError(MessageType::ChatSubscribe, result.result, text); });
    }
}

void ChatMessageHandler::OnUnsubscribed(const ChatUnsubscribed& message) {
    for (const std::string& name : message.channels) m_state.publicChannels.erase(name);
    m_listeners.ForEach([&](ChatListener& l) { l.OnUnsubscribed(message.channels); });
}

void ChatMessageHandler::OnMessages(ChatMessages& message) {
    auto it = m_state.publicChannels.find(message.channel);
    if (it == m_state.publicChannels.end()) {
        // Messages that were on their way when the channel was left.
        m_log->debug("chat client: messages for '{}', which is not joined", message.channel);
        return;
    }
    std::vector<std::string> senders;
    std::vector<Value> messages;
    for (ChatEntry& entry : message.entries) {
        // The channel must get the entry before the moves below empty it. An entry it turns down
        // counts as a duplicate and is kept from the listeners: of three entries with the second
        // refused, two are passed on.
        if (!it->second.AddFromServer(entry.sender, entry.message, entry.messageId)) {
            ++m_state.duplicateEntries;
            continue;
        }
        senders.push_back(std::move(entry.sender));
        messages.push_back(std::move(entry.message));
    }
    // Listeners are not called with empty lists, which arise when no entry was new.
    if (messages.empty()) return;
    m_listeners.ForEach([&](ChatListener& l) { l.OnGetMessages(message.channel, senders, messages); });
}

void ChatMessageHandler::OnPrivateMessage(ChatPrivateMessageReceived& message) {
    // The conversation is named from the ids the server stamped, never by splitting a name at ':'.
    const std::string& ownUserId = m_settings.effectiveUserId();
    // With own id "a", a message from "a" to "b" is an echo with partner "b", and one from "b" to
    // "a" also has partner "b". Both directions therefore land in the same private channel.
    const bool echo = message.senderUserId == ownUserId;
    if (!echo && message.targetUserId != ownUserId) {
        ++m_state.outOfPlaceMessages;
        m_log->warn("chat client: dropped a private message for '{}'", message.targetUserId);
        return;
    }
    const std::string& partner = echo ? message.targetUserId : message.senderUserId;
    const std::string name = ChatChannel::PrivateName(ownUserId, partner);
    auto it = m_state.privateChannels.try_emplace(name, name, true, m_settings.maxMessagesPerChannel, partner).first;
    it->second.Add(message.senderUserId, message.message);
    m_listeners.ForEach([&](ChatListener& l) { l.OnPrivateMessage(message.senderUserId, message.message, name); });
}

void ChatMessageHandler::OnStatusUpdate(const ChatStatusUpdate& message) {
    // Only the latest status per user is kept; the accompanying message goes to the listeners
    // alone.
    m_state.friendStatus[message.userId] = message.status;
    m_listeners.ForEach([&](ChatListener& l) {
        l.OnStatusUpdate(message.userId, message.status, message.gotMessage, message.message);
    });
}

void ChatMessageHandler::OnError(const ChatError& message) {
    // Channel refusals that arrive inside a ChatSubscribed are not part of this count.
    ++m_state.serverErrors;
    m_log->warn("chat client: the server refused {}: {} \"{}\"", ToString(message.operation), ToString(message.code),
                message.message);
    m_listeners.ForEach([&](ChatListener& l) { l.OnChatError(message.operation, message.code, message.message); });
}

}  // namespace realtime
