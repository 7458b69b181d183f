#pragma once
// What the lobby tells the player when the room service refuses a create or a join.
#include <string>

#include "realtime/protocol/ErrorCode.h"

namespace game {

class LobbyRefusal {
public:
    static constexpr const char* WrongPassword = "Wrong room password";
    static constexpr const char* NoContent = "No map or game mode is available to create a room.";
    static constexpr const char* UnknownMap = "This room plays a map this game does not have.";

    /// The reason shown for a refusal; the service's own text (made inert) for a code without one.
    static std::string Text(realtime::ErrorCode code, const std::string& serviceText);
};

}  // namespace game
