/*
 * Converts between a room's property table and RoomProperties, in both directions.
 * CreateRoomOptions turns the creator's choices into the options and custom properties of a new
 * room. On the way back, ReadList and the RoomView overload of Read both end in Read(RoomListing),
 * so one decoding path serves lobby entries and the current room. That path drives a RoomDecoder,
 * whose failure flag turns the calls after the first problem into no-ops; the half-filled result
 * is then dropped. A key written in one direction must keep the type or enum form that the other
 * direction reads.
 */
#include "game/network/RoomProperties.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/ui/RichText.h"
#include "game/core/GameData.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"

namespace game {

namespace {

using realtime::HashKey;
using realtime::Hashtable;
using realtime::Value;

// Decodes in the documented key order and stops at the first problem, which is logged once.
class RoomDecoder {
public:
    // Keeps a reference to the table, so the table has to outlive the decoder. Only the first 64
    // bytes of the name go into m_where, which bounds the length of the log lines built from it.
    RoomDecoder(const Hashtable& table, const std::string& roomName)
            : m_table(table), m_where(fmt::format("room \"{}\"", roomName.substr(0, 64))) {}

    bool failed() const { return m_failed; }

    // An absent key returns early and leaves `out` as the caller set it, which for a fresh
    // RoomProperties is the empty string. A key that is present but unreadable fails the whole
    // room.
    void Text(std::string_view key, std::string& out) {
        if (m_failed || !m_table.Contains(HashKey(key))) return;
        if (auto v = ReadText(m_table, key, m_where))
            out = std::move(*v);
        else
            Fail();
    }
    // The type of `out` picks the reader at compile time: bool goes through ReadBool, any other
    // type through ReadInt. On failure `out` keeps its earlier value.
    template <class T>
    void Required(std::string_view key, T& out) {
        if (m_failed) return;
        std::optional<T> v;
        if constexpr (std::is_same_v<T, bool>)
            v = ReadBool(m_table, key, m_where);
        else
            v = ReadInt(m_table, key, m_where);
        if (v) {
            out = *v;
            return;
        }
        // This warning covers only the absent key. A key that is present with an unusable value
        // skips it and still fails the room.
        if (!m_table.Contains(HashKey(key)))
            WarnOnce(fmt::format("{}: \"{}\" is missing; the room is left out", m_where, key));
        Fail();
    }
    void Mode(GameMode& out) {
        if (m_failed) return;
        if (auto v = ReadEnumName<GameMode>(m_table, PropertiesKeys::GameModeKey, m_where)) {
            out = *v;
            return;
        }
        if (!m_table.Contains(HashKey(PropertiesKeys::GameModeKey)))
            WarnOnce(fmt::format("{}: \"{}\" is missing; the room is left out", m_where, PropertiesKeys::GameModeKey));
        Fail();
    }

private:
    void Fail() { m_failed = true; }

