#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/Lobby.h"
#include "realtime/server/PeerServiceCore.h"
#include "realtime/server/PeerSession.h"
#include "realtime/server/Room.h"
#include "realtime/server/ServerConfig.h"
#include "realtime/server/ServerStats.h"
#include "realtime/server/Service.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

// Instantiated once, in RoomServer.cpp.
extern template class PeerServiceCore<ServerConfig, PeerSession, ServerStats>;

/// The room service: sessions, lobbies per application version, rooms, properties, events and the event
/// cache, relayed over a ServerTransport. Single-threaded: everything happens inside Poll. No clock of its
/// own: time comes in through Start and Poll.
///
/// Wire conventions (see docs/protocol.md): reliable frames travel on transport channel 0, unreliable ones
/// (Pong, unreliable events) on channel 1 + eventChannel % (channelCount - 1). Every refused request is
/// answered by OperationError naming the request type; a frame whose type cannot be read is answered with
/// operation = OperationError.
class RoomServer final : public PeerServiceCore<ServerConfig, PeerSession, ServerStats> {
public:
    /// The transport must outlive the server. logger: where the server logs (null: a "hv-server" logger on
    /// stderr at config.logLevel).
    RoomServer(ServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger = {});
    /// Shuts down when still running.
    ~RoomServer() override;

    /// Validates the config and starts the transport on address (config.roomAddress() when empty) unless it
    /// is listening already. nowSeconds is the server's time zero (server time counts from it).
    Result<void> Start(double nowSeconds, std::string_view address = {});
    /// Sends every session a DisconnectNotice(ServerShutdown), disconnects them and stops the transport.
    void Shutdown() override;
    std::string_view serviceName() const override { return "rooms"; }

    // isRunning(), config(), serverTime(), session(peer) and Poll come from PeerServiceCore.
    /// Counters and current sizes.
    ServerStats stats() const;

    /// A room by application version and name; null when there is none.
    const Room* FindRoom(std::string_view appVersion, std::string_view name) const;
    size_t roomCount() const { return m_rooms.size(); }

private:
    using Key = std::pair<std::string, std::string>;  // (application version, room or lobby name)

    // ---- PeerServiceCore hooks (RoomServer.cpp) ----
    void InitSession(PeerSession& session) override;
    const std::string& LabelOf(const PeerSession& session) const override { return session.nickName; }
    std::optional<std::string> ChargeFrame(PeerSession& session, size_t bytes) override;
    void RefuseMalformed(PeerSession& session, MessageType operation, const Error& error) override;
    void Dispatch(PeerSession& session, AnyMessage& message) override;
    void EndSession(PeerSession& session, bool keepSlot) override;
    void RunServiceTimers() override;
    AnyMessage ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t requestId) override;

    // ---- Timers (RoomServer.cpp) ----
    void ExpireRooms();
    void FlushLobbies();
    void PushLobbyStats();
    /// Encodes once and sends to every active player of the room except `exceptActor` (0: nobody).
    void SendToRoom(const Room& room, const AnyMessage& message, int32_t exceptActor = 0);

    // ---- Session, lobby and friends (RoomServerSession.cpp) ----
    void OnConnect(PeerSession& session, const Connect& message);
    void OnJoinLobby(PeerSession& session, const JoinLobby& message);
    void OnLeaveLobby(PeerSession& session);
    void OnGetLobbyStats(PeerSession& session);
    void OnFindFriends(PeerSession& session, const FindFriends& message);
    void RefuseConnect(PeerSession& session, ErrorCode code, DisconnectCause cause, std::string text);
    /// Leaves the session's lobby (LobbyLeft when notify).
    void LeaveLobbyOf(PeerSession& session, bool notify);
    Lobby& LobbyFor(const std::string& appVersion, const std::string& name);
    /// Drops a lobby nobody is in and no room belongs to (lobby names come from clients).
    void ForgetLobbyIfUnused(const Key& key);
    LobbyStats ComputeLobbyStats(const std::string& appVersion) const;
    std::map<std::string, RoomInfo> CurrentListing(const Lobby& lobby) const;
    void MarkListingDirty(const Room& room);

    // ---- Matchmaking and membership (RoomServerRooms.cpp) ----
    void OnCreateRoom(PeerSession& session, const CreateRoom& message);
    void OnJoinRoom(PeerSession& session, const JoinRoom& message);
    void OnJoinRandomRoom(PeerSession& session, const JoinRandomRoom& message);
    void OnJoinOrCreateRoom(PeerSession& session, const JoinOrCreateRoom& message);
    void OnLeaveRoom(PeerSession& session, const LeaveRoom& message);
    /// Creates the room and enters the session as its master; false after refusing.
    bool CreateAndEnter(PeerSession& session, MessageType operation, std::string name, const RoomOptions& options);
    /// Joins an existing room by name with the typed password; false after refusing.
    bool JoinExisting(PeerSession& session, MessageType operation, Room& room, std::string_view password, bool rejoin);
    /// Adds (or reactivates) the session's player and sends the room state, the cache and the announcements.
    bool EnterRoom(PeerSession& session, MessageType operation, Room& room, bool created, int32_t rejoinActor);
    /// Takes the session's player out of its room: inactive (slot kept) or removed.
    void LeaveRoomOf(PeerSession& session, bool keepSlot);
    /// Removes a player slot: cache clean-up (when the room says so), PlayerLeft, master hand-over.
    void RemoveActor(Room& room, int32_t actor);
    /// Hands the master role to the lowest active actor when the current master is gone or inactive.
    void ElectMasterIfNeeded(Room& room);
    void SwitchMaster(Room& room, int32_t newMaster);
    void RemoveRoom(const Key& key);
    Room* RoomOf(const PeerSession& session);
    std::string GenerateRoomName(const std::string& appVersion);
    uint64_t NextRandom();

    // ---- In-room operations (RoomServerRoomOps.cpp) ----
    void OnSetProperties(PeerSession& session, const SetProperties& message);
    void OnSetRoomFlags(PeerSession& session, const SetRoomFlags& message);
    void OnSetMasterClient(PeerSession& session, const SetMasterClient& message);
    void OnRaiseEvent(PeerSession& session, const RaiseEvent& message);
    void ForwardEvent(Room& room, PeerSession& session, const RaiseEvent& message);

    double m_nextStatsPush = 0.0;

    std::map<std::string, PeerId, std::less<>> m_userIds;  // user id -> active session (uniqueUserIds)
    std::map<Key, std::unique_ptr<Room>> m_rooms;
    std::map<Key, Lobby> m_lobbies;
    std::set<Key> m_dirtyLobbies;
    uint32_t m_nextSessionId = 1;
    uint64_t m_roomOrder = 0;
    uint64_t m_generatedNames = 0;
    uint64_t m_random = 0;
};

} // namespace realtime
