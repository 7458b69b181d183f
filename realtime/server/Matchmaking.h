#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/Lobby.h"
#include "realtime/server/PeerSession.h"
#include "realtime/server/Room.h"
#include "realtime/server/RoomServiceContext.h"
#include "realtime/server/SessionRegistry.h"

namespace realtime {

class ClusterNode;

/// The rooms and lobbies of the room service and how sessions get into rooms: lobbies with their room list
/// (sent as deltas) and statistics, create (with generated names), join by name, join random with filters,
/// join-or-create, and the join sequence itself (room state, then the cache, then the announcement). Also
/// the expiry of empty rooms.
class Matchmaking {
public:
    using Key = std::pair<std::string, std::string>;  // (application version, room or lobby name)

    Matchmaking(RoomServiceContext& context, const SessionRegistry& sessions);

    void OnJoinLobby(PeerSession& session, const JoinLobby& message);
    void OnLeaveLobby(PeerSession& session);
    void OnGetLobbyStats(const PeerSession& session);
    void OnCreateRoom(PeerSession& session, const CreateRoom& message);
    void OnJoinRoom(PeerSession& session, const JoinRoom& message);
    void OnJoinRandomRoom(PeerSession& session, const JoinRandomRoom& message);
    void OnJoinOrCreateRoom(PeerSession& session, const JoinOrCreateRoom& message);

    /// Leaves the session's lobby (LobbyLeft when notify).
    void LeaveLobbyOf(PeerSession& session, bool notify);
    Room* RoomOf(const PeerSession& session);
    const Room* FindRoom(std::string_view appVersion, std::string_view name) const;
    const std::map<Key, std::unique_ptr<Room>>& rooms() const { return m_rooms; }
    const std::map<Key, Lobby>& lobbies() const { return m_lobbies; }
    /// The room's lobby sends its members the room's changes on the next flush.
    void MarkListingDirty(const Room& room);
    /// Every lobby compares its list again on the next flush (the cluster's rooms changed).
    void MarkAllListingsDirty();

    /// Serves creates and joins together with the other servers of a cluster (null: this server alone).
    void AttachCluster(ClusterNode* cluster) { m_cluster = cluster; }
    /// Creates a room whose name the cluster granted this server (JoinOrCreateRoom joins it when a room of
    /// that name is here by now); false after refusing.
    bool ResumeClaimedCreate(PeerSession& session, MessageType operation, const std::string& name,
                             const RoomOptions& options, const Hashtable& playerProperties);
    /// A room name no room of the version has here (in a cluster, one no other server generates either).
    std::string GenerateRoomName(const std::string& appVersion);

    /// Removes rooms that have stayed empty past their time to live.
    void ExpireEmptyRooms();
    /// Sends lobby members the changes of their room lists.
    void FlushLobbies();
    /// Pushes LobbyStats to lobby members every lobbyStatsIntervalSeconds.
    void PushLobbyStats();
    /// The first LobbyStats push is due this long after the start.
    void ScheduleStatsPush() { m_nextStatsPush = m_context.config().lobbyStatsIntervalSeconds; }
    /// From now on every request that would create a room is refused with ServerFull; rooms that exist go on.
    void StopCreatingRooms() { m_creatingRooms = false; }
    bool isCreatingRooms() const { return m_creatingRooms; }
    void Clear();

private:
    /// Refuses (and counts) a join or create whose player properties hold the staff role key; true when refused.
    bool RefusesPlayerProperties(const PeerSession& session, MessageType operation, const Hashtable& playerProperties);
    /// Creates the room and enters the session as its master; false after refusing.
    bool CreateAndEnter(PeerSession& session, MessageType operation, std::string name, const RoomOptions& options,
                        const Hashtable& playerProperties);
    /// Joins an existing room by name with the typed password; false after refusing.
    bool JoinExisting(PeerSession& session, MessageType operation, Room& room, std::string_view password, bool rejoin,
                      const Hashtable& playerProperties);
    /// Adds (or reactivates) the session's player with its properties and sends the room state, the cache and
    /// the announcements; false after refusing.
    bool EnterRoom(PeerSession& session, MessageType operation, Room& room, bool created, int32_t rejoinActor,
                   const Hashtable& playerProperties);
    /// The joiner's properties as its player will hold them, or nullopt after refusing (too large).
    std::optional<Hashtable> JoinerProperties(PeerSession& session, MessageType operation, const Hashtable& base,
                                              const Hashtable& written);
    /// False after refusing a session that created maxRoomsCreatedPerMinute rooms in the last minute.
    bool MayCreateRoom(PeerSession& session, MessageType operation);
    void RemoveRoom(const Key& key);
    Lobby& LobbyFor(const std::string& appVersion, const std::string& name);
    /// Drops a lobby nobody is in and no room belongs to (lobby names come from clients).
    void ForgetLobbyIfUnused(const Key& key);
    LobbyStats ComputeLobbyStats(const std::string& appVersion) const;
    std::map<std::string, RoomInfo> CurrentListing(const Lobby& lobby) const;
    uint64_t NextRandom();

    RoomServiceContext& m_context;
    const SessionRegistry& m_sessions;
    ClusterNode* m_cluster = nullptr;
    std::map<Key, std::unique_ptr<Room>> m_rooms;
    std::map<Key, Lobby> m_lobbies;
    std::set<Key> m_dirtyLobbies;
    double m_nextStatsPush = 0.0;
    uint64_t m_roomOrder = 0;
    uint64_t m_generatedNames = 0;
    uint64_t m_random = 0;
    bool m_creatingRooms = true;
};

}  // namespace realtime
