#pragma once
#include <memory>

#include "realtime/client/chat/ChatListener.h"
#include "realtime/protocol/Messages.h"

namespace spdlog {
class logger;
}

namespace realtime {

struct ChatClientSettings;
struct ChatClientState;

/// Applies what the chat server sends a connected ChatClient (subscriptions, channel messages, private
/// messages, status updates, refusals) to the client's state, then hands it to the listeners. The handshake's
/// answer and the session's end stay with ChatClient.
class ChatMessageHandler {
public:
    ChatMessageHandler(ChatClientState& state, const ChatListenerList& listeners, const ChatClientSettings& settings,
                       std::shared_ptr<spdlog::logger> logger);

    /// A message of the connected session; one a chat server never sends to it is counted and dropped.
    void Handle(AnyMessage& message);

private:
    void OnSubscribed(const ChatSubscribed& message);
    void OnUnsubscribed(const ChatUnsubscribed& message);
    void OnMessages(ChatMessages& message);
    void OnPrivateMessage(ChatPrivateMessageReceived& message);
    void OnStatusUpdate(const ChatStatusUpdate& message);
    void OnError(const ChatError& message);

    ChatClientState& m_state;
    const ChatListenerList& m_listeners;
    const ChatClientSettings& m_settings;
    std::shared_ptr<spdlog::logger> m_log;
};

}  // namespace realtime
