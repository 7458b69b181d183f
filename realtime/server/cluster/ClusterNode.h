#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/PeerSession.h"
#include "realtime/server/cluster/ClusterTicket.h"
#include "realtime/server/cluster/RoomDirectory.h"
#include "realtime/server/cluster/UsedTickets.h"

namespace realtime {

class Matchmaking;
class RoomServiceContext;
class SessionRegistry;
class Room;

/// Whether a create or join may go ahead here, after the session's ticket (if any) is looked at.
enum class Admission : uint8_t {
    Refused,   // refused and answered
    Ticketed,  // the ticket's request: served here, never redirected
    Open,      // no ticket: the cluster decides where it is served
};

/// Counters of a server's part in the cluster.
struct ClusterStats {
    uint64_t redirects = 0;
    uint64_t ticketsRedeemed = 0;
    uint64_t ticketsRefused = 0;
    uint64_t claimsTaken = 0;        // creates refused because another server holds the name
    uint64_t claimsUnavailable = 0;  // creates refused because the directory did not answer

    /// One line for logs.
    std::string ToString() const;
};

/// A room server's part in a cluster behind one lobby: publishes this server, its rooms and its players to
/// the directory at every heartbeat, lists the other servers' rooms in the lobbies, claims room names
/// cluster-wide before creating, redirects joins for rooms held elsewhere with a signed ticket, and checks the
/// tickets of redirected clients. Creates stay on a server that hosts rooms; a lobby (or a full server)
/// places them on the least-loaded room server. Friends are looked up across
/// servers. Nothing here waits for the directory: claims and look-ups finish on a later poll.
class ClusterNode {
public:
    /// wallClockMs: milliseconds since the Unix epoch (tickets expire on it across machines).
    ClusterNode(RoomServiceContext& context, Matchmaking& matchmaking, SessionRegistry& sessions,
                std::unique_ptr<RoomDirectory> directory, TicketKey key, std::function<int64_t()> wallClockMs);

    /// This server's id in the cluster: its public address.
    const std::string& serverId() const;
    const ClusterStats& stats() const { return m_stats; }
    /// What the room names this server generates start with ("room-{tag}{n}"), so no two servers' meet.
    const std::string& roomNameTag() const { return m_roomNameTag; }

    void OnRedeemTicket(PeerSession& session, const RedeemTicket& message);
    /// Settles the session's ticket for a create or join of roomName (JoinRandomRoom: empty).
    Admission Admit(PeerSession& session, MessageType operation, const std::string& roomName);
    /// A create (CreateRoom, or JoinOrCreateRoom of a room this server does not hold): placed on another
    /// server (redirect) or claimed here and created once the claim is granted.
    void RouteCreate(PeerSession& session, MessageType operation, Admission admission, const std::string& roomName,
                     const RoomOptions& options, const Hashtable& playerProperties);
    /// Redirects a join of a room another server holds; false when no server of the cluster lists it.
    bool RedirectToRoom(PeerSession& session, MessageType operation, const std::string& roomName);
    /// Redirects a random join to a matching room of another server; false when none matches.
    bool RedirectRandom(PeerSession& session, const JoinRandomRoom& message);
    void OnFindFriends(const PeerSession& session, const FindFriends& message);

    /// The other servers' visible rooms of the lobby, added to `listing` (names listed there already win).
    void AddRemoteRooms(const std::string& appVersion, const std::string& lobbyName,
                        std::map<std::string, RoomInfo>& listing) const;
    /// A room of this server is gone: its name is given back.
    void OnRoomRemoved(const std::string& appVersion, const std::string& roomName);
    /// Heartbeats, answers of the directory, lobby refresh after a new view.
    void RunTimers();

private:
    struct PendingCreate {
        PeerId peer = InvalidPeerId;
        uint32_t sessionId = 0;
        MessageType operation = MessageType::CreateRoom;
        std::string appVersion;
        std::string roomName;
        RoomOptions options;
        Hashtable playerProperties;
    };
    struct PendingFriends {
        PeerId peer = InvalidPeerId;
        uint32_t sessionId = 0;
        FriendsResult result;
        std::vector<size_t> asked;  // indices into result.friends looked up in the directory
    };

    void Publish();
    void FinishCreates();
    void FinishFriendLookups();
    /// The other server a new room goes to: the live room-hosting server with the fewest players (then
    /// rooms); empty when there is none.
    std::string PlaceRoom() const;
    void Redirect(PeerSession& session, MessageType operation, const std::string& serverId,
                  const std::string& roomName);
    /// The session of a request that waited, if it is still the same session.
    PeerSession* SessionOf(PeerId peer, uint32_t sessionId);
    const ClusterRoom* FindRemoteRoom(const std::string& appVersion, const std::string& roomName) const;

    RoomServiceContext& m_context;
    Matchmaking& m_matchmaking;
    SessionRegistry& m_sessions;
    std::unique_ptr<RoomDirectory> m_directory;
    TicketKey m_key;
    std::function<int64_t()> m_wallClockMs;
    std::shared_ptr<const ClusterView> m_view;
    UsedTickets m_usedTickets;
    std::map<uint64_t, PendingCreate> m_pendingCreates;
    std::map<uint64_t, PendingFriends> m_pendingFriends;
    /// Creates placed on each server since the view was read: counted as load, so a burst of creates is
    /// spread rather than all sent to the server that was least loaded at the last heartbeat.
    std::map<std::string, int32_t> m_placedSinceView;
    /// Named rooms placed lately, (app version, name) -> (server, when): the next requests for the name go
    /// where the first went, until the directory lists the room.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, double>> m_recentPlacements;
    uint64_t m_nextToken = 0;
    double m_nextHeartbeat = 0.0;
    ClusterStats m_stats;
    std::string m_roomNameTag;
};

}  // namespace realtime
