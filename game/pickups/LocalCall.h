#pragma once
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkTypes.h"

namespace game {

/// The message info of a call this client makes to itself (outside a room): sent by the local player, now.
inline realtime::MessageInfo LocalCall() {
    realtime::MessageInfo info;
    info.sender = realtime::Network::localPlayer();
    info.sentServerTime = realtime::Network::time();
    return info;
}

}  // namespace game
