#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/chat/ChatServiceContext.h"
#include "realtime/server/chat/ChatSession.h"

namespace realtime {

/// The chat service's users: the ChatConnect handshake (one session per user id), private messages, and
/// online status with friend updates.
///
/// Status: a user is offline (0) to others until it sets a status; an invisible user (1) is shown to its
/// followers as offline, without its message. Followers get an update when the status they see changes or
/// a new message comes with it, the current status of each user they start following that is not offline,
/// and offline when the user leaves. A write that changes nothing sends nothing.
class ChatPresence {
public:
    explicit ChatPresence(ChatServiceContext& context) : m_context(context) {}

    /// Handles ChatConnect from a peer that is not logged in yet.
    void OnConnect(PeerId peer, const ChatConnect& message);
    void OnPrivateMessage(ChatSession& session, ChatPrivateMessage& message);
    void OnSetStatus(ChatSession& session, ChatSetStatus& message);

    ChatSession* Find(PeerId peer);
    /// The session of a connected user id; null when that user is not connected.
    const ChatSession* FindUser(std::string_view userId) const;
    size_t userCount() const { return m_users.size(); }
    /// Forgets a leaving user; its followers hear it went offline.
    void Forget(ChatSession& session);
    void Clear();

private:
    void RefuseConnect(PeerId peer, ErrorCode code, DisconnectCause cause, std::string text);
    ChatSession* ActiveUser(std::string_view userId);
    /// Replaces the users the session follows; sends it the status of each newly followed user.
    void SetFollowing(ChatSession& session, std::vector<std::string> friends);
    void StopFollowing(const ChatSession& session, const std::string& followed);
    /// The status a user shows its followers (offline while invisible or unset).
    static int32_t VisibleStatus(const ChatSession& user);
    /// Sends update to every follower of the user within its application version.
    void SendToFollowers(const ChatSession& user, const ChatStatusUpdate& update);

    ChatServiceContext& m_context;
    std::map<PeerId, ChatSession> m_sessions;
    std::map<std::string, PeerId, std::less<>> m_users;                // user id -> session
    std::map<std::string, std::set<PeerId>, std::less<>> m_followers;  // user id -> sessions following it
};

}  // namespace realtime
