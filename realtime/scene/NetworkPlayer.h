#pragma once
#include <compare>
#include <cstdint>

namespace realtime {

/// A handle of one client in the current room: its actor number. Everything else about the player (nick
/// name, properties, is-local, is-master) is looked up in the room at each use; a player who left is a
/// normal miss. The default handle is "none".
class NetworkPlayer {
public:
    constexpr NetworkPlayer() = default;
    constexpr explicit NetworkPlayer(int32_t actorNumber) : m_actorNumber(actorNumber) {}

    constexpr int32_t actorNumber() const { return m_actorNumber; }
    constexpr bool isNone() const { return m_actorNumber <= 0; }
    constexpr explicit operator bool() const { return m_actorNumber > 0; }
    constexpr auto operator<=>(const NetworkPlayer&) const = default;

private:
    int32_t m_actorNumber = 0;
};

} // namespace realtime
