#pragma once
// Small reads of the room the match needs, shared by the match components.
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/core/Enums.h"
#include "realtime/client/ClientTypes.h"

namespace game {

/// The room's goal "rG" (kills or team points); 0 when absent.
int32_t RoomGoal();
/// An int property of the room; nullopt when absent or not an integer.
std::optional<int32_t> RoomInt(std::string_view key);
/// A float property of the room (float32 or float64); nullopt when absent or of another type.
std::optional<double> RoomFloat(std::string_view key);
/// Writes properties of the room; false (logged) outside rooms.
bool SetRoomProperties(const realtime::Hashtable& properties);
/// Writes properties of the local player; false (logged) outside rooms.
bool SetLocalPlayerProperties(const realtime::Hashtable& properties);

} // namespace game
