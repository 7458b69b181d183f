#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "realtime/client/ClientEnums.h"
#include "realtime/protocol/Messages.h"

namespace spdlog {
class logger;
}

namespace realtime {

struct ClientSettings;
struct RoomClientState;
class RoomRequests;

/// Applies what the room server sends a RoomClient (connect result, lobby and room list, room joined and
/// left, players, master switch, properties, room flags, events, refusals) to the client's state, then hands
/// it to the listeners; also the end of a session. RoomClient calls it as it delivers its queue, one item at
/// a time. Follow-ups the client makes by itself (the wanted lobby, the local player's table after a join)
/// go out through RoomRequests.
class RoomMessageHandler {
public:
    RoomMessageHandler(RoomClientState& state, RoomRequests& requests, const ClientSettings& settings,
                       std::shared_ptr<spdlog::logger> logger);

    void Handle(AnyMessage& message);
    /// The transport connected (online only).
    void OnTransportConnected();
    /// The session ended: Disconnected with cause (once), the room and the lobby are gone.
    void OnConnectionLost(ClientDisconnectCause cause);

private:
    void OnConnectResult(const ConnectResult& message);
    void OnLobbyJoined(const LobbyJoined& message);
    void OnLobbyLeft();
    void OnLobbyStats(const LobbyStats& message);
    void OnFriendsResult(const FriendsResult& message);
    void OnStaffLoginResult(const StaffLoginResult& message);
    void OnRoomList(const RoomList& message);
    void OnRoomListUpdate(const RoomListUpdate& message);
    void OnRoomJoined(RoomJoined& message);
    /// Writes what the local player's table outside rooms has that the joined room's record of it lacks.
    void PublishLocalProperties();
    void OnRoomLeft();
    void OnPlayerJoined(const PlayerJoined& message);
    void OnPlayerLeft(const PlayerLeft& message);
    void OnMasterSwitched(const MasterClientSwitched& message);
    void OnPropertiesChanged(const PropertiesChanged& message);
    void OnRoomFlagsChanged(const RoomFlagsChanged& message);
    void OnEvent(const EventData& message);
    void OnOperationError(const OperationError& message);
    void EndJoinAttempt();
    void FailWrite(uint32_t requestId, ErrorCode code, const std::string& text);
    void SettleUnansweredWrites(uint32_t answeredRequestId);
    void AfterBackOutsideRooms();
    /// The local player's table as the room has it, kept for the next room.
    void KeepLocalProperties();

    RoomClientState& m_state;
    RoomRequests& m_requests;
    const ClientSettings& m_settings;
    std::shared_ptr<spdlog::logger> m_log;
    uint64_t m_roomEpoch = 0;
};

}  // namespace realtime
