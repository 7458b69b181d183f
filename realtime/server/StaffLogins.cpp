#include "realtime/server/StaffLogins.h"

#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/StaffPassword.h"

namespace realtime {
namespace {

constexpr double StaffLoginWindowSeconds = 60.0;

}  // namespace

void StaffLogins::OnStaffLogin(PeerSession& session, const StaffLogin& message) {
    if (!MayTry(session)) return;
    const StaffAccount* account = Verify(message);
    if (!account) {
        ++m_context.stats().staffLoginsRefused;
        // The name is logged, never the password; the answer does not say which of the two was wrong.
        m_context.log().warn("peer {} ({}): staff login as '{}' refused", session.peer, LogText(session.nickName),
                             LogText(message.name));
        m_context.core().Send(session.peer, StaffLoginResult{ErrorCode::NotAuthenticated, {}});
        return;
    }
    ++m_context.stats().staffLoginsAccepted;
    session.staffRole = account->role;
    m_context.log().info("peer {} ({}): signed in as staff '{}' ({})", session.peer, LogText(session.nickName),
                         LogText(account->name), LogText(account->role));
    m_context.core().Send(session.peer, StaffLoginResult{ErrorCode::Ok, account->role});
    StampRole(session);
}

bool StaffLogins::MayTry(PeerSession& session) {
    const double now = m_context.now();
    while (!session.staffLoginsAt.empty() && now - session.staffLoginsAt.front() >= StaffLoginWindowSeconds)
        session.staffLoginsAt.pop_front();
    if (session.staffLoginsAt.size() < m_context.config().staffLoginsPerMinute) {
        session.staffLoginsAt.push_back(now);
        return true;
    }
    ++m_context.stats().staffLoginsRateLimited;
    m_context.core().Send(session.peer, StaffLoginResult{ErrorCode::RateLimited, {}});
    return false;
}

const StaffAccount* StaffLogins::Verify(const StaffLogin& message) const {
    const std::vector<StaffAccount>& accounts = m_context.config().staffAccounts;
    if (accounts.empty()) return nullptr;
    const StaffAccount* named = nullptr;
    for (const StaffAccount& account : accounts)
        if (account.name == message.name) named = &account;
    // An unknown name costs a full check too, against another account's hash, so that the time taken does not
    // tell a wrong name from a wrong password.
    const StaffAccount& checked = named ? *named : accounts.front();
    const bool matches = VerifyStaffPassword(checked.passwordHash, message.password);
    return named && matches ? named : nullptr;
}

void StaffLogins::StampRole(PeerSession& session) {
    Room* room = m_matchmaking.RoomOf(session);
    RoomPlayer* player = room ? room->FindPlayer(session.actorNumber) : nullptr;
    if (!player) return;  // outside rooms: stamped when it enters one
    StampStaffRole(player->properties, session.staffRole);
    PropertiesChanged changed;
    changed.targetActor = session.actorNumber;
    StampStaffRole(changed.properties, session.staffRole);
    changed.senderActor = 0;  // the server
    m_context.SendToRoom(*room, changed);
}

}  // namespace realtime
