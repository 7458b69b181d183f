#pragma once
#include <string>
#include <vector>

#include "realtime/client/ClientEnums.h"
#include "realtime/client/ListenerList.h"
#include "realtime/client/chat/ChatEnums.h"
#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// Receives a ChatClient's callbacks; override what you need, the rest do nothing. Callbacks only ever run
/// inside ChatClient::Service, in the order the server sent the messages. Arguments are valid during the
/// call only. The server sends no notice of other users joining or leaving a channel.
class ChatListener {
public:
    virtual ~ChatListener() = default;

    /// The chat server accepted the session: subscribe, publish and set the status from here on.
    virtual void OnConnected() {}
    /// The session ended (or never started); ChatClient::disconnectCause() holds the same cause.
    virtual void OnDisconnected(ClientDisconnectCause /*cause*/) {}
    /// Every change of ChatClient::state(), in order.
    virtual void OnChatStateChange(ChatState /*state*/) {}

    /// Answer to Subscribe: the channels asked for, in request order, and whether each was joined (a refused
    /// one is also reported through OnChatError with its code). Joined channels are in publicChannels() now.
    virtual void OnSubscribed(const std::vector<std::string>& /*channels*/, const std::vector<bool>& /*results*/) {}
    /// The channels left; they are gone from publicChannels().
    virtual void OnUnsubscribed(const std::vector<std::string>& /*channels*/) {}
    /// New messages of a public channel (history after subscribing, then live ones), oldest first, with
    /// the server-stamped sender user ids. The channel already holds them.
    virtual void OnGetMessages(const std::string& /*channel*/, const std::vector<std::string>& /*senders*/,
                               const std::vector<Value>& /*messages*/) {}
    /// A private message to this user, or the echo of one this user sent (sender is then the own id).
    /// channelName is "<own id>:<partner id>"; the private channel already holds the message.
    virtual void OnPrivateMessage(const std::string& /*sender*/, const Value& /*message*/,
                                  const std::string& /*channelName*/) {}
    /// A followed user's status (ChatUserStatus numbers); gotMessage false: message is nil and the
    /// previous message stands.
    virtual void OnStatusUpdate(const std::string& /*user*/, int32_t /*status*/, bool /*gotMessage*/,
                                const Value& /*message*/) {}
    /// The server refused an operation (rate, size, not subscribed, unknown user ...); the session stays.
    virtual void OnChatError(MessageType /*operation*/, ErrorCode /*code*/, const std::string& /*message*/) {}
};

/// The registered ChatListeners.
using ChatListenerList = ListenerListOf<ChatListener>;

}  // namespace realtime
