#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "realtime/client/ClientTypes.h"
#include "realtime/protocol/Value.h"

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

    // Look-ups in the current world's room, made at every call (a player who left reads as empty/false).
    /// The player as the room knows it now (inactive ones included); nullopt when absent.
    std::optional<Player> Get() const;
    /// Active in the current room (present in the room's player list).
    bool IsInRoom() const;
    /// The nick name; empty when the player is not in the room.
    std::string NickName() const;
    /// The user id (empty unless the room publishes them or the player is the local one).
    std::string UserId() const;
    /// True for the local client's player.
    bool IsLocal() const;
    /// True when this player is the room's master client.
    bool IsMasterClient() const;
    /// The player's custom properties (a copy); empty when the player is not in the room.
    Hashtable CustomProperties() const;
    /// "#3 'Nick'" for logs.
    std::string ToString() const;

private:
    int32_t m_actorNumber = 0;
};

}  // namespace realtime
