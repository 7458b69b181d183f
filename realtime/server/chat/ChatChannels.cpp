/*
 * Keeps public chat channels in one map, keyed by application version and name, and serves
 * subscribe, unsubscribe and publish requests on them. Membership is held twice, in the channel's
 * subscribers and in the session's own set of names, so the handlers here change both together. A
 * message published here and one arriving through the relay both end in Deliver, which records it
 * and then sends it out. A channel that loses its last subscriber stays in the map until it
 * expires or its place is needed.
 */
#include "realtime/server/chat/ChatChannels.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"

namespace realtime {

// The map compares whole string pairs, so both views are copied into a key for the lookup.
const PublicChannel* ChatChannels::Find(std::string_view appVersion, std::string_view name) const {
    auto it = m_channels.find(ChannelKey(std::string(appVersion), std::string(name)));
    return it == m_channels.end() ? nullptr : &it->second;
}

// A user in three channels counts three times.
size_t ChatChannels::subscriptionCount() const {
    size_t count = 0;
    for (const auto& [key, channel] : m_channels) count += channel.subscribers().size();
    return count;
}

// The returned pointer stays good while other channels are added, since a std::map does not move
// its entries; only removing this channel ends it.
PublicChannel* ChatChannels::ChannelFor(const std::string& appVersion, const std::string& name, ErrorCode& why) {
    const ChannelKey key(appVersion, name);
    auto it = m_channels.find(key);
    if (it != m_channels.end()) return &it->second;
    const ChatServerConfig& config = m_context.config();
    if (m_channels.size() >= config.maxChannels) {
        // Make room by forgetting the channel that has been empty longest; live channels are never evicted.
        auto oldest = m_channels.end();
        // Walks the whole map, which happens only at the cap. With channels empty since 50 and
        // since 20 and one in use, the one from 20 goes; on equal times the first in key order
        // goes.
        for (auto c = m_channels.begin(); c != m_channels.end(); ++c)
            if (c->second.emptySince() &&
                (oldest == m_channels.end() || *c->second.emptySince() < *oldest->second.emptySince()))
                oldest = c;
        if (oldest == m_channels.end()) {
            why = ErrorCode::ServerFull;
            return nullptr;
        }
        RemoveChannel(oldest);
    }
    ++m_context.stats().channelsCreated;
    m_context.log().debug("chat channel '{}' of version '{}' created", LogText(name), LogText(appVersion));
    return &m_channels.emplace(key, PublicChannel(appVersion, name, config.historyLength)).first->second;
}

void ChatChannels::RemoveChannel(std::map<ChannelKey, PublicChannel>::iterator it) {
    // Logged before the erase, because the name and version are read from the entry itself.
    m_context.log().debug("chat channel '{}' of version '{}' removed", LogText(it->second.name()),
                          LogText(it->second.appVersion()));
    ++m_context.stats().channelsRemoved;
    m_channels.erase(it);
}

void ChatChannels::ExpireEmptyChannels() {
    const double ttl = m_context.config().emptyChannelTtlSeconds;
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        const auto since = it->second.emptySince();
        // The next position is taken first, as removal invalidates the iterator of the removed
        // entry and no other. With a limit of 60 seconds, a channel empty since 100 goes at the
        // first call from 160 on.
        auto next = std::next(it);
        if (since && m_context.now() - *since >= ttl) RemoveChannel(it);
        it = next;
    }
}

// The names are cleared only after the loop, which is still walking them. The channels themselves
// stay, with their history, for ExpireEmptyChannels or an eviction to remove.
void ChatChannels::LeaveAll(ChatSession& session) {
    for (const std::string& name : session.channels) {
        auto it = m_channels.find(ChannelKey(session.appVersion, name));
        if (it != m_channels.end()) it->second.Unsubscribe(session.peer, m_context.now());
    }
    session.channels.clear();
}

