#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/MessagesConnection.h"
#include "realtime/protocol/MessagesRoom.h"
#include "realtime/protocol/Value.h"
#include "realtime/server/EventCache.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// One player slot of a room, active or kept for a rejoin.
struct RoomPlayer {
    int32_t actorNumber = 0;
    PeerId peer = InvalidPeerId;  // InvalidPeerId while inactive
    std::string nickName;
    std::string userId;
    Hashtable properties;
    bool inactive = false;
    double inactiveSince = 0.0;  // seconds since server start
};

/// The state of one room: settings, the server-held password, properties, players, master and event cache.
/// Pure state and rules; RoomServer does the talking.
class Room {
public:
    Room(std::string name, std::string appVersion, std::string lobbyName, RoomSettings settings, std::string password,
         Hashtable properties, double nowSeconds, uint64_t creationOrder);

    const std::string& name() const { return m_name; }
    const std::string& appVersion() const { return m_appVersion; }
    const std::string& lobbyName() const { return m_lobbyName; }
    const RoomSettings& settings() const { return m_settings; }
    bool isOpen() const { return m_settings.isOpen; }
    bool isVisible() const { return m_settings.isVisible; }
    void setOpen(bool open) { m_settings.isOpen = open; }
    void setVisible(bool visible) { m_settings.isVisible = visible; }
    bool hasPassword() const { return !m_password.empty(); }
    /// True when `typed` is the room's password (compared in time independent of where they differ).
    bool CheckPassword(std::string_view typed) const;
    uint64_t creationOrder() const { return m_creationOrder; }
    double createdAt() const { return m_createdAt; }

    const Hashtable& properties() const { return m_properties; }
    void setProperties(Hashtable properties) { m_properties = std::move(properties); }
    /// True when any of the keys is one the lobby lists.
    bool TouchesListedKeys(const Hashtable& written) const;

    /// Players by ascending actor number, inactive ones included.
    const std::map<int32_t, RoomPlayer>& players() const { return m_players; }
    RoomPlayer* FindPlayer(int32_t actor);
    const RoomPlayer* FindPlayer(int32_t actor) const;
    RoomPlayer* FindActive(int32_t actor);
    RoomPlayer* FindByUserId(std::string_view userId);
    /// True when an active player has this nick name.
    bool IsNickNameTaken(std::string_view nickName) const;
    size_t activeCount() const { return m_players.size() - m_inactive; }
    size_t inactiveCount() const { return m_inactive; }
    /// Active and inactive slots (inactive players keep theirs until their time to live ends).
    size_t slotCount() const { return m_players.size(); }
    /// maxPlayers slots taken.
    bool isFull() const;
    /// Actor numbers of the active players, ascending.
    std::vector<int32_t> ActiveActors() const;

    /// True once a second actor has entered: the room was never only its creator's.
    bool hadGuests() const { return m_nextActor > 2; }
    /// Adds an active player with the next actor number (from 1, never reused in this room's life).
    RoomPlayer& AddPlayer(PeerId peer, std::string nickName, std::string userId, Hashtable properties = {});
    void Deactivate(int32_t actor, double nowSeconds);
    void Reactivate(int32_t actor, PeerId peer);
    void RemovePlayer(int32_t actor);

    /// The master's actor number; 0 while no player is active. It may name a player who just left until the
    /// server hands the role on.
    int32_t masterActor() const { return m_masterActor; }
    void setMasterActor(int32_t actor) { m_masterActor = actor; }
    /// The lowest active actor number, 0 when none is active.
    int32_t LowestActiveActor() const;

    EventCache& cache() { return m_cache; }
    const EventCache& cache() const { return m_cache; }

    /// Since when the room has had no active player (seconds since server start); nullopt while someone plays.
    std::optional<double> emptySince() const { return m_emptySince; }
    void setEmptySince(std::optional<double> since) { m_emptySince = since; }

    /// The lobby's record of this room: counts, flags and the listed properties only.
    RoomInfo ListingInfo() const;
    /// A player as `viewer` sees it: user ids only when the room publishes them or it is the viewer itself.
    PlayerInfo InfoOf(const RoomPlayer& player, int32_t viewer) const;
    /// Every player (inactive ones too) as `viewer` sees them, ascending actor number.
    std::vector<PlayerInfo> PlayerInfos(int32_t viewer) const;

private:
    std::string m_name;
    std::string m_appVersion;
    std::string m_lobbyName;
    RoomSettings m_settings;
    std::string m_password;  // never listed, echoed or logged
    Hashtable m_properties;
    std::map<int32_t, RoomPlayer> m_players;
    int32_t m_nextActor = 1;
    int32_t m_masterActor = 0;
    size_t m_inactive = 0;  // inactive entries of m_players
    EventCache m_cache;
    double m_createdAt = 0.0;
    uint64_t m_creationOrder = 0;
    std::optional<double> m_emptySince;
};

/// True when two listings carry the same values.
bool SameListing(const RoomInfo& a, const RoomInfo& b);

}  // namespace realtime
