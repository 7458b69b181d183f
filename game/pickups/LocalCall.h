#pragma once
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkTypes.h"

namespace realtime {
class NetworkView;
}  // namespace realtime

namespace game {

/// The message info of a call this client makes to itself (outside a room): sent by the local player, now.
inline realtime::MessageInfo LocalCall() {
    realtime::MessageInfo info;
    info.sender = realtime::Network::localPlayer();
    info.sentServerTime = realtime::Network::time();
    return info;
}

/// Calls through `view` reach the room: there is a view and this client is in a room.
inline bool Networked(const realtime::NetworkView* view) { return view && realtime::Network::inRoom(); }

/// The call was sent by the room's master client.
inline bool FromMaster(const realtime::MessageInfo& message) {
    return message.sender.actorNumber() == realtime::Network::masterClient().actorNumber();
}

}  // namespace game
