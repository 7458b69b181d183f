/*
 * Admits peers as sessions and answers questions about who is online. OnConnect runs its checks
 * first and writes the tables only once all have passed, so a refused peer leaves no entry behind.
 * Sessions are keyed by peer; a second map from user id to peer is filled only while uniqueUserIds
 * is on. Forget and Clear have to keep the two in step, or a user id would stay taken after its
 * session ended.
 */
#include "realtime/server/SessionRegistry.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"

namespace realtime {

PeerSession* SessionRegistry::Find(PeerId peer) {
    auto it = m_sessions.find(peer);
    return it == m_sessions.end() ? nullptr : &it->second;
}

const PeerSession* SessionRegistry::Find(PeerId peer) const {
    auto it = m_sessions.find(peer);
    return it == m_sessions.end() ? nullptr : &it->second;
}

// An unknown peer is ignored, so a second call does no harm. Pointers from Find to this session
// dangle afterwards, while those to other sessions stay valid, as std::map guarantees.
void SessionRegistry::Forget(PeerId peer) {
    auto it = m_sessions.find(peer);
    if (it == m_sessions.end()) return;
    auto user = m_userIds.find(it->second.userId);
    // The id is released only if it belongs to this peer, so another session's claim on it
    // survives.
    if (user != m_userIds.end() && user->second == peer) m_userIds.erase(user);
    m_sessions.erase(it);
}

void SessionRegistry::Clear() {
    m_sessions.clear();
    m_userIds.clear();
}

void SessionRegistry::RefuseConnect(PeerId peer, ErrorCode code, DisconnectCause cause, std::string text) {
    ConnectResult result;
    result.result = code;
    result.message = text;
    result.serverTime = m_context.now();
    m_context.core().RefuseLogin(peer, code, cause, text, result);
}

// The order of the checks decides which cause a client sees: one with the wrong protocol version
// learns that even when the server is also full.
void SessionRegistry::OnConnect(PeerId peer, const Connect& message) {
    const ServerConfig& config = m_context.config();
    if (message.protocolVersion != ProtocolVersion)
        return RefuseConnect(peer, ErrorCode::ProtocolVersionMismatch, DisconnectCause::ProtocolVersionMismatch,
                             fmt::format("protocol version {} is not served (this server speaks {})",
                                         message.protocolVersion, ProtocolVersion));
    const auto& accepted = config.acceptedAppVersions;
    if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), message.appVersion) == accepted.end())
        return RefuseConnect(peer, ErrorCode::NotAllowed, DisconnectCause::AuthenticationFailed,
                             fmt::format("application version '{}' is not served here", message.appVersion));
    // An empty code means the client did not pick a region: any server answers that.
    if (!message.regionCode.empty() && !AnswersRegion(config.regions, message.regionCode))
        return RefuseConnect(peer, ErrorCode::InvalidArgument, DisconnectCause::AuthenticationFailed,
                             fmt::format("region '{}' is not served here", message.regionCode));
    // Counts logged-in sessions, not transport connections. With maxPlayers at 1000, the 1001st
    // session is refused.
    if (m_sessions.size() >= config.maxPlayers)
        return RefuseConnect(peer, ErrorCode::ServerFull, DisconnectCause::ServerFull,
                             fmt::format("the server is full ({} players)", config.maxPlayers));

    // The number is used up even if the user id is refused below, so session ids can have gaps.
    const uint32_t sessionId = m_nextSessionId++;
    // The user id falls back to the nick name, then to the session id, such as "user-7" for
    // session 7. With uniqueUserIds on, two clients that send the same nick name and no user id
    // therefore collide, and the second is refused.
    std::string userId = message.userId.empty() ? message.nickName : message.userId;
    if (userId.empty()) userId = fmt::format("user-{}", sessionId);
    if (config.uniqueUserIds && m_userIds.count(userId))
        return RefuseConnect(peer, ErrorCode::UserIdTaken, DisconnectCause::UserIdTaken,
                             "another session uses this user id");

    PeerSession& session = m_sessions[peer];
    session.peer = peer;
    session.sessionId = sessionId;
    session.appVersion = message.appVersion;
    session.nickName = message.nickName;
    session.userId = userId;
    session.regionCode = message.regionCode;
    if (config.uniqueUserIds) m_userIds.emplace(userId, peer);
    m_context.core().Activate(peer, session.nickName);

    ConnectResult result;
    result.result = ErrorCode::Ok;
    result.sessionId = sessionId;
    result.serverTime = m_context.now();
    result.userId = userId;
    result.regionCode = message.regionCode;
    m_context.core().Send(peer, result);
    m_context.log().info("peer {} connected as '{}' (user '{}', version '{}', region '{}')", peer,
                         LogText(session.nickName), LogText(userId), LogText(session.appVersion),
                         LogText(session.regionCode));
}

void SessionRegistry::OnFindFriends(const PeerSession& session, const FindFriends& message) {
    m_context.core().Send(session.peer, LocalFriends(session.appVersion, message.userIds));
}

// Each requested id gets one entry in the same position, duplicates and unknown ids included. The
// look-up costs requested ids times sessions.
FriendsResult SessionRegistry::LocalFriends(const std::string& appVersion,
                                            const std::vector<std::string>& userIds) const {
    FriendsResult result;
    result.friends.reserve(userIds.size());
    for (const std::string& userId : userIds) {
        FriendInfo info;
        info.userId = userId;
        // Scans the sessions instead of m_userIds, which is empty when uniqueUserIds is off.
        // Several sessions may then share an id, so a match outside any room only marks the user
        // online and the search goes on for one in a room.
        for (const auto& [peer, other] : m_sessions) {
            // Versions never meet: a friend playing another version is not found.
            if (other.userId != userId || other.appVersion != appVersion) continue;
            info.isOnline = true;
            if (other.isInRoom()) {
                info.isInRoom = true;
                info.roomName = other.roomName;
                break;
            }
        }
        result.friends.push_back(std::move(info));
    }
    return result;
}

}  // namespace realtime
