/*
 * Reads typed values from the current room's custom properties and writes room and player
 * properties through the network client. The reads give nullopt outside a room or on a wrong type,
 * so callers need no room check of their own. RoomGoal builds on RoomInt and replaces an unusable
 * goal with the mode's default, which makes its result usable without a further check.
 */
#include "game/match/MatchRoom.h"

#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "game/core/GameData.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

/// The room whose unusable goal has been reported (once per room, not at every goal check).
struct GoalWarningState {
    // Only the last reported room is kept, so going back to an earlier room after a warning in
    // another one warns again.
    std::string room;
};

// Falls back twice: a mode without a row, or with an empty option list, takes the options of a
// default-constructed GameModesEnabled. That built-in list must not be empty, since front() is
// called on it unchecked.
int32_t DefaultGoal(GameMode mode) {
    const GameModesEnabled* row = hv_Extensions::GetModeInfo(mode);
    const GameModesEnabled defaults;
    const bool usable = row && !row->GameGoalsOptions.empty();
    const std::vector<int>& options = usable ? row->GameGoalsOptions : defaults.GameGoalsOptions;
    return static_cast<int32_t>(options.front());
}

}  // namespace

std::optional<int32_t> RoomInt(std::string_view key) {
    if (!realtime::Network::inRoom()) return std::nullopt;
    const realtime::Value* v = realtime::Network::room().customProperties().Find(key);
    if (!v) return std::nullopt;
    const auto i = v->AsInt();
    if (!i) return std::nullopt;
    return static_cast<int32_t>(*i);
}

std::optional<double> RoomFloat(std::string_view key) {
    if (!realtime::Network::inRoom()) return std::nullopt;
    const realtime::Value* v = realtime::Network::room().customProperties().Find(key);
    if (!v) return std::nullopt;
    // Both widths are tried because Get matches one exact type; an integer property gives nullopt
    // here, even if its value would fit.
    if (auto f = v->Get<float>()) return static_cast<double>(*f);
    if (auto d = v->Get<double>()) return *d;
    return std::nullopt;
}

int32_t RoomGoal(GameMode mode) {
    const std::optional<int32_t> goal = RoomInt(PropertiesKeys::RoomGoal);
    if (goal && *goal > 0) return *goal;
    const int32_t fallback = DefaultGoal(mode);
    const std::string room = realtime::Network::inRoom() ? realtime::Network::room().name() : std::string();
    GoalWarningState& warned = engine::WorldStatic<GoalWarningState>();
    if (warned.room != room) {
        warned.room = room;
        // A stored 0 or -5 is reported as not positive, while an absent or non-integer value left
        // goal empty.
        const char* problem = goal ? "not a positive number" : "missing or not an integer";
        engine::Debug::LogWarningFormat("The room's goal \"{}\" is {}: the {} default {} is used.",
                                        PropertiesKeys::RoomGoal, problem, ToString(mode), fallback);
    }
    return fallback;
}

bool SetRoomProperties(const realtime::Hashtable& properties) {
    if (!realtime::Network::inRoom()) {
        engine::Debug::LogWarning("Room properties not written: not in a room.");
        return false;
    }
    // Inside a room, false comes from the client's own result, and nothing is logged here for it.
    return realtime::Network::client().SetRoomProperties(properties).ok();
}

bool SetPlayerProperties(int32_t actorNumber, const realtime::Hashtable& properties) {
    if (!realtime::Network::inRoom()) {
        engine::Debug::LogWarning("Player properties not written: not in a room.");
        return false;
    }
    return realtime::Network::client().SetPlayerProperties(actorNumber, properties).ok();
}

bool SetLocalPlayerProperties(const realtime::Hashtable& properties) {
    if (!realtime::Network::inRoom()) {
        engine::Debug::LogWarning("Player properties not written: not in a room.");
        return false;
    }
    return realtime::Network::client().SetLocalPlayerProperties(properties).ok();
}

}  // namespace game
