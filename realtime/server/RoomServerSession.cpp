// Sessions, lobbies, lobby statistics and friends of the room server.
#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/RoomServer.h"

namespace realtime {

// Answers a failed login with a ConnectResult instead of the usual refusal. Session id and user id
// are left at their defaults, since none were granted.
void RoomServer::RefuseConnect(PeerSession& session, ErrorCode code, DisconnectCause cause, std::string text) {
    ConnectResult result;
    result.result = code;
    result.message = text;
    result.serverTime = m_now;
    RefuseLogin(session, code, cause, text, result);
}

// Runs every check before it writes to the session, so a refused login leaves it in
// AwaitingConnect. A second Connect on a logged-in session gets an ordinary refusal and changes
// nothing; the other failures go through RefuseConnect.
void RoomServer::OnConnect(PeerSession& session, const Connect& message) {
    if (session.state != SessionState::AwaitingConnect)
        return Refuse(session, MessageType::Connect, ErrorCode::InvalidOperation, "the session is already connected");
    if (message.protocolVersion != ProtocolVersion)
        return RefuseConnect(session, ErrorCode::ProtocolVersionMismatch, DisconnectCause::ProtocolVersionMismatch,
                             fmt::format("protocol version {} is not served (this server speaks {})",
                                         message.protocolVersion, ProtocolVersion));
    const auto& accepted = m_config.acceptedAppVersions;
    // An empty list of accepted versions lets every version in.
    if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), message.appVersion) == accepted.end())
        return RefuseConnect(session, ErrorCode::NotAllowed, DisconnectCause::AuthenticationFailed,
                             fmt::format("application version '{}' is not served here", message.appVersion));
    // An empty code means the client did not pick a region: any server answers that.
    if (!message.regionCode.empty() && !AnswersRegion(m_config.regions, message.regionCode))
        return RefuseConnect(session, ErrorCode::InvalidArgument, DisconnectCause::AuthenticationFailed,
                             fmt::format("region '{}' is not served here", message.regionCode));

    // Peers that have not logged in yet take no place, and this session is not counted either, as
    // it is still awaiting Connect. With a maximum of 100, the login is accepted at 99 active
    // sessions and refused at 100.
    const size_t active = static_cast<size_t>(std::count_if(m_sessions.begin(), m_sessions.end(), [](const auto& entry) {
        return entry.second.state == SessionState::Active;
    }));
    if (active >= m_config.maxPlayers)
        return RefuseConnect(session, ErrorCode::ServerFull, DisconnectCause::ServerFull,
                             fmt::format("the server is full ({} players)", m_config.maxPlayers));

    // Drawn before the user id check because the fallback id may need it. A login refused with
    // UserIdTaken therefore uses up a number, and session ids can have gaps.
    const uint32_t sessionId = m_nextSessionId++;
    // The user id falls back to the nick name and then to a generated one, such as user-7 for
    // session 7. With uniqueUserIds on, two clients that send only the same nick name therefore
    // collide.
    std::string userId = message.userId.empty() ? message.nickName : message.userId;
    if (userId.empty()) userId = fmt::format("user-{}", sessionId);
    if (m_config.uniqueUserIds && m_userIds.count(userId))
        return RefuseConnect(session, ErrorCode::UserIdTaken, DisconnectCause::UserIdTaken,
                             "another session uses this user id");

    session.state = SessionState::Active;
    session.sessionId = sessionId;
    session.appVersion = message.appVersion;
    session.nickName = message.nickName;
    session.userId = userId;
    session.regionCode = message.regionCode;
    if (m_config.uniqueUserIds) m_userIds.emplace(userId, session.peer);

    ConnectResult result;
    result.result = ErrorCode::Ok;
    result.sessionId = sessionId;
    result.serverTime = m_now;
    // The client is told its user id because it may be one the server chose for it.
    result.userId = userId;
    result.regionCode = message.regionCode;
    Send(session.peer, result);
    m_log->info("peer {} connected as '{}' (user '{}', version '{}', region '{}')", session.peer,
                LogText(session.nickName), LogText(userId), LogText(session.appVersion), LogText(session.regionCode));
}

// ---- Lobbies ----

Lobby& RoomServer::LobbyFor(const std::string& appVersion, const std::string& name) {
    // Creates the lobby on first use, so callers need no separate check; ForgetLobbyIfUnused is
    // the counterpart that removes it.
    auto it = m_lobbies.find(Key(appVersion, name));
    if (it == m_lobbies.end()) it = m_lobbies.emplace(Key(appVersion, name), Lobby(appVersion, name)).first;
    return it->second;
}

// Visibility alone decides what is listed: closed, full and password-protected rooms still appear,
// although OnJoinRandomRoom passes them over.
std::map<std::string, RoomInfo> RoomServer::CurrentListing(const Lobby& lobby) const {
    std::map<std::string, RoomInfo> listing;
    auto it = m_rooms.lower_bound(Key(lobby.appVersion(), std::string()));
    for (; it != m_rooms.end() && it->first.first == lobby.appVersion(); ++it) {
        const Room& room = *it->second;
        if (room.lobbyName() == lobby.name() && room.isVisible()) listing.emplace(room.name(), room.ListingInfo());
    }
    return listing;
}

// Notes only which lobby has changed, not what changed, so repeated changes before a flush need no
// extra bookkeeping.
void RoomServer::MarkListingDirty(const Room& room) { m_dirtyLobbies.insert(Key(room.appVersion(), room.lobbyName())); }

