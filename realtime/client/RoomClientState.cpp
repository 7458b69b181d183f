/*
 * Resets what one session learnt and answers small questions about the shared client state.
 */
#include "realtime/client/RoomClientState.h"

namespace realtime {

// localProperties is not cleared here, so the local player's table carries over into the next
// session.
void RoomClientState::ResetSession() {
    registeredUserId.clear();
    region.clear();
    serverLobby = false;
    lobbyWanted = false;
    wantedLobbyName.clear();
    lobbyName.clear();
    roomList.Clear();
    friends.clear();
    room.reset();
    writes.Clear();
    leavingWrites.Clear();
    joinRequest.reset();
}

// Joining and Leaving do not count: a request is still out then.
bool RoomClientState::isConnectedAndReady() const {
    return connection == ConnectionState::ConnectedToMaster || connection == ConnectionState::ConnectedToLobby ||
           connection == ConnectionState::Joined;
}

const std::string& RoomClientState::userId(const ClientSettings& settings) const {
    return registeredUserId.empty() ? settings.userId : registeredUserId;
}

}  // namespace realtime
