#pragma once
#include <string>
#include <vector>

#include "realtime/client/ClientEnums.h"
#include "realtime/client/ClientTypes.h"
#include "realtime/client/ListenerList.h"
#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/MessagesConnection.h"
#include "realtime/protocol/MessagesEvents.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// Receives a RoomClient's callbacks; override what you need, the rest do nothing. Callbacks only ever run
/// inside RoomClient::Service, while the message queue runs, in the order the server sent the messages.
/// Player and table arguments are valid during the call only.
class ClientListener {
public:
    virtual ~ClientListener() = default;

    // ---- Connection ----
    /// The transport connected; the Connect handshake is on its way.
    virtual void OnConnected() {}
    /// The server accepted the session (or offline mode started): lobby and rooms may be used now.
    virtual void OnConnectedToMaster() {}
    /// The session ended; RoomClient::disconnectCause() holds the same cause.
    virtual void OnDisconnected(ClientDisconnectCause /*cause*/) {}

    // ---- Lobby ----
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    /// What changed in the room list (after a full list: every room, plus removed entries for rooms that
    /// went). RoomClient::roomList() already holds the whole current list.
    virtual void OnRoomListUpdate(const std::vector<RoomListing>& /*changes*/) {}
    virtual void OnLobbyStatisticsUpdate(const LobbyStats& /*stats*/) {}
    /// The answer to FindFriends: one entry per requested id, in request order.
    virtual void OnFriendListUpdate(const std::vector<FriendInfo>& /*friends*/) {}
    /// The answer to StaffLogin: Ok with the role the server stamps, NotAuthenticated (no such account or a
    /// wrong password), or RateLimited.
    virtual void OnStaffLoginResult(ErrorCode /*result*/, const std::string& /*role*/) {}

    // ---- Matchmaking ----
    /// This client created the room it is joining; OnJoinedRoom follows.
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    /// In the room: properties and players are readable at once.
    virtual void OnJoinedRoom() {}
    /// JoinRoom or JoinOrCreateRoom was refused (the server's text in message).
    virtual void OnJoinRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRandomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}

    // ---- In the room ----
    /// Another player entered (never called for the local player).
    virtual void OnPlayerEnteredRoom(const Player& /*player*/) {}
    /// Another player left or went inactive (isInactive); the player as it was.
    virtual void OnPlayerLeftRoom(const Player& /*player*/) {}
    virtual void OnMasterClientSwitched(const Player& /*newMaster*/) {}
    /// A room property write, once per write on every client, the writer included (when its echo arrives),
    /// with every key written, changed or not.
    virtual void OnRoomPropertiesUpdate(const Hashtable& /*changed*/) {}
    /// The same write right after OnRoomPropertiesUpdate, with its writer as the server stamped it (0: the
    /// server): keys that only one player may set (the master's) are acted on only when that player wrote them.
    virtual void OnRoomPropertiesUpdateFrom(const Hashtable& /*changed*/, int32_t /*writerActor*/) {}
    /// As OnRoomPropertiesUpdate for one player's table.
    virtual void OnPlayerPropertiesUpdate(const Player& /*target*/, const Hashtable& /*changed*/) {}
    /// The room was opened/closed or shown/hidden.
    virtual void OnRoomFlagsUpdate(bool /*isOpen*/, bool /*isVisible*/) {}
    /// The server applied a property write of this client: its echo (known by the request id the write
    /// returned) has arrived, after OnRoomPropertiesUpdate/OnPlayerPropertiesUpdate of it. targetActor: 0 for
    /// the room's table.
    virtual void OnPropertiesWriteApplied(uint32_t /*requestId*/, int32_t /*targetActor*/) {}
    /// A property write of this client was refused; a plain write's local copy has been taken back.
    virtual void OnPropertiesWriteFailed(const PropertyWriteFailure& /*failure*/) {}

    // ---- Events ----
    /// A room event: code, content, the server-stamped sender and the server's time of it.
    virtual void OnEvent(const EventData& /*event*/) {}

    // ---- Errors ----
    /// Every operation the server refused, after the specific callback above (if any).
    virtual void OnOperationError(MessageType /*operation*/, ErrorCode /*code*/, const std::string& /*message*/) {}
};

/// The registered ClientListeners.
using ListenerList = ListenerListOf<ClientListener>;

}  // namespace realtime
