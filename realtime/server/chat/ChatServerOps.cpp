// Connect, channels, messages and status of the chat server.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/chat/ChatServer.h"

namespace realtime {
namespace {

// The status numbers the server gives a meaning to (the same as ChatUserStatus on the client).
constexpr int32_t OfflineStatus = 0;
constexpr int32_t InvisibleStatus = 1;

// The receiving side's id comes first, so each side has its own name for one conversation: when
// 'ann' writes to 'bob', bob gets 'bob:ann' and ann's echo says 'ann:bob'.
std::string PrivateChannelName(const std::string& receiver, const std::string& partner) {
    return receiver + ":" + partner;
}

}  // namespace

// ---- Connect ----

void ChatServer::RefuseConnect(ChatSession& session, ErrorCode code, DisconnectCause cause, std::string text) {
    RefuseLogin(session, code, cause, text, ChatConnectResult{code, text, m_now});
}

// Nothing is written until all checks have passed, so a refused connect leaves no entry in m_users
// and the session does not become Active.
void ChatServer::OnConnect(ChatSession& session, const ChatConnect& message) {
    if (session.state != ChatSessionState::AwaitingConnect)
        return Refuse(session, MessageType::ChatConnect, ErrorCode::InvalidOperation, "the session is already connected");
    if (message.protocolVersion != ProtocolVersion)
        return RefuseConnect(session, ErrorCode::ProtocolVersionMismatch, DisconnectCause::ProtocolVersionMismatch,
                             fmt::format("protocol version {} is not served (this server speaks {})",
                                         message.protocolVersion, ProtocolVersion));
    // Counts connected users, not transport peers. With maxUsers = 1000, the user arriving at 999
    // gets in and the next one is refused.
    if (m_users.size() >= m_config.maxUsers)
        return RefuseConnect(session, ErrorCode::ServerFull, DisconnectCause::ServerFull,
                             fmt::format("the chat server is full ({} users)", m_config.maxUsers));
    // One session per user id: the first one keeps it (a stolen identity cannot push the owner out).
    if (m_users.count(message.userId))
        return RefuseConnect(session, ErrorCode::UserIdTaken, DisconnectCause::UserIdTaken,
                             "another session uses this user id");

    session.state = ChatSessionState::Active;
    session.userId = message.userId;
    session.nickName = message.nickName;
    session.appVersion = message.appVersion;
    m_users.emplace(session.userId, session.peer);
    Send(session.peer, ChatConnectResult{ErrorCode::Ok, {}, m_now});
    m_log->info("chat peer {} connected as '{}' (nick '{}', version '{}')", session.peer, LogText(session.userId),
                LogText(session.nickName), LogText(session.appVersion));
}

// ---- Channels ----

PublicChannel* ChatServer::ChannelFor(const std::string& appVersion, const std::string& name, ErrorCode& why) {
    // The version is part of the key, so the same name in two application versions gives two
    // separate channels.
    const ChannelKey key(appVersion, name);
    auto it = m_channels.find(key);
    if (it != m_channels.end()) return &it->second;
    if (m_channels.size() >= m_config.maxChannels) {
        // Make room by forgetting the channel that has been empty longest; live channels are never evicted.
        auto oldest = m_channels.end();
        // An unset emptySince means the channel is in use and is skipped; the smallest time has
        // been empty longest, so of 40 and 25 the one from 25 goes. The scan covers all channels
        // but runs only when the table is full.
        for (auto c = m_channels.begin(); c != m_channels.end(); ++c)
            if (c->second.emptySince() && (oldest == m_channels.end() || *c->second.emptySince() < *oldest->second.emptySince()))
                oldest = c;
        // Every channel is in use. why is written only on this path, so the caller has to
        // initialise it.
        if (oldest == m_channels.end()) {
            why = ErrorCode::ServerFull;
            return nullptr;
        }
        RemoveChannel(oldest);
    }
    ++m_stats.channelsCreated;
    m_log->debug("chat channel '{}' of version '{}' created", LogText(name), LogText(appVersion));
    // The returned address stays valid while other channels come and go, because std::map does not
    // move its nodes.
    return &m_channels.emplace(key, PublicChannel(appVersion, name, m_config.historyLength)).first->second;
}

void ChatServer::RemoveChannel(std::map<ChannelKey, PublicChannel>::iterator it) {
    // The log line reads the name from the entry, so it has to come before the erase.
    m_log->debug("chat channel '{}' of version '{}' removed", LogText(it->second.name()), LogText(it->second.appVersion()));
    ++m_stats.channelsRemoved;
    m_channels.erase(it);
}

// Handles each name on its own and answers with one result per name in request order, so a request
// can partly succeed.
void ChatServer::OnSubscribe(ChatSession& session, const ChatSubscribe& message) {
    ChatSubscribed answer;
    // These pointers outlive the loop: a channel just subscribed to is no longer empty, so making
    // room for a later name in the same request cannot evict it.
    std::vector<PublicChannel*> replay;
    for (const std::string& name : message.channels) {
        ChatChannelResult result{name, ErrorCode::Ok};
        // Also catches a name repeated within one request, since its first occurrence is already
        // in the set.
        if (session.channels.count(name)) {
            answer.results.push_back(result);  // already there: nothing missed, nothing replayed
            continue;
        }
        ErrorCode why = ErrorCode::Ok;
        PublicChannel* channel = nullptr;
        // Checked before ChannelFor, so a user at the limit neither creates a channel nor causes
        // one to be evicted.
        if (session.channels.size() >= m_config.maxChannelsPerUser) why = ErrorCode::NotAllowed;
        else channel = ChannelFor(session.appVersion, name, why);
        if (channel && channel->subscribers().size() >= m_config.maxSubscribersPerChannel) {
            why = ErrorCode::ServerFull;
            channel = nullptr;
        }
        if (!channel) {
            result.result = why;
            // This refusal travels inside the answer rather than through Refuse, so it is counted
            // here.
            ++m_stats.refused;
            ++m_stats.refusedByReason[why];
            m_log->info("chat peer {} ({}) not subscribed to '{}': {}", session.peer, LogText(session.userId),
                        LogText(name), ToString(why));
        } else {
            // The channel's subscriber list and the session's channel set must change together:
            // publishing checks the set and delivers by the list.
            channel->Subscribe(session.peer);
            session.channels.insert(name);
            replay.push_back(channel);
        }
        answer.results.push_back(result);
    }
    // Sent ahead of the history, so the client learns which subscriptions succeeded before
    // replayed messages arrive.
    Send(session.peer, answer);
    // Clamped before the cast; -1 would otherwise turn into a huge size_t.
    const size_t count = static_cast<size_t>(std::max(0, message.historyCount));
    for (PublicChannel* channel : replay)
        for (const ChatMessages& frame : channel->History(count, m_config.maxFrameBytes)) Send(session.peer, frame);
}

void ChatServer::OnUnsubscribe(ChatSession& session, const ChatUnsubscribe& message) {
    ChatUnsubscribed answer;
    std::vector<std::string> missing;
    for (const std::string& name : message.channels) {
        // The erase doubles as the membership test. A name given twice succeeds the first time and
        // is reported as missing the second.
        if (session.channels.erase(name) == 0) {
            missing.push_back(name);
            continue;
        }
        auto it = m_channels.find(ChannelKey(session.appVersion, name));
        // The channel stays in the map even when its last subscriber leaves; its history can still
        // be replayed until the channel is removed.
        if (it != m_channels.end()) it->second.Unsubscribe(session.peer, m_now);
        answer.channels.push_back(name);
    }
    // Sent even when no name matched; a refusal listing the missing names may follow it.
    Send(session.peer, answer);
    if (!missing.empty())
        Refuse(session, MessageType::ChatUnsubscribe, ErrorCode::NotSubscribed,
               fmt::format("not subscribed to {}", fmt::join(missing, ", ")));
}

// ---- Messages ----

std::optional<size_t> ChatServer::AdmitMessage(ChatSession& session, MessageType operation, const Value& message) {
    // Size is tested before rate, so an oversize message costs no budget. A value that cannot be
    // measured is treated as oversize.
    const Result<size_t> size = MeasureValue(message, m_limits);
    if (!size || *size > m_config.maxMessageBytes) {
        ++m_stats.oversizeMessages;
        Refuse(session, operation, ErrorCode::TooManyElements,
               fmt::format("a chat message may encode to {} bytes at most", m_config.maxMessageBytes));
        return std::nullopt;
    }
    // With 5 messages per second and a burst of 10, ten messages sent at once pass and the
    // eleventh is refused until the budget refills, one message every 0.2 seconds.
    if (!session.messageBudget.TryTake(1.0, m_now)) {
        ++m_stats.rateLimited;
        Refuse(session, operation, ErrorCode::RateLimited,
               fmt::format("more than {} chat messages per second", m_config.messagesPerSecond));
        return std::nullopt;
    }
    return *size;
}

void ChatServer::OnPublish(ChatSession& session, ChatPublish& message) {
    // Only subscribers may publish. Testing this before AdmitMessage means a misdirected message
    // takes nothing from the budget.
    if (!session.channels.count(message.channel))
        return Refuse(session, MessageType::ChatPublish, ErrorCode::NotSubscribed,
                      fmt::format("not subscribed to '{}'", message.channel));
    auto it = m_channels.find(ChannelKey(session.appVersion, message.channel));
    if (it == m_channels.end())
        return Refuse(session, MessageType::ChatPublish, ErrorCode::NotSubscribed, "the channel is gone");
    const auto size = AdmitMessage(session, MessageType::ChatPublish, message.message);
    if (!size) return;

    PublicChannel& channel = it->second;
    // The message is moved into the channel's history, so from here on it must be read through
    // entry. The size already measured is passed along.
    const ChatEntry& entry = channel.Append(session.userId, std::move(message.message), *size);
    ++m_stats.published;
    // Encoded once, with the same bytes sent to each subscriber. The publisher is one of them and
    // so gets its own message back.
    const auto bytes = Encode(ChatMessages{channel.name(), {entry}});
    if (!bytes) return;
    for (PeerId subscriber : channel.subscribers()) SendEncoded(subscriber, *bytes, DeliveryLane::Reliable);
}

void ChatServer::OnPrivateMessage(ChatSession& session, ChatPrivateMessage& message) {
    ChatSession* target = ActiveUser(message.targetUserId);
    // A user of another application version is answered exactly like one who is not connected.
    if (!target || target->appVersion != session.appVersion)
        return Refuse(session, MessageType::ChatPrivateMessage, ErrorCode::UserNotFound,
                      fmt::format("'{}' is not connected", message.targetUserId));
    if (!AdmitMessage(session, MessageType::ChatPrivateMessage, message.message)) return;

    ++m_stats.privateMessages;
    ChatPrivateMessageReceived delivery;
    delivery.senderUserId = session.userId;
    delivery.targetUserId = target->userId;
    delivery.channelName = PrivateChannelName(target->userId, session.userId);
    delivery.message = std::move(message.message);
    Send(target->peer, delivery);
    // The echo tells the sender what was delivered, under its own name of the conversation. A message to
    // oneself arrives once.
    if (target->peer != session.peer) {
        delivery.channelName = PrivateChannelName(session.userId, target->userId);
        Send(session.peer, delivery);
    }
}

// ---- Status ----

int32_t ChatServer::VisibleStatus(const ChatSession& user) {
    // Unset and invisible both look offline to others: status 1 gives 0, while a set status of 2
    // stays 2.
    if (!user.statusSet || user.status == InvisibleStatus) return OfflineStatus;
    return user.status;
}

void ChatServer::SendToFollowers(const ChatSession& user, const ChatStatusUpdate& update) {
    auto it = m_followers.find(user.userId);
    if (it == m_followers.end()) return;
    // Encoded only once someone is known to follow, then shared by all recipients.
    const auto bytes = Encode(update);
    if (!bytes) return;
    for (PeerId follower : it->second) {
        auto found = m_sessions.find(follower);
        if (found == m_sessions.end() || found->second.state != ChatSessionState::Active) continue;
        // m_followers is keyed by user id alone, so versions have to be kept apart here.
        if (found->second.appVersion != user.appVersion) continue;
        SendEncoded(follower, *bytes, DeliveryLane::Reliable);
    }
}

// Replaces the follow list by applying the difference. Going from {a, b} to {b, c} removes the
// peer from a's followers, leaves b alone without a new report, and adds c.
void ChatServer::SetFollowing(ChatSession& session, std::vector<std::string> friends) {
    // Sorted for the binary searches below, and for the next call, which searches this list as
    // session.friends.
    std::sort(friends.begin(), friends.end());
    friends.erase(std::unique(friends.begin(), friends.end()), friends.end());
    std::erase(friends, session.userId);

    for (const std::string& old : session.friends) {
        if (std::binary_search(friends.begin(), friends.end(), old)) continue;
        auto it = m_followers.find(old);
        if (it == m_followers.end()) continue;
        it->second.erase(session.peer);
        // Empty sets are dropped, so m_followers keeps entries only for users somebody follows.
        if (it->second.empty()) m_followers.erase(it);
    }
    for (const std::string& added : friends) {
        if (std::binary_search(session.friends.begin(), session.friends.end(), added)) continue;
        // Recorded even when that user is not connected, so a status set later still reaches this
        // peer.
        m_followers[added].insert(session.peer);
        // A newly followed user who is about gets reported at once, with its current message.
        const ChatSession* user = ActiveUser(added);
        if (!user || user->appVersion != session.appVersion || VisibleStatus(*user) == OfflineStatus) continue;
        Send(session.peer, ChatStatusUpdate{user->userId, VisibleStatus(*user), !user->statusMessage.isNil(),
                                            user->statusMessage});
    }
    // Stored last, because both loops compare against the old list.
    session.friends = std::move(friends);
}

void ChatServer::OnSetStatus(ChatSession& session, ChatSetStatus& message) {
    // Applies to the list as sent, before duplicates and the user's own id are taken out.
    if (message.friends && message.friends->size() > m_config.maxFriends)
        return Refuse(session, MessageType::ChatSetStatus, ErrorCode::TooManyElements,
                      fmt::format("at most {} friends", m_config.maxFriends));
    // A first status counts as a change even when it equals the default 0. Repeating the current
    // status without a message does not, so a request that only updates friends costs no message
    // budget.
    const bool statusChange = !session.statusSet || session.status != message.status || !message.message.isNil();
    if (statusChange) {
        // Admission comes before SetFollowing, so a refused status leaves the friends list as it
        // was.
        if (!AdmitMessage(session, MessageType::ChatSetStatus, message.message)) return;
        ++m_stats.statusChanges;
    }
    if (message.friends) SetFollowing(session, std::move(*message.friends));
    if (!statusChange) return;

    // Taken before the fields change, to compare what followers saw with what they will see.
    const int32_t before = VisibleStatus(session);
    const bool gotMessage = !message.message.isNil();
    session.status = message.status;
    session.statusSet = true;
    // A nil message keeps the earlier one instead of clearing it.
    if (gotMessage) session.statusMessage = std::move(message.message);
    const int32_t after = VisibleStatus(session);
    // Coming back from offline (or invisible) brings the current message along: followers never saw it.
    const bool showsMessage = after != OfflineStatus && !session.statusMessage.isNil() &&
                              (gotMessage || before == OfflineStatus);
    // Setting invisible (1) as the first status gives 0 before and after, so followers hear
    // nothing even if a message came along. That message is kept, and a later change to 2 sends
    // it.
    if (after == before && !showsMessage) return;
    SendToFollowers(session, ChatStatusUpdate{session.userId, after, showsMessage,
                                              showsMessage ? session.statusMessage : Value()});
}

} // namespace realtime
