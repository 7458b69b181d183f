#pragma once
// Small reads of the room the match needs, shared by the match components.
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/core/Enums.h"
#include "realtime/client/ClientTypes.h"

namespace game {

/// The room's goal "rG" (kills or team points) for the rules of `mode`. A missing, non-integer or non-positive
/// goal reads as the mode's default (the first goal option of its row in the settings asset), with a warning.
int32_t RoomGoal(GameMode mode);
/// An int property of the room; nullopt when absent or not an integer.
std::optional<int32_t> RoomInt(std::string_view key);
/// A float property of the room (float32 or float64); nullopt when absent or of another type.
std::optional<double> RoomFloat(std::string_view key);
/// Writes properties of the room; false (logged) outside rooms.
bool SetRoomProperties(const realtime::Hashtable& properties);
/// Writes properties of the local player; false (logged) outside rooms.
bool SetLocalPlayerProperties(const realtime::Hashtable& properties);
/// Writes properties of any player of the room; false (logged) outside rooms or for an actor not in it.
bool SetPlayerProperties(int32_t actorNumber, const realtime::Hashtable& properties);

}  // namespace game
