#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/PeerSession.h"
#include "realtime/server/RoomServiceContext.h"

namespace realtime {

/// The room service's logged-in sessions: the Connect handshake (versions, regions, capacity, unique user
/// ids), the session table and the friends look-up.
class SessionRegistry {
public:
    explicit SessionRegistry(RoomServiceContext& context) : m_context(context) {}

    /// Handles Connect from a peer that is not logged in yet.
    void OnConnect(PeerId peer, const Connect& message);
    void OnFindFriends(const PeerSession& session, const FindFriends& message);
    /// What this server knows of the users of appVersion: online and their room, per id in order.
    FriendsResult LocalFriends(const std::string& appVersion, const std::vector<std::string>& userIds) const;

    PeerSession* Find(PeerId peer);
    const PeerSession* Find(PeerId peer) const;
    /// Logged-in sessions by peer.
    const std::map<PeerId, PeerSession>& sessions() const { return m_sessions; }
    /// Forgets a session (and its user id) that has ended.
    void Forget(PeerId peer);
    void Clear();

private:
    void RefuseConnect(PeerId peer, ErrorCode code, DisconnectCause cause, std::string text);

    RoomServiceContext& m_context;
    std::map<PeerId, PeerSession> m_sessions;
    std::map<std::string, PeerId, std::less<>> m_userIds;  // user id -> active session (uniqueUserIds)
    uint32_t m_nextSessionId = 1;
};

}  // namespace realtime
