/*
 * Holds one room's settings, properties and players, keyed by actor number. A player is active
 * with a peer, or inactive with the slot kept; AddPlayer, Deactivate, Reactivate and RemovePlayer
 * move players between these states. They must keep m_inactive equal to the number of inactive
 * entries, and m_emptySince set only while nobody is active. The remaining methods search this
 * state or copy it into the infos sent to clients.
 */
#include "realtime/server/Room.h"

#include <algorithm>

namespace realtime {

// A new room counts as empty from its creation until the first AddPlayer.
Room::Room(std::string name, std::string appVersion, std::string lobbyName, RoomSettings settings, std::string password,
           Hashtable properties, double nowSeconds, uint64_t creationOrder)
        : m_name(std::move(name)), m_appVersion(std::move(appVersion)), m_lobbyName(std::move(lobbyName)),
          m_settings(std::move(settings)), m_password(std::move(password)), m_properties(std::move(properties)),
          m_createdAt(nowSeconds), m_creationOrder(creationOrder), m_emptySince(nowSeconds) {
    // Derived from the password itself, overriding whatever the passed settings said.
    m_settings.hasPassword = !m_password.empty();
}

bool Room::CheckPassword(std::string_view typed) const {
    // Every byte of the longer text is looked at, so the time taken says nothing about the shared prefix.
    const size_t length = std::max(typed.size(), m_password.size());
    // Different lengths must count as a difference on their own: missing bytes compare as 0, so
    // "ab" and "ab" plus a zero byte would otherwise match.
    unsigned difference = typed.size() == m_password.size() ? 0u : 1u;
    for (size_t i = 0; i < length; ++i) {
        const unsigned a = i < typed.size() ? static_cast<unsigned char>(typed[i]) : 0u;
        const unsigned b = i < m_password.size() ? static_cast<unsigned char>(m_password[i]) : 0u;
        difference |= a ^ b;
    }
    return difference == 0;
}

bool Room::TouchesListedKeys(const Hashtable& written) const {
    for (const std::string& key : m_settings.listedPropertyKeys)
        if (written.Contains(HashKey(key))) return true;
    return false;
}

RoomPlayer* Room::FindPlayer(int32_t actor) {
    auto it = m_players.find(actor);
    return it == m_players.end() ? nullptr : &it->second;
}

const RoomPlayer* Room::FindPlayer(int32_t actor) const {
    auto it = m_players.find(actor);
    return it == m_players.end() ? nullptr : &it->second;
}

RoomPlayer* Room::FindActive(int32_t actor) {
    RoomPlayer* player = FindPlayer(actor);
    return player && !player->inactive ? player : nullptr;
}

RoomPlayer* Room::FindByUserId(std::string_view userId) {
    // Inactive players are found too, unlike with FindActive.
    for (auto& [actor, player] : m_players)
        if (player.userId == userId) return &player;
    return nullptr;
}

bool Room::IsNickNameTaken(std::string_view nickName) const {
    // An inactive player's nickname is free for others to take.
    return std::any_of(m_players.begin(), m_players.end(),
                       [&](const auto& entry) { return !entry.second.inactive && entry.second.nickName == nickName; });
}

bool Room::isFull() const {
    // Inactive players still occupy slots: with maxPlayers 4, three active and one inactive make
    // the room full, though ListingInfo reports 3 players. A maxPlayers of 0 means no limit.
    return m_settings.maxPlayers > 0 && m_players.size() >= static_cast<size_t>(m_settings.maxPlayers);
}

std::vector<int32_t> Room::ActiveActors() const {
    std::vector<int32_t> actors;
    for (const auto& [actor, player] : m_players)
        if (!player.inactive) actors.push_back(actor);
    return actors;
}

RoomPlayer& Room::AddPlayer(PeerId peer, std::string nickName, std::string userId, Hashtable properties) {
    // Numbers are not reused: when actor 2 is removed, the next player still gets a new, higher
    // one. Whether the room is full is not tested here, so callers ask isFull first.
    const int32_t actor = m_nextActor++;
    RoomPlayer& player = m_players[actor];
    player.actorNumber = actor;
    player.peer = peer;
    player.nickName = std::move(nickName);
    player.userId = std::move(userId);
    player.properties = std::move(properties);
    m_emptySince.reset();
    return player;
}

void Room::Deactivate(int32_t actor, double nowSeconds) {
    if (RoomPlayer* player = FindPlayer(actor); player && !player->inactive) {
        ++m_inactive;
        player->inactive = true;
        player->inactiveSince = nowSeconds;
        player->peer = InvalidPeerId;
    }
    // Stands outside the block, so it also runs when the actor is unknown or already inactive. A
    // time already set is kept, so the room's empty period is measured from its beginning.
    if (activeCount() == 0 && !m_emptySince) m_emptySince = nowSeconds;
}

void Room::Reactivate(int32_t actor, PeerId peer) {
    if (RoomPlayer* player = FindPlayer(actor); player && player->inactive) {
        --m_inactive;
        player->inactive = false;
        player->peer = peer;
        // One active player is enough to end the empty period.
        m_emptySince.reset();
    }
}

void Room::RemovePlayer(int32_t actor) {
    auto it = m_players.find(actor);
    if (it == m_players.end()) return;
    // The counter must follow the erased entry, or activeCount would be wrong from then on.
    // m_emptySince is not set here, as no time is passed in; Deactivate does that.
    if (it->second.inactive) --m_inactive;
    m_players.erase(it);
}

int32_t Room::LowestActiveActor() const {
    // Returning the first match relies on m_players iterating in ascending actor number. 0 means
    // nobody is active.
    for (const auto& [actor, player] : m_players)
        if (!player.inactive) return actor;
    return 0;
}

RoomInfo Room::ListingInfo() const {
    RoomInfo info;
    info.name = m_name;
    info.playerCount = static_cast<int32_t>(activeCount());
    info.maxPlayers = m_settings.maxPlayers;
    info.isOpen = m_settings.isOpen;
    info.isVisible = m_settings.isVisible;
    info.hasPassword = hasPassword();
    // Listed keys the room has no value for are left out.
    for (const std::string& key : m_settings.listedPropertyKeys)
        if (const Value* value = m_properties.Find(HashKey(key))) info.listedProperties.Set(HashKey(key), *value);
    return info;
}

PlayerInfo Room::InfoOf(const RoomPlayer& player, int32_t viewer) const {
    PlayerInfo info;
    info.actorNumber = player.actorNumber;
    info.nickName = player.nickName;
    // Unless the room publishes user ids, viewers see only their own; in the entries of others the
    // field stays at its default.
    if (m_settings.publishUserId || player.actorNumber == viewer) info.userId = player.userId;
    info.properties = player.properties;
    info.isInactive = player.inactive;
    return info;
}

std::vector<PlayerInfo> Room::PlayerInfos(int32_t viewer) const {
    std::vector<PlayerInfo> infos;
    infos.reserve(m_players.size());
    for (const auto& [actor, player] : m_players) infos.push_back(InfoOf(player, viewer));
    return infos;
}

bool SameListing(const RoomInfo& a, const RoomInfo& b) {
    // Compares each field that ListingInfo fills in. A field added there must be added here too,
    // or a change in it would go unnoticed.
    return a.name == b.name && a.playerCount == b.playerCount && a.maxPlayers == b.maxPlayers && a.isOpen == b.isOpen &&
           a.isVisible == b.isVisible && a.hasPassword == b.hasPassword && a.listedProperties == b.listedProperties;
}

}  // namespace realtime