void RoomServer::OnJoinLobby(PeerSession& session, const JoinLobby& message) {
    if (session.isInRoom())
        return Refuse(session, MessageType::JoinLobby, ErrorCode::AlreadyInRoom, "leave the room before joining a lobby");
    // Moving straight to another lobby sends no LobbyLeft, as the LobbyJoined that follows names
    // the new one. Joining the same lobby again skips this step and simply gets the list once
    // more.
    if (session.lobbyName && *session.lobbyName != message.lobbyName) LeaveLobbyOf(session, false);
    Lobby& lobby = LobbyFor(session.appVersion, message.lobbyName);
    // Members already there get the pending changes first, so the list the newcomer gets is the one they have.
    m_dirtyLobbies.insert(Key(lobby.appVersion(), lobby.name()));
    FlushLobbies();
    // Joins only after the flush, so the newcomer is not sent changes to a list it does not have
    // yet.
    lobby.AddMember(session.peer);
    session.lobbyName = message.lobbyName;
    Send(session.peer, LobbyJoined{message.lobbyName});
    // Sends the published list rather than a fresh CurrentListing, so that later changes start
    // from the same state for all members. The list may take several messages.
    for (const AnyMessage& frame : FullRoomListMessages(lobby.published(), m_limits)) Send(session.peer, frame);
    m_log->debug("peer {} ({}) in lobby '{}' of version '{}'", session.peer, LogText(session.nickName),
                 LogText(lobby.name()), LogText(lobby.appVersion()));
}

void RoomServer::OnLeaveLobby(PeerSession& session) {
    if (!session.lobbyName) return Refuse(session, MessageType::LeaveLobby, ErrorCode::NotInLobby, "not in a lobby");
    LeaveLobbyOf(session, true);
}

// Does nothing for a session outside a lobby. The key is copied before lobbyName is reset, and the
// member is removed before ForgetLobbyIfUnused, which keeps a lobby that still has members.
void RoomServer::LeaveLobbyOf(PeerSession& session, bool notify) {
    if (!session.lobbyName) return;
    const Key key(session.appVersion, *session.lobbyName);
    auto it = m_lobbies.find(key);
    if (it != m_lobbies.end()) it->second.RemoveMember(session.peer);
    session.lobbyName.reset();
    if (notify) Send(session.peer, LobbyLeft{});
    ForgetLobbyIfUnused(key);
}

// A lobby stays while it has a member or a room. Room keys hold version and room name but not the
// lobby, so the rooms of the version are scanned until one names this lobby.
void RoomServer::ForgetLobbyIfUnused(const Key& key) {
    auto it = m_lobbies.find(key);
    if (it == m_lobbies.end() || !it->second.members().empty()) return;
    auto room = m_rooms.lower_bound(Key(key.first, std::string()));
    for (; room != m_rooms.end() && room->first.first == key.first; ++room)
        if (room->second->lobbyName() == key.second) return;
    m_lobbies.erase(it);
}

// Counts afresh from the sessions, lobbies and rooms of one version. The totals come from sessions
// and rooms directly, so they do not depend on how many lobby entries fit in the answer.
LobbyStats RoomServer::ComputeLobbyStats(const std::string& appVersion) const {
    LobbyStats stats;
    for (const auto& [peer, session] : m_sessions) {
        if (session.state != SessionState::Active || session.appVersion != appVersion) continue;
        ++stats.playersOnline;
        if (session.isInRoom()) ++stats.playersInRooms;
        if (session.lobbyName) ++stats.playersInLobby;
    }
    std::map<std::string, LobbyStatEntry> entries;
    for (const auto& [key, lobby] : m_lobbies) {
        if (lobby.appVersion() != appVersion) continue;
        LobbyStatEntry& entry = entries[lobby.name()];
        entry.lobbyName = lobby.name();
        entry.playerCount += static_cast<int32_t>(lobby.members().size());
    }
    auto it = m_rooms.lower_bound(Key(appVersion, std::string()));
    for (; it != m_rooms.end() && it->first.first == appVersion; ++it) {
        ++stats.roomCount;
        LobbyStatEntry& entry = entries[it->second->lobbyName()];
        entry.lobbyName = it->second->lobbyName();
        ++entry.roomCount;
        // Adds those playing to those waiting: 3 lobby members and two rooms with 4 and 2 active
        // players give a playerCount of 9. Nobody counts twice, since EnterRoom takes a player out
        // of the lobby.
        entry.playerCount += static_cast<int32_t>(it->second->activeCount());
    }
    for (auto& [name, entry] : entries) {
        // The map is ordered by lobby name, so when there are too many lobbies the first names are
        // kept and the rest are left out.
        if (stats.lobbies.size() >= MaxLobbyStatEntries) break;
        stats.lobbies.push_back(std::move(entry));
    }
    return stats;
}

void RoomServer::OnGetLobbyStats(PeerSession& session) { Send(session.peer, ComputeLobbyStats(session.appVersion)); }

// ---- Friends ----

void RoomServer::OnFindFriends(PeerSession& session, const FindFriends& message) {
    // The answer has one entry per requested id, in the order asked. An id that matches no session
    // still gets an entry, with its default values.
    FriendsResult result;
    result.friends.reserve(message.userIds.size());
    for (const std::string& userId : message.userIds) {
        FriendInfo info;
        info.userId = userId;
        for (const auto& [peer, other] : m_sessions) {
            // Versions never meet: a friend playing another version is not found.
            if (other.state != SessionState::Active || other.userId != userId || other.appVersion != session.appVersion)
                continue;
            // Several sessions can share a user id when uniqueUserIds is off. The search therefore
            // goes on after an online session outside a room and stops only at one that is in a
            // room, so that room is the one reported.
            info.isOnline = true;
            if (other.isInRoom()) {
                info.isInRoom = true;
                info.roomName = other.roomName;
                break;
            }
        }
        result.friends.push_back(std::move(info));
    }
    Send(session.peer, result);
}

} // namespace realtime
