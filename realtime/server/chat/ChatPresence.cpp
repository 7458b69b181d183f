/*
 * Tracks who is connected to the chat, passes private messages between users and tells followers
 * about status changes. Three maps work together: sessions by peer, which own the session data,
 * user ids pointing to peers, and for each followed user id the peers that follow it. That last
 * map mirrors the friends lists of the sessions, so both must change together. OnConnect fills the
 * first two, SetFollowing maintains the third, and Forget undoes all of it for a leaving user.
 */
#include "realtime/server/chat/ChatPresence.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"

namespace realtime {
namespace {

// The status numbers the server gives a meaning to (the same as ChatUserStatus on the client).
constexpr int32_t OfflineStatus = 0;
constexpr int32_t InvisibleStatus = 1;

// The receiver's id comes first, so the two sides see different names: when ann writes to bob,
// bob's copy is under "bob:ann" and ann's echo under "ann:bob".
std::string PrivateChannelName(const std::string& receiver, const std::string& partner) {
    return receiver + ":" + partner;
}

}  // namespace

ChatSession* ChatPresence::Find(PeerId peer) {
    auto it = m_sessions.find(peer);
    return it == m_sessions.end() ? nullptr : &it->second;
}

// Goes from user id to peer to session. The maps keyed by user id use a transparent comparison, so
// a view is looked up without building a string.
const ChatSession* ChatPresence::FindUser(std::string_view userId) const {
    auto it = m_users.find(userId);
    if (it == m_users.end()) return nullptr;
    auto found = m_sessions.find(it->second);
    return found == m_sessions.end() ? nullptr : &found->second;
}

// The same lookup as FindUser, but giving a session that may be changed.
ChatSession* ChatPresence::ActiveUser(std::string_view userId) {
    auto it = m_users.find(userId);
    return it == m_users.end() ? nullptr : Find(it->second);
}

// Drops everything silently: no follower is told that anyone went offline.
void ChatPresence::Clear() {
    m_sessions.clear();
    m_users.clear();
    m_followers.clear();
}

// ---- Connect ----

void ChatPresence::RefuseConnect(PeerId peer, ErrorCode code, DisconnectCause cause, std::string text) {
    m_context.core().RefuseLogin(peer, code, cause, text, ChatConnectResult{code, text, m_context.now()});
}

// All refusals come before the first change to the maps, so a refused peer leaves nothing behind.
// The peer must not have a session yet: m_sessions[peer] would reuse it and leave its former user
// id in m_users.
void ChatPresence::OnConnect(PeerId peer, const ChatConnect& message) {
    const ChatServerConfig& config = m_context.config();
    if (message.protocolVersion != ProtocolVersion)
        return RefuseConnect(peer, ErrorCode::ProtocolVersionMismatch, DisconnectCause::ProtocolVersionMismatch,
                             fmt::format("protocol version {} is not served (this server speaks {})",
                                         message.protocolVersion, ProtocolVersion));
    if (m_users.size() >= config.maxUsers)
        return RefuseConnect(peer, ErrorCode::ServerFull, DisconnectCause::ServerFull,
                             fmt::format("the chat server is full ({} users)", config.maxUsers));
    // One session per user id: the first one keeps it (a stolen identity cannot push the owner out).
    if (m_users.count(message.userId))
        return RefuseConnect(peer, ErrorCode::UserIdTaken, DisconnectCause::UserIdTaken,
                             "another session uses this user id");

    ChatSession& session = m_sessions[peer];
    session.peer = peer;
    session.userId = message.userId;
    session.nickName = message.nickName;
    session.appVersion = message.appVersion;
    // The bucket starts full: with a rate of 2 and a burst of 10, a new user has 10 units at once
    // and regains one every half second.
    session.messageBudget = TokenBucket(config.messagesPerSecond, config.messageBurst, m_context.now());
    m_users.emplace(session.userId, peer);
    m_context.core().Activate(peer, session.userId);
    m_context.core().Send(peer, ChatConnectResult{ErrorCode::Ok, {}, m_context.now()});
    m_context.log().info("chat peer {} connected as '{}' (nick '{}', version '{}')", peer, LogText(session.userId),
                         LogText(session.nickName), LogText(session.appVersion));
}

// The session lives in m_sessions, so it is erased last, and the caller's reference is dead
// afterwards. Peers following this user stay in m_followers, so they hear of it again if the user
// id reconnects and shows a status.
void ChatPresence::Forget(ChatSession& session) {
    for (const std::string& followed : session.friends) StopFollowing(session, followed);
    session.friends.clear();
    // Followers who already see the user as offline get no second notice.
    if (VisibleStatus(session) != OfflineStatus)
        SendToFollowers(session, ChatStatusUpdate{session.userId, OfflineStatus, false, Value()});
    auto user = m_users.find(session.userId);
    // The id is released only if it still points to this peer, so another session's entry is never
    // removed.
    if (user != m_users.end() && user->second == session.peer) m_users.erase(user);
    m_sessions.erase(session.peer);
}

// ---- Private messages ----

void ChatPresence::OnPrivateMessage(ChatSession& session, ChatPrivateMessage& message) {
    // A user of another application version is answered exactly like one who is not connected.
    ChatSession* target = ActiveUser(message.targetUserId);
    if (!target || target->appVersion != session.appVersion)
        return m_context.Refuse(session, MessageType::ChatPrivateMessage, ErrorCode::UserNotFound,
                                fmt::format("'{}' is not connected", message.targetUserId));
    if (!m_context.AdmitMessage(session, MessageType::ChatPrivateMessage, message.message)) return;

    ++m_context.stats().privateMessages;
    ChatPrivateMessageReceived delivery;
    delivery.senderUserId = session.userId;
    delivery.targetUserId = target->userId;
    delivery.channelName = PrivateChannelName(target->userId, session.userId);
    // The message can be moved because the echo below reuses this same delivery, changing only the
    // channel name.
    delivery.message = std::move(message.message);
    PeerServiceCore& core = m_context.core();
    core.Send(target->peer, delivery);
    // The echo tells the sender what was delivered, under its own name of the conversation. A message to
    // oneself arrives once.
    if (target->peer != session.peer) {
        delivery.channelName = PrivateChannelName(session.userId, target->userId);
        core.Send(session.peer, delivery);
    }
}

// ---- Status ----

int32_t ChatPresence::VisibleStatus(const ChatSession& user) {
    if (!user.statusSet || user.status == InvisibleStatus) return OfflineStatus;
    return user.status;
}

// Encodes the update once for all followers. Following is recorded by user id alone, so the
// application version is compared here, for each follower.
void ChatPresence::SendToFollowers(const ChatSession& user, const ChatStatusUpdate& update) {
    auto it = m_followers.find(user.userId);
    if (it == m_followers.end()) return;
    PeerServiceCore& core = m_context.core();
    const auto bytes = core.Encode(update);
    if (!bytes) return;
    for (PeerId follower : it->second) {
        auto found = m_sessions.find(follower);
        if (found == m_sessions.end() || found->second.appVersion != user.appVersion) continue;
        core.SendEncoded(follower, *bytes, DeliveryLane::Reliable);
    }
}

// Changes only the reverse map; the caller updates session.friends. The last follower takes the
// entry with it, so ids that nobody follows do not pile up.
void ChatPresence::StopFollowing(const ChatSession& session, const std::string& followed) {
    auto it = m_followers.find(followed);
    if (it == m_followers.end()) return;
    it->second.erase(session.peer);
    if (it->second.empty()) m_followers.erase(it);
}

// Works on the difference between the old and new lists, both sorted and free of duplicates. From
// ann, bob to cid, bob, bob: the new list becomes bob, cid, so ann is dropped, cid is added and
// reported if visible, and bob is left alone without a new report.
void ChatPresence::SetFollowing(ChatSession& session, std::vector<std::string> friends) {
    std::sort(friends.begin(), friends.end());
    friends.erase(std::unique(friends.begin(), friends.end()), friends.end());
    // Nobody follows themselves, so a user's own id is dropped without an error.
    std::erase(friends, session.userId);

    for (const std::string& old : session.friends)
        if (!std::binary_search(friends.begin(), friends.end(), old)) StopFollowing(session, old);
    for (const std::string& added : friends) {
        if (std::binary_search(session.friends.begin(), session.friends.end(), added)) continue;
        m_followers[added].insert(session.peer);
        // A newly followed user who is about gets reported at once, with its current message.
        const ChatSession* user = FindUser(added);
        if (!user || user->appVersion != session.appVersion || VisibleStatus(*user) == OfflineStatus) continue;
        m_context.core().Send(session.peer, ChatStatusUpdate{user->userId, VisibleStatus(*user),
                                                             !user->statusMessage.isNil(), user->statusMessage});
    }
    // Stored only now, since both loops compare against the old list. It must be kept sorted for
    // the binary search of the next call.
    session.friends = std::move(friends);
}

// An oversized friends list or a message that is not admitted stops the whole write, so neither
// friends nor status change. An absent friends list keeps the present one, while an empty list
// unfollows everybody.
void ChatPresence::OnSetStatus(ChatSession& session, ChatSetStatus& message) {
    const ChatServerConfig& config = m_context.config();
    if (message.friends && message.friends->size() > config.maxFriends)
        return m_context.Refuse(session, MessageType::ChatSetStatus, ErrorCode::TooManyElements,
                                fmt::format("at most {} friends", config.maxFriends));
    // The same status with the same message (or none) is no change: the client sends its friends list that way.
    const bool newMessage = !message.message.isNil() && message.message != session.statusMessage;
    // Compares the raw status, not the visible one, so going from offline (0) to invisible (1) is
    // a change to store even though followers see no difference.
    const bool statusChange = !session.statusSet || session.status != message.status || newMessage;
    if (statusChange) {
        if (!m_context.AdmitMessage(session, MessageType::ChatSetStatus, message.message)) return;
        ++m_context.stats().statusChanges;
    }
    if (message.friends) SetFollowing(session, std::move(*message.friends));
    if (!statusChange) return;

    // Must be read before the fields below are overwritten, as the comparison with the new state
    // decides what followers are sent.
    const int32_t before = VisibleStatus(session);
    session.status = message.status;
    session.statusSet = true;
    // A write without a message keeps the stored one, so it can be shown again later.
    if (newMessage) session.statusMessage = std::move(message.message);
    const int32_t after = VisibleStatus(session);
    // Coming back from offline (or invisible) brings the current message along: followers never saw it.
    const bool showsMessage =
            after != OfflineStatus && !session.statusMessage.isNil() && (newMessage || before == OfflineStatus);
    // An invisible user who sets a new message ends here: it is stored, but both visible statuses
    // are 0. Going from 1 to 2 later gives before 0 and after 2, so the stored message goes out
    // then. Going from 2 to 3 without a new message sends the status alone.
    if (after == before && !showsMessage) return;
    SendToFollowers(session, ChatStatusUpdate{session.userId, after, showsMessage,
                                              showsMessage ? session.statusMessage : Value()});
}

}  // namespace realtime