    const Hashtable& m_table;
    std::string m_where;
    bool m_failed = false;
};

}  // namespace

// Escapes a copy for display; room.name itself stays as received.
std::string RoomProperties::displayRoomName() const { return engine::RichText::Escape(room.name); }

std::string RoomProperties::displayMapName() const { return engine::RichText::Escape(mapName); }

realtime::RoomOptions RoomProperties::CreateRoomOptions(RoundStyle roundStyle) const {
    bool autoTeams = autoTeamSelection;
    if (const hv_GameData* data = GetGameData())
        for (const GameModesEnabled& row : data->gameModes)
            if (row.gameMode == gameMode) {
                // The row can switch the option on but not off: false with a row that asks for it
                // gives true, while a chosen true stays true. The first row of the mode decides.
                autoTeams = autoTeams || row.AutoTeamSelection;
                break;
            }
    // The published flag can differ from the member: with withBots true in another mode, false is
    // written and withBots keeps its value.
    const bool bots = withBots && (gameMode == GameMode::TDM || gameMode == GameMode::FFA);

    realtime::RoomOptions options;
    options.maxPlayers = maxPlayers;
    options.isOpen = true;
    options.isVisible = true;
    options.cleanupCacheOnLeave = true;
    options.publishUserId = true;
    // The password travels only in this field. No property set below carries it, so it does not
    // end up in the table other clients read.
    options.password = password;
    Hashtable& p = options.customProperties;
    p.Set(HashKey(PropertiesKeys::TimeRoomKey), Value(time));
    // Written by name because RoomDecoder::Mode reads it with ReadEnumName; the round style below
    // goes out as a number and is not read back by Read.
    p.Set(HashKey(PropertiesKeys::GameModeKey), EnumNameValue(gameMode));
    p.Set(HashKey(PropertiesKeys::SceneNameKey), Value(sceneName));
    p.Set(HashKey(PropertiesKeys::RoomRoundKey), EnumNumberValue(roundStyle));
    p.Set(HashKey(PropertiesKeys::TeamSelectionKey), Value(autoTeams));
    p.Set(HashKey(PropertiesKeys::CustomSceneName), Value(mapName));
    p.Set(HashKey(PropertiesKeys::RoomGoal), Value(goal));
    p.Set(HashKey(PropertiesKeys::RoomFriendlyFire), Value(friendlyFire));
    p.Set(HashKey(PropertiesKeys::MaxPing), Value(maxPing));
    p.Set(HashKey(PropertiesKeys::WithBotsKey), Value(bots));
    // Read refuses a listing that lacks a required key, so the keys it requires have to be among
    // these for the room to show up in a decoded lobby list.
    for (std::string_view key : PropertiesKeys::LobbyListedKeys) options.listedPropertyKeys.emplace_back(key);
    return options;
}

std::optional<RoomProperties> RoomProperties::Read(const realtime::RoomListing& room) {
    RoomProperties out;
    RoomDecoder d(room.listedProperties, room.name);
    d.Text(PropertiesKeys::CustomSceneName, out.mapName);
    d.Text(PropertiesKeys::SceneNameKey, out.sceneName);
    d.Text(PropertiesKeys::RoomPassword, out.password);
    d.Mode(out.gameMode);
    d.Required(PropertiesKeys::TimeRoomKey, out.time);
    d.Required(PropertiesKeys::RoomGoal, out.goal);
    d.Required(PropertiesKeys::MaxPing, out.maxPing);
    // Taken from the listing itself, not from the property table, so it cannot fail to decode.
    out.maxPlayers = room.maxPlayers;
    d.Required(PropertiesKeys::RoomFriendlyFire, out.friendlyFire);
    d.Required(PropertiesKeys::WithBotsKey, out.withBots);
    d.Required(PropertiesKeys::TeamSelectionKey, out.autoTeamSelection);
    if (d.failed()) return std::nullopt;
    // The listing is copied only once decoding has succeeded, so the result stays usable after the
    // caller's list is gone.
    out.room = room;
    return out;
}

// Repacks the view as a listing so that the current room passes the same checks as a lobby entry.
std::optional<RoomProperties> RoomProperties::Read(const realtime::RoomView& room) {
    if (!room.isValid()) return std::nullopt;
    realtime::RoomListing listing;
    listing.name = room.name();
    listing.playerCount = room.playerCount();
    listing.maxPlayers = room.maxPlayers();
    listing.isOpen = room.isOpen();
    listing.isVisible = room.isVisible();
    listing.hasPassword = room.hasPassword();
    listing.listedProperties = room.customProperties();
    return Read(listing);
}

std::vector<RoomProperties> RoomProperties::ReadList(const std::vector<realtime::RoomListing>& rooms) {
    std::vector<RoomProperties> out;
    out.reserve(rooms.size());
    for (const realtime::RoomListing& room : rooms) {
        // Skipped before decoding, so a removed entry with incomplete properties causes no
        // warning.
        if (room.removedFromList) continue;
        if (std::optional<RoomProperties> decoded = Read(room)) out.push_back(std::move(*decoded));
    }
    return out;
}

}  // namespace game
