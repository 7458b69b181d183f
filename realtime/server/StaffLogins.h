#pragma once
#include "realtime/protocol/Protocol.h"
#include "realtime/server/Matchmaking.h"
#include "realtime/server/PeerSession.h"
#include "realtime/server/RoomServiceContext.h"

namespace realtime {

/// Staff logins of the room service: checks a StaffLogin against the configured accounts (Argon2id), limits
/// the attempts of a session, and stamps an accepted login's role into the player's properties (StaffRoleKey)
/// in the current room at once and, through Matchmaking, in every room the session enters later.
class StaffLogins {
public:
    StaffLogins(RoomServiceContext& context, Matchmaking& matchmaking)
            : m_context(context), m_matchmaking(matchmaking) {}

    void OnStaffLogin(PeerSession& session, const StaffLogin& message);

private:
    /// Counts the attempt; false (and the answer sent) when the session has used up its attempts.
    bool MayTry(PeerSession& session);
    /// The account whose name and password match; null otherwise, after the same work either way.
    const StaffAccount* Verify(const StaffLogin& message) const;
    void StampRole(PeerSession& session);

    RoomServiceContext& m_context;
    Matchmaking& m_matchmaking;
};

}  // namespace realtime
