#pragma once
// Look-ups of the current world's networking that never create it: queries made by every networked component
// (many of them without any network at all) stay cheap and side-effect free.
#include "realtime/client/Client.h"

namespace game {

/// The current world's room client, or null when the world has no networking yet.
realtime::RoomClient* FindRoomClient();
/// The current world's room client, creating the world's networking when needed.
realtime::RoomClient& RoomClientOrCreate();

}  // namespace game
