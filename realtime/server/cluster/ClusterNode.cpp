/*
 * Decides on which server of a cluster a create or join is served, and carries the request there.
 * Admit settles a ticket redeemed earlier, then RouteCreate redirects, refuses, or files a claim
 * for the room name under a token. RunTimers must be called regularly: it publishes this server's
 * state, matches directory answers to the waiting requests by token, and swaps in new views of the
 * other servers. Routing decisions read the current view, an immutable snapshot that may lag
 * behind, so the claim has the last word on a room name.
 */
#include "realtime/server/cluster/ClusterNode.h"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/Matchmaking.h"
#include "realtime/server/RoomServiceContext.h"
#include "realtime/server/SessionRegistry.h"
#include "realtime/server/cluster/DirectoryKeys.h"

namespace realtime {

// Members are initialized in the order the class declares them: m_directory has to come before
// m_view, which is read from it, and m_context before m_roomNameTag, which needs serverId(). The
// tag is the low 24 bits of the id's hash as six hex digits and a dash, so a hash ending in
// 0x00ab12 gives "00ab12-".
ClusterNode::ClusterNode(RoomServiceContext& context, Matchmaking& matchmaking, SessionRegistry& sessions,
                         std::unique_ptr<RoomDirectory> directory, TicketKey key, std::function<int64_t()> wallClockMs)
        : m_context(context), m_matchmaking(matchmaking), m_sessions(sessions), m_directory(std::move(directory)),
          m_key(key), m_wallClockMs(std::move(wallClockMs)), m_view(m_directory->view()),
          m_roomNameTag(fmt::format("{:06x}-", std::hash<std::string>{}(serverId()) & 0xFFFFFF)) {}

std::string ClusterStats::ToString() const {
    return fmt::format("{} redirects, tickets {} redeemed / {} refused, creates refused: {} names taken, {} without "
                       "the directory",
                       redirects, ticketsRedeemed, ticketsRefused, claimsTaken, claimsUnavailable);
}

const std::string& ClusterNode::serverId() const { return m_context.config().cluster.publicAddress; }

// ---- Tickets ----

void ClusterNode::OnRedeemTicket(PeerSession& session, const RedeemTicket& message) {
    // Forgets the outcome of an earlier ticket, so the next create or join is judged by the latest
    // one alone.
    session.admittedRoom.reset();
    session.ticketRefusal.clear();
    const int64_t now = m_wallClockMs();
    auto claims = ClusterTicket::Verify(message.ticket, m_key, now);
    // The first failed check decides the refusal. Redeem comes last because it uses up the nonce:
    // a ticket presented to the wrong server or by the wrong user is turned away without being
    // spent.
    std::string refusal;
    if (!claims)
        refusal = claims.error().message;
    else if (claims->address != serverId())
        refusal = "ticket refused: it is for another server";
    else if (claims->userId != session.userId || claims->appVersion != session.appVersion)
        refusal = "ticket refused: it is for another user";
    else if (!m_usedTickets.Redeem(claims->nonce, claims->expiresAtMs, now))
        refusal = "ticket refused: it was used before";
    if (!refusal.empty()) {
        ++m_stats.ticketsRefused;
        // No answer goes out here. Admit sends the text as the refusal of the session's next
        // create or join.
        session.ticketRefusal = refusal;
        m_context.log().info("peer {} ({}): {}", session.peer, LogText(session.nickName), refusal);
        return;
    }
    ++m_stats.ticketsRedeemed;
    // The optional tells "no ticket" from a ticket with an empty room name, which a redirected
    // create without a name carries.
    session.admittedRoom = claims->roomName;
}

// Checks run from the most specific to the most general: a refused ticket, an accepted ticket, a
// create still waiting, then the server's role. A ticket's outcome is consumed by the first
// request that reaches it, so it never applies to a second one.
Admission ClusterNode::Admit(PeerSession& session, MessageType operation, const std::string& roomName) {
    if (!session.ticketRefusal.empty()) {
        const std::string refusal = std::exchange(session.ticketRefusal, {});
        m_context.Refuse(session, operation, ErrorCode::NotAuthenticated, refusal);
        return Admission::Refused;
    }
    if (session.admittedRoom) {
        // Taken out before the comparison, so a request for the wrong room spends the admission
        // too. JoinRandomRoom is excluded because its empty name would otherwise match the ticket
        // of an unnamed create.
        const std::string admitted = *std::exchange(session.admittedRoom, std::nullopt);
        if (admitted == roomName && operation != MessageType::JoinRandomRoom) return Admission::Ticketed;
        m_context.Refuse(session, operation, ErrorCode::NotAuthenticated, "ticket refused: it is for another room");
        return Admission::Refused;
    }
    if (session.awaitingDirectory) {
        m_context.Refuse(session, operation, ErrorCode::InvalidOperation, "a create is waiting for the room directory");
        return Admission::Refused;
    }
    // Requests with a valid ticket have returned by now, so a Room server turns away everything
    // else.
    if (m_context.config().cluster.role == ClusterRole::Room) {
        m_context.Refuse(session, operation, ErrorCode::NotAuthenticated,
                         "the rooms of this server are entered through the lobby");
        return Admission::Refused;
    }
    return Admission::Open;
}

// ---- Placement and redirects ----

std::string ClusterNode::PlaceRoom() const {
    // An empty id doubles as "nothing found yet" in the loop and as "no server available" for
    // RouteCreate.
    std::string best;
    std::tuple<int32_t, int32_t> bestLoad{0, 0};
    for (const ClusterServer& server : m_view->servers) {
        // This server is skipped because callers come here to place the room elsewhere.
        if (server.id == serverId() || !server.hostsRooms()) continue;
        const auto placed = m_placedSinceView.find(server.id);
        const int32_t extra = placed == m_placedSinceView.end() ? 0 : placed->second;
        // Tuples compare players first and rooms second. A server with 10 players, 2 rooms and 3
        // recent placements counts as (13, 5) and loses to one at (12, 4). On a tie the server
        // listed first stays.
        const std::tuple<int32_t, int32_t> load{server.players + extra, server.rooms + extra};
        if (best.empty() || load < bestLoad) {
            best = server.id;
            bestLoad = load;
        }
    }
    return best;
}

// The parameter serverId hides the method of the same name: here it is the target, not this
// server. The claims tie the ticket to one user, app version, room and server, which are the
// things OnRedeemTicket and Admit compare on the other side.
void ClusterNode::Redirect(PeerSession& session, MessageType operation, const std::string& serverId,
                           const std::string& roomName) {
    TicketClaims claims;
    claims.userId = session.userId;
    claims.appVersion = session.appVersion;
    claims.roomName = roomName;
    claims.address = serverId;
    // Wall clock rather than m_context.now(), because another machine judges the expiry. A
    // lifetime of 10'000 leaves the client 10 seconds to arrive.
    claims.expiresAtMs = m_wallClockMs() + m_context.config().cluster.ticketLifetimeMs;
    RoomRedirect redirect;
    redirect.operation = operation;
    redirect.address = serverId;
    redirect.roomName = roomName;
    redirect.ticket = ClusterTicket::Issue(std::move(claims), m_key);
    m_context.core().Send(session.peer, redirect);
    ++m_stats.redirects;
    m_context.log().info("peer {} ({}): {} of room '{}' redirected to {}", session.peer, LogText(session.nickName),
                         ToString(operation), LogText(roomName), serverId);
}

// The pointer leads into the current view, so it must not be kept past the point where RunTimers
// replaces m_view.
const ClusterRoom* ClusterNode::FindRemoteRoom(const std::string& appVersion, const std::string& roomName) const {
    for (const ClusterRoom& room : m_view->rooms)
        if (room.server != serverId() && room.appVersion == appVersion && room.info.name == roomName) return &room;
    return nullptr;
}

bool ClusterNode::RedirectToRoom(PeerSession& session, MessageType operation, const std::string& roomName) {
    const ClusterRoom* room = FindRemoteRoom(session.appVersion, roomName);
    if (!room) return false;
    Redirect(session, operation, room->server, roomName);
    return true;
}

bool ClusterNode::RedirectRandom(PeerSession& session, const JoinRandomRoom& message) {
    // A session outside any lobby is matched with rooms listed under the empty lobby name.
    const std::string lobbyName = session.lobbyName.value_or(std::string());
    std::vector<const ClusterRoom*> candidates;
    for (const ClusterRoom& room : m_view->rooms) {
        const RoomInfo& info = room.info;
        if (room.server == serverId() || room.appVersion != session.appVersion || room.lobbyName != lobbyName) continue;
        if (!info.isOpen || !info.isVisible || info.hasPassword) continue;
        // A maxPlayers of 0 means no limit, so such a room never counts as full.
        if (info.maxPlayers != 0 && info.playerCount >= info.maxPlayers) continue;
        if (message.expectedMaxPlayers != 0 && info.maxPlayers != message.expectedMaxPlayers) continue;
        // Another server's room is matched on what it lists.
        if (!info.listedProperties.Matches(message.expectedProperties)) continue;
        candidates.push_back(&room);
    }
    if (candidates.empty()) return false;
    const ClusterRoom* chosen = candidates.front();
    // FillRoom picks the room with the most players, the first of them on a tie. Other modes
    // rotate through the candidates.
    if (message.mode == MatchmakingMode::FillRoom)
        chosen =
                *std::max_element(candidates.begin(), candidates.end(), [](const ClusterRoom* a, const ClusterRoom* b) {
                    return a->info.playerCount < b->info.playerCount;
                });
    else
        chosen = candidates[m_nextToken++ % candidates.size()];
    Redirect(session, MessageType::JoinRandomRoom, chosen->server, chosen->info.name);
    return true;
}

// A ticketed request skips the whole placement part and goes straight to the name claim, which
// keeps it from being redirected again. An open one may end in a redirect or a refusal before
// that.
void ClusterNode::RouteCreate(PeerSession& session, MessageType operation, Admission admission,
                              const std::string& roomName, const RoomOptions& options,
                              const Hashtable& playerProperties) {
    if (admission == Admission::Refused) return;
    if (admission == Admission::Open) {
        // A create without a name cannot collide with a listed room, as its name is generated
        // later.
        if (!roomName.empty() && FindRemoteRoom(session.appVersion, roomName)) {
            if (operation == MessageType::JoinOrCreateRoom) {
                RedirectToRoom(session, operation, roomName);
                return;
            }
            m_context.Refuse(session, operation, ErrorCode::RoomAlreadyExists,
                             fmt::format("a room named '{}' exists", roomName));
            return;
        }
        // A server that hosts rooms serves the creates of its own clients; a lobby, or a server at its most
        // rooms, places them on the least-loaded room server.
        const bool hereFull = m_matchmaking.rooms().size() >= m_context.config().maxRooms;
        if (m_context.config().cluster.role == ClusterRole::Lobby || hereFull) {
            const auto key = std::make_pair(session.appVersion, roomName);
            // Unnamed creates are left out: they would all share the empty name as key and pile up
            // on one server although they have nothing to do with each other.
            if (auto placed = m_recentPlacements.find(key); !roomName.empty() && placed != m_recentPlacements.end()) {
                Redirect(session, operation, placed->second.first, roomName);
                return;
            }
            const std::string target = PlaceRoom();
            if (target.empty()) {
                m_context.Refuse(session, operation, ErrorCode::ServerFull, "no room server is available");
                return;
            }
            // PlaceRoom adds this to the target's load at the next placement. Requests that follow
            // a remembered placement are not counted again.
            ++m_placedSinceView[target];
            if (!roomName.empty()) m_recentPlacements[key] = {target, m_context.now()};
            Redirect(session, operation, target, roomName);
            return;
        }
    }
    // The name has to be settled before the claim, since the directory is asked for a concrete
    // name.
    std::string name = roomName.empty() ? m_matchmaking.GenerateRoomName(session.appVersion) : roomName;
    // A room here already bears the name, so there is nothing to claim and ResumeClaimedCreate
    // settles the request at once.
    if (m_matchmaking.FindRoom(session.appVersion, name)) {
        m_matchmaking.ResumeClaimedCreate(session, operation, name, options, playerProperties);
        return;
    }
    const uint64_t token = ++m_nextToken;
    // Everything the create needs is copied, and the session is noted by its ids instead of a
    // pointer, because it may be gone when the answer arrives.
    m_pendingCreates.emplace(token, PendingCreate{session.peer, session.sessionId, operation, session.appVersion, name,
                                                  options, playerProperties});
    // Makes Admit refuse further requests without a ticket until FinishCreates has handled the
    // outcome.
    session.awaitingDirectory = true;
    m_directory->Claim(token, DirectoryKeys::RoomName(session.appVersion, name));
}

void ClusterNode::FinishCreates() {
    for (ClaimOutcome& outcome : m_directory->TakeClaimOutcomes()) {
        // extract removes the entry while handing it over, so each pending create is finished at
        // most once; an outcome with an unknown token is dropped.
        auto entry = m_pendingCreates.extract(outcome.token);
        if (entry.empty()) continue;
        PendingCreate pending = std::move(entry.mapped());
        PeerSession* session = SessionOf(pending.peer, pending.sessionId);
        // A name granted but not used goes back, unless a room of ours holds it.
        const auto giveBack = [&] {
            if (outcome.kind == ClaimOutcome::Kind::Granted &&
                !m_matchmaking.FindRoom(pending.appVersion, pending.roomName))
                m_directory->Release(DirectoryKeys::RoomName(pending.appVersion, pending.roomName));
        };
        // The client left or entered a room while the claim was under way. The create is abandoned
        // without an answer, and a granted name must go back or it would stay reserved for a room
        // that does not exist.
        if (!session || session->isInRoom()) {
            if (session) session->awaitingDirectory = false;
            giveBack();
            continue;
        }
        session->awaitingDirectory = false;
        switch (outcome.kind) {
        case ClaimOutcome::Kind::Granted:
            // A create can still fail after the claim was granted; the name is then given back as
            // well.
            if (!m_matchmaking.ResumeClaimedCreate(*session, pending.operation, pending.roomName, pending.options,
                                                   pending.playerProperties))
                giveBack();
            break;
        case ClaimOutcome::Kind::Taken:
            ++m_stats.claimsTaken;
            // The holder's id is its public address: it may be newer than the view read last.
            if (pending.operation == MessageType::JoinOrCreateRoom && !outcome.holder.empty()) {
                Redirect(*session, pending.operation, outcome.holder, pending.roomName);
                break;
            }
            m_context.Refuse(*session, pending.operation, ErrorCode::RoomAlreadyExists,
                             fmt::format("a room named '{}' exists", pending.roomName));
            break;
        // Without an answer another server may hold the name, so the create is refused rather than
        // risking two rooms with the same name.
        case ClaimOutcome::Kind::Unavailable:
            ++m_stats.claimsUnavailable;
            m_context.Refuse(*session, pending.operation, ErrorCode::Timeout,
                             "the room directory is unreachable; try again");
            break;
        }
    }
}

// Comparing the session id as well keeps a late answer from reaching a different session found
// under the same peer id.
PeerSession* ClusterNode::SessionOf(PeerId peer, uint32_t sessionId) {
    PeerSession* session = m_sessions.Find(peer);
    return session && session->sessionId == sessionId ? session : nullptr;
}

// ---- Friends ----

void ClusterNode::OnFindFriends(const PeerSession& session, const FindFriends& message) {
    PendingFriends pending;
    pending.peer = session.peer;
    pending.sessionId = session.sessionId;
    pending.result = m_sessions.LocalFriends(session.appVersion, message.userIds);
    std::vector<std::string> keys;
    for (size_t i = 0; i < pending.result.friends.size(); ++i) {
        if (pending.result.friends[i].isOnline) continue;
        // asked and keys grow in step. If friends 0 and 2 of three are not online here, asked is
        // {0, 2}, and the second looked-up room belongs to friend 2.
        pending.asked.push_back(i);
        keys.push_back(DirectoryKeys::User(session.appVersion, pending.result.friends[i].userId));
    }
    // Every friend is online on this server, or none was asked for, so the answer need not wait
    // for the directory.
    if (keys.empty()) {
        m_context.core().Send(session.peer, pending.result);
        return;
    }
    const uint64_t token = ++m_nextToken;
    m_pendingFriends.emplace(token, std::move(pending));
    m_directory->LookUpUsers(token, std::move(keys));
}

void ClusterNode::FinishFriendLookups() {
    for (UserLookup& lookup : m_directory->TakeUserLookups()) {
        auto entry = m_pendingFriends.extract(lookup.token);
        if (entry.empty()) continue;
        PendingFriends pending = std::move(entry.mapped());
        if (!SessionOf(pending.peer, pending.sessionId)) continue;
        // Bounded by both sizes: if fewer rooms come back than were asked for, the remaining
        // friends stay offline in the answer.
        for (size_t i = 0; i < pending.asked.size() && i < lookup.rooms.size(); ++i) {
            // Three cases are told apart: no value leaves the friend offline, an empty name means
            // online but in no room, and any other value is the room's name.
            if (!lookup.rooms[i]) continue;
            FriendInfo& info = pending.result.friends[pending.asked[i]];
            info.isOnline = true;
            info.isInRoom = !lookup.rooms[i]->empty();
            info.roomName = *lookup.rooms[i];
        }
        m_context.core().Send(pending.peer, pending.result);
    }
}

// ---- Listing and heartbeat ----

void ClusterNode::AddRemoteRooms(const std::string& appVersion, const std::string& lobbyName,
                                 std::map<std::string, RoomInfo>& listing) const {
    // A Room server takes its clients through the lobby, so it adds nothing to its own listing.
    if (m_context.config().cluster.role == ClusterRole::Room) return;
    for (const ClusterRoom& room : m_view->rooms)
        if (room.server != serverId() && room.appVersion == appVersion && room.lobbyName == lobbyName &&
            room.info.isVisible)
            listing.emplace(room.info.name, room.info);
}

void ClusterNode::OnRoomRemoved(const std::string& appVersion, const std::string& roomName) {
    // The key must be built exactly as in RouteCreate, or the claimed name would not be the one
    // released.
    m_directory->Release(DirectoryKeys::RoomName(appVersion, roomName));
}

// Builds a complete picture of this server at each call rather than the changes since the last
// one.
void ClusterNode::Publish() {
    DirectoryPublication publication;
    publication.self.id = serverId();
    publication.self.role = m_context.config().cluster.role;
    publication.self.rooms = static_cast<int32_t>(m_matchmaking.rooms().size());
    publication.self.players = static_cast<int32_t>(m_sessions.sessions().size());
    std::map<std::pair<std::string, std::string>, std::vector<RoomInfo>> rooms;
    for (const auto& [key, room] : m_matchmaking.rooms()) {
        // Hidden rooms publish their names too, although the next line keeps them out of the lobby
        // lists.
        publication.roomNames.push_back(DirectoryKeys::RoomName(room->appVersion(), room->name()));
        if (room->isVisible()) rooms[{room->appVersion(), room->lobbyName()}].push_back(room->ListingInfo());
    }
    publication.rooms = EncodeLobbyRooms(rooms);
    // The room name goes along with each user; FinishFriendLookups reads an empty one as online
    // outside a room.
    for (const auto& [peer, session] : m_sessions.sessions())
        publication.users.emplace_back(DirectoryKeys::User(session.appVersion, session.userId), session.roomName);
    m_directory->Publish(std::move(publication));
}

void ClusterNode::RunTimers() {
    // A placement is remembered for one directory lifetime: 10'000 ms gives 10 seconds.
    const double placementMemory = m_context.config().cluster.directoryTtlMs / 1000.0;
    std::erase_if(m_recentPlacements,
                  [&](const auto& entry) { return m_context.now() - entry.second.second > placementMemory; });
    // m_nextHeartbeat starts at 0, so the first call publishes right away. The next one is counted
    // from now, not from the time it was due, so a late poll does not trigger a burst of catch-up
    // heartbeats.
    if (m_context.now() >= m_nextHeartbeat) {
        m_nextHeartbeat = m_context.now() + m_context.config().cluster.heartbeatSeconds();
        Publish();
    }
    FinishCreates();
    FinishFriendLookups();
    auto view = m_directory->view();
    // The generation tells whether the directory has read anything new; without this check the
    // lobby listings would be rebuilt on every poll.
    if (view->generation != m_view->generation) {
        m_view = std::move(view);
        // The estimates were made on top of the old view's loads, so they are dropped together
        // with it.
        m_placedSinceView.clear();
        // AddRemoteRooms reads from m_view, so listings built from the previous view are out of
        // date.
        m_matchmaking.MarkAllListingsDirty();
    }
}

}  // namespace realtime
