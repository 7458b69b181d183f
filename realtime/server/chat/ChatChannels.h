#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/chat/ChatRelay.h"
#include "realtime/server/chat/ChatServiceContext.h"
#include "realtime/server/chat/ChatSession.h"
#include "realtime/server/chat/PublicChannel.h"

namespace realtime {

/// The public channels of the chat service: subscribe (with history), unsubscribe, publish, and forgetting
/// channels that stay empty.
class ChatChannels {
public:
    explicit ChatChannels(ChatServiceContext& context) : m_context(context) {}

    void OnSubscribe(ChatSession& session, const ChatSubscribe& message);
    void OnUnsubscribe(ChatSession& session, const ChatUnsubscribe& message);
    void OnPublish(ChatSession& session, ChatPublish& message);
    /// Takes a leaving user out of its channels.
    void LeaveAll(ChatSession& session);
    /// Public messages go to the other servers of the cluster through relay too (null: this server only).
    void AttachRelay(ChatRelay* relay) { m_relay = relay; }
    /// A message published on another server reaches this server's subscribers of its channel (and its
    /// history); nothing when nobody here has the channel.
    void DeliverRelayed(RelayedChat& relayed);
    /// Forgets channels empty for longer than emptyChannelTtlSeconds.
    void ExpireEmptyChannels();

    const PublicChannel* Find(std::string_view appVersion, std::string_view name) const;
    size_t size() const { return m_channels.size(); }
    /// (user, channel) pairs.
    size_t subscriptionCount() const;
    void Clear() { m_channels.clear(); }

private:
    using ChannelKey = std::pair<std::string, std::string>;  // (application version, channel name)

    /// The channel, created when absent (evicting the longest-empty channel at the cap); null with why set.
    PublicChannel* ChannelFor(const std::string& appVersion, const std::string& name, ErrorCode& why);
    void RemoveChannel(std::map<ChannelKey, PublicChannel>::iterator it);

    /// Appends to the channel and sends the entry to its subscribers.
    void Deliver(PublicChannel& channel, std::string sender, Value message, size_t encodedBytes);

    ChatServiceContext& m_context;
    ChatRelay* m_relay = nullptr;
    std::map<ChannelKey, PublicChannel> m_channels;
};

}  // namespace realtime
