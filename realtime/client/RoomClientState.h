#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "realtime/client/ClientEnums.h"
#include "realtime/client/ClientListener.h"
#include "realtime/client/ClientRoomState.h"
#include "realtime/client/ClientSettings.h"
#include "realtime/client/ClientTypes.h"
#include "realtime/client/PropertyWrites.h"
#include "realtime/client/RoomListCache.h"
#include "realtime/protocol/Messages.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// What the parts of a RoomClient share: the connection state, the listeners, the lobby and the current room.
/// RoomClient owns it and runs the session; RoomRequests checks and sends the operations on it, and
/// RoomMessageHandler applies the server's messages to it and calls the listeners.
struct RoomClientState {
    ListenerList listeners;

    ConnectionState connection = ConnectionState::Initial;
    ClientDisconnectCause cause = ClientDisconnectCause::None;

    // Offline mode.
    bool offline = false;
    bool offlineStartPending = false;  // the offline server starts at the next Service

    // Session bookkeeping (reset by every connect).
    std::string registeredUserId;
    std::string region;

    // Lobby.
    bool serverLobby = false;  // the server counts this client as a lobby member
    bool lobbyWanted = false;  // JoinLobby asked for while connecting or leaving
    std::string wantedLobbyName;
    std::string lobbyName;
    RoomListCache roomList;
    LobbyStats lobbyStats;
    std::vector<FriendInfo> friends;

    // Rooms.
    std::unique_ptr<ClientRoomState> room;
    Hashtable localProperties;              // the local player's table outside rooms (published at the next join)
    Hashtable leavingWrites;                // local writes made while leaving, added to it once out
    PropertyWrites writes;                  // sent, not answered yet
    std::optional<AnyMessage> joinRequest;  // the last create or join sent (a redirect sends it again elsewhere)

    /// Forgets what a session learnt (before a new connect).
    void ResetSession();
    /// Connected to the server and not busy: ConnectedToMaster, ConnectedToLobby or Joined.
    bool isConnectedAndReady() const;
    /// The user id the server registered for this session, else the settings' user id.
    const std::string& userId(const ClientSettings& settings) const;
};

}  // namespace realtime
