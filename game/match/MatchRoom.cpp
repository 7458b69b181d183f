#include "game/match/MatchRoom.h"

#include "engine/core/Debug.h"
#include "game/network/PropertiesKeys.h"
#include "realtime/scene/Network.h"

namespace game {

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
    if (auto f = v->Get<float>()) return static_cast<double>(*f);
    if (auto d = v->Get<double>()) return *d;
    return std::nullopt;
}

int32_t RoomGoal() { return RoomInt(PropertiesKeys::RoomGoal).value_or(0); }

bool SetRoomProperties(const realtime::Hashtable& properties) {
    if (!realtime::Network::inRoom()) {
        engine::Debug::LogWarning("Room properties not written: not in a room.");
        return false;
    }
    return realtime::Network::client().SetRoomProperties(properties).ok();
}

bool SetLocalPlayerProperties(const realtime::Hashtable& properties) {
    if (!realtime::Network::inRoom()) {
        engine::Debug::LogWarning("Player properties not written: not in a room.");
        return false;
    }
    return realtime::Network::client().SetLocalPlayerProperties(properties).ok();
}

} // namespace game
