#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "realtime/client/ClientTypes.h"
#include "realtime/client/PropertyTable.h"
#include "realtime/protocol/MessagesRoom.h"

namespace realtime {

/// A player of the current room as the client keeps it.
struct ClientPlayerState {
    int32_t actorNumber = 0;
    std::string nickName;
    std::string userId;
    PropertyTable properties;
    bool inactive = false;
};

/// The current room as the client keeps it. epoch numbers each room entered by one client, so a RoomView
/// of an earlier room reads as invalid.
struct ClientRoomState {
    uint64_t epoch = 0;
    std::string name;
    RoomSettings settings;
    PropertyTable properties;
    std::map<int32_t, ClientPlayerState> players;  // ascending actor number, inactive ones included
    int32_t localActor = 0;
    int32_t masterActor = 0;

    const ClientPlayerState* FindPlayer(int32_t actor) const;
    ClientPlayerState* FindPlayer(int32_t actor);
    /// Active players.
    int32_t activeCount() const;
    /// The record handed to the game for a player of this room.
    Player Snapshot(const ClientPlayerState& player) const;
};

}  // namespace realtime
