/*
 * Finds the current room's players by actor number, counts the active ones and copies a player
 * into the record the game receives.
 */
#include "realtime/client/ClientRoomState.h"

namespace realtime {

const ClientPlayerState* ClientRoomState::FindPlayer(int32_t actor) const {
    auto it = players.find(actor);
    return it == players.end() ? nullptr : &it->second;
}

// Map nodes do not move, so the pointer survives other players' coming and going, until this
// player is erased.
ClientPlayerState* ClientRoomState::FindPlayer(int32_t actor) {
    auto it = players.find(actor);
    return it == players.end() ? nullptr : &it->second;
}

int32_t ClientRoomState::activeCount() const {
    int32_t count = 0;
    for (const auto& [actor, player] : players) count += player.inactive ? 0 : 1;
    return count;
}

Player ClientRoomState::Snapshot(const ClientPlayerState& player) const {
    Player out;
    out.actorNumber = player.actorNumber;
    out.nickName = player.nickName;
    out.userId = player.userId;
    out.customProperties = player.properties.visible();
    // Both flags are compared at the time of the copy; a record taken before a master switch keeps
    // the old answer.
    out.isLocal = player.actorNumber == localActor;
    out.isMasterClient = player.actorNumber == masterActor;
    out.isInactive = player.inactive;
    return out;
}

}  // namespace realtime