// Gives one result per requested name, in the order asked, so some names can succeed while others
// are refused. A name listed twice is subscribed once: the second time it is already in the
// session's set and gets Ok without a second replay.
void ChatChannels::OnSubscribe(ChatSession& session, const ChatSubscribe& message) {
    const ChatServerConfig& config = m_context.config();
    ChatSubscribed answer;
    std::vector<PublicChannel*> replay;
    for (const std::string& name : message.channels) {
        ChatChannelResult result{name, ErrorCode::Ok};
        if (session.channels.count(name)) {
            answer.results.push_back(result);  // already there: nothing missed, nothing replayed
            continue;
        }
        ErrorCode why = ErrorCode::Ok;
        PublicChannel* channel = nullptr;
        // The set grows during the loop, so the limit also holds within one request: with a limit
        // of 2 and one channel joined, a request for two new names gets the first and NotAllowed
        // for the second.
        if (session.channels.size() >= config.maxChannelsPerUser)
            why = ErrorCode::NotAllowed;
        else
            channel = ChannelFor(session.appVersion, name, why);
        if (channel && channel->subscribers().size() >= config.maxSubscribersPerChannel) {
            why = ErrorCode::ServerFull;
            channel = nullptr;
        }
        if (!channel) {
            result.result = why;
            m_context.core().CountRefusal(why);
            m_context.log().info("chat peer {} ({}) not subscribed to '{}': {}", session.peer, LogText(session.userId),
                                 LogText(name), ToString(why));
        } else {
            channel->Subscribe(session.peer);
            session.channels.insert(name);
            replay.push_back(channel);
        }
        answer.results.push_back(result);
    }
    PeerServiceCore& core = m_context.core();
    // The results go out before any history, so the client learns which subscriptions hold before
    // their old messages arrive.
    core.Send(session.peer, answer);
    // A negative count becomes 0 here; cast directly, it would turn into a huge unsigned number.
    const size_t count = static_cast<size_t>(std::max(0, message.historyCount));
    for (PublicChannel* channel : replay)
        for (const ChatMessages& frame : channel->History(count, config.peer.maxFrameBytes))
            core.Send(session.peer, frame);
}

// Names the session was not in are gathered into a single refusal, sent after the answer that
// lists the channels really left. The answer goes out even when that list is empty.
void ChatChannels::OnUnsubscribe(ChatSession& session, const ChatUnsubscribe& message) {
    ChatUnsubscribed answer;
    std::vector<std::string> missing;
    for (const std::string& name : message.channels) {
        if (session.channels.erase(name) == 0) {
            missing.push_back(name);
            continue;
        }
        auto it = m_channels.find(ChannelKey(session.appVersion, name));
        if (it != m_channels.end()) it->second.Unsubscribe(session.peer, m_context.now());
        answer.channels.push_back(name);
    }
    m_context.core().Send(session.peer, answer);
    if (!missing.empty())
        m_context.Refuse(session, MessageType::ChatUnsubscribe, ErrorCode::NotSubscribed,
                         fmt::format("not subscribed to {}", fmt::join(missing, ", ")));
}

// Only a subscriber may publish, and the session's own set decides that before the channel is
// looked up.
void ChatChannels::OnPublish(ChatSession& session, ChatPublish& message) {
    if (!session.channels.count(message.channel))
        return m_context.Refuse(session, MessageType::ChatPublish, ErrorCode::NotSubscribed,
                                fmt::format("not subscribed to '{}'", message.channel));
    auto it = m_channels.find(ChannelKey(session.appVersion, message.channel));
    if (it == m_channels.end())
        return m_context.Refuse(session, MessageType::ChatPublish, ErrorCode::NotSubscribed, "the channel is gone");
    const auto size = m_context.AdmitMessage(session, MessageType::ChatPublish, message.message);
    if (!size) return;

    PublicChannel& channel = it->second;
    // The relay must come before Deliver, which moves the message away.
    if (m_relay) m_relay->Publish(session.appVersion, channel.name(), session.userId, message.message);
    Deliver(channel, session.userId, std::move(message.message), *size);
    ++m_context.stats().published;
}

// The entry is encoded once and the same bytes go to each subscriber, so a large channel costs one
// encoding. A local publisher is a subscriber too and gets its own message back this way.
void ChatChannels::Deliver(PublicChannel& channel, std::string sender, Value message, size_t encodedBytes) {
    const ChatEntry& entry = channel.Append(std::move(sender), std::move(message), encodedBytes);
    PeerServiceCore& core = m_context.core();
    const auto bytes = core.Encode(ChatMessages{channel.name(), {entry}});
    if (!bytes) return;
    for (PeerId subscriber : channel.subscribers()) core.SendEncoded(subscriber, *bytes, DeliveryLane::Reliable);
}

// Goes straight to Deliver and never back to the relay, so a message cannot circle between
// servers. It creates no channel and does not add to the published count.
void ChatChannels::DeliverRelayed(RelayedChat& relayed) {
    auto it = m_channels.find(ChannelKey(relayed.appVersion, relayed.channel));
    if (it == m_channels.end()) return;
    // Checked on this server too: the relay is outside input.
    const auto size = MeasureValue(relayed.message, m_context.core().codecLimits());
    if (!size || *size > m_context.config().maxMessageBytes) return;
    Deliver(it->second, std::move(relayed.sender), std::move(relayed.message), *size);
}

}  // namespace realtime
