/*
 * Gives typed access to what players and rooms keep in their custom properties, such as teams,
 * counters, scores and the game mode. Reads fall back to a neutral result (0, None or an empty
 * optional) when the player, room or key is missing. Player writes share one checked path, while
 * team scores go through the world's TeamScoreCounter. The rest looks up names, colours and mode
 * rows in the game data, and keeps the chosen class in the stored preferences.
 */
#include "game/network/Extensions.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/RichText.h"
#include "game/network/NetworkAccess.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "game/network/TeamScoreCounter.h"
#include "realtime/protocol/RoomRules.h"

namespace game {

// If the two keys drifted apart, NickNameAndRole would look under a key the server does not stamp
// and staff tags would silently disappear, so a mismatch stops the build.
static_assert(PropertiesKeys::UserRole == realtime::StaffRoleKey, "the game reads the key the server stamps");

namespace {

using realtime::NetworkPlayer;
using realtime::Player;

std::string Where(const Player& player) { return fmt::format("player #{}", player.actorNumber); }

// Empty when the handle leads to no player record; the NetworkPlayer overloads turn that into 0,
// None or an empty string.
std::optional<Player> Record(NetworkPlayer player) { return player.Get(); }

int32_t ReadCounter(const Player& player, std::string_view key) {
    return ReadIntOr(player.customProperties, key, 0, Where(player));
}

int32_t ReadCounter(NetworkPlayer player, std::string_view key) {
    const std::optional<Player> record = Record(player);
    return record ? ReadCounter(*record, key) : 0;
}

// Common path for player property writes. True means that SetPlayerProperties accepted the
// request; each failure is logged under the caller's name, passed in "what", and returns false.
bool WritePlayer(NetworkPlayer player, std::string_view key, realtime::Value value, std::string_view what) {
    realtime::RoomClient* client = FindRoomClient();
    // The client pointer is tested before inRoom is called on it, so a missing client ends in the
    // warning and not in a null dereference.
    if (player.isNone() || !client || !client->inRoom()) {
        engine::Debug::LogWarningFormat("{}: no player in a room to write \"{}\" for", what, key);
        return false;
    }
    realtime::Hashtable write;
    write.Set(realtime::HashKey(key), std::move(value));
    const realtime::Result<uint32_t> sent = client->SetPlayerProperties(player.actorNumber(), write);
    if (!sent) {
        engine::Debug::LogWarningFormat("{}: writing \"{}\" for {} was refused: {}", what, key, player.ToString(),
                                        sent.error().message);
        return false;
    }
    return true;
}

// Reads the current counter, adds the amount and writes the new total, not the difference. A
// negative amount lowers the counter.
bool PostCounter(NetworkPlayer player, std::string_view key, int32_t amount, std::string_view what) {
    // The sum is taken in 64 bits so that it cannot overflow before the clamp: 2147483647 plus 1
    // becomes 2147483648 here and is stored as 2147483647.
    const int64_t sum = static_cast<int64_t>(ReadCounter(player, key)) + amount;
    const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    return WritePlayer(player, key, realtime::Value(clamped), what);
}

}  // namespace

// ---------------------------------------------------------------------------------------------- players

Team hv_Extensions::GetPlayerTeam(const Player& player) {
    // The team is stored as its name, the form SetPlayerTeam writes. The comparison is exact and
    // case-sensitive; a missing key, the text "None" and unknown text all end as Team::None.
    const std::optional<std::string> text = ReadText(player.customProperties, PropertiesKeys::TeamKey, Where(player));
    if (!text) return Team::None;
    if (*text == "Team2") return Team::Team2;
    if (*text == "Team1") return Team::Team1;
    if (*text == "All") return Team::All;
    return Team::None;
}

Team hv_Extensions::GetPlayerTeam(NetworkPlayer player) {
    const std::optional<Player> record = Record(player);
    return record ? GetPlayerTeam(*record) : Team::None;
}

bool hv_Extensions::SetPlayerTeam(NetworkPlayer player, Team team) {
    return WritePlayer(player, PropertiesKeys::TeamKey, EnumNameValue(team), "SetPlayerTeam");
}

int32_t hv_Extensions::GetKills(const Player& player) { return ReadCounter(player, PropertiesKeys::KillsKey); }
int32_t hv_Extensions::GetKills(NetworkPlayer player) { return ReadCounter(player, PropertiesKeys::KillsKey); }
int32_t hv_Extensions::GetDeaths(const Player& player) { return ReadCounter(player, PropertiesKeys::DeathsKey); }
int32_t hv_Extensions::GetDeaths(NetworkPlayer player) { return ReadCounter(player, PropertiesKeys::DeathsKey); }
int32_t hv_Extensions::GetPlayerScore(const Player& player) { return ReadCounter(player, PropertiesKeys::ScoreKey); }
int32_t hv_Extensions::GetPlayerScore(NetworkPlayer player) { return ReadCounter(player, PropertiesKeys::ScoreKey); }

// The argument is the amount to add, not the new total; the same holds for PostDeaths and
// PostScore.
bool hv_Extensions::PostKill(NetworkPlayer player, int32_t kills) {
    return PostCounter(player, PropertiesKeys::KillsKey, kills, "PostKill");
}
bool hv_Extensions::PostDeaths(NetworkPlayer player, int32_t deaths) {
    return PostCounter(player, PropertiesKeys::DeathsKey, deaths, "PostDeaths");
}
bool hv_Extensions::PostScore(NetworkPlayer player, int32_t ScoreToAdd) {
    return PostCounter(player, PropertiesKeys::ScoreKey, ScoreToAdd, "PostScore");
}

// A nickname is free text shown in rich text labels, so its markup is escaped and appears as
// typed. NickNameAndRole depends on this, because it places the name beside real tags.
std::string hv_Extensions::DisplayNickName(const Player& player) { return engine::RichText::Escape(player.nickName); }

std::string hv_Extensions::NickNameAndRole(const Player& player) {
    const std::string nick = DisplayNickName(player);
    const std::optional<std::string> role = ReadText(player.customProperties, PropertiesKeys::UserRole, Where(player));
    // Only the room server writes "UserRole", with the role of a staff login it accepted; players have none.
    if (!role || role->empty()) return nick;
    const hv_GameData* data = GetGameData();
    // Without game data the raw role is shown, escaped like the nickname because it lands inside
    // the bold tag.
    const std::string shownRole = data ? data->RoleTag(*role) : engine::RichText::Escape(*role);
    // The numbered arguments put the role first: the nickname Ann with the tag Mod gives Mod in
    // bold, then Ann.
    return fmt::format("<b>{1}</b> {0}", nick, shownRole);
}

std::string hv_Extensions::NickNameAndRole(NetworkPlayer player) {
    const std::optional<Player> record = Record(player);
    return record ? NickNameAndRole(*record) : std::string();
}

// Keeps the order of the input. A handle without a player record reads as Team::None, so it is
// returned only when None is the team asked for.
std::vector<NetworkPlayer> hv_Extensions::GetPlayersInTeam(const std::vector<NetworkPlayer>& players, Team team) {
    std::vector<NetworkPlayer> out;
    for (NetworkPlayer player : players)
        if (GetPlayerTeam(player) == team) out.push_back(player);
    return out;
}

std::vector<NetworkPlayer> hv_Extensions::GetPlayersInTeam(Team team) {
    std::vector<NetworkPlayer> out;
    const realtime::RoomClient* client = FindRoomClient();
    // Outside a room the list is empty, so a caller that takes its size, as the automatic side
    // choice does, gets 0.
    if (!client || !client->inRoom()) return out;
    for (const Player& player : client->currentRoom().players())
        if (GetPlayerTeam(player) == team) out.emplace_back(player.actorNumber);
    return out;
}

bool hv_Extensions::isTeamMate(NetworkPlayer player) {
    const realtime::RoomClient* client = FindRoomClient();
    const Team local = client ? GetPlayerTeam(client->localPlayer()) : Team::None;
    // Equality is the whole test: two players who both read as None, or both as All, count as team
    // mates, and the local player is his own.
    return GetPlayerTeam(player) == local;
}

// ---------------------------------------------------------------------------------------------- room

int32_t hv_Extensions::GetRoomScore(const realtime::RoomView& room, Team team) {
    // An invalid view reads as 0, like a team other than Team1 and Team2, so comparing both sides
    // without a room gives a tie.
    if (!room.isValid()) return 0;
    std::string_view key;
    if (team == Team::Team1)
        key = PropertiesKeys::Team1Score;
    else if (team == Team::Team2)
        key = PropertiesKeys::Team2Score;
    else
        return 0;
    return ReadIntOr(room.customProperties(), key, 0, "room");
}

bool hv_Extensions::SetTeamScore(const realtime::RoomView& room, Team team, int32_t scoreToAdd) {
    if (team == Team::None) return false;
    if (!room.isValid()) {
        engine::Debug::LogWarning("SetTeamScore: not in a room");
        return false;
    }
    // The key read is the key written: every team but Team1 scores on "rTs2".
    const std::string_view key = team == Team::Team1 ? PropertiesKeys::Team1Score : PropertiesKeys::Team2Score;
    // The amount is handed over as an increment and the adding is left to the counter system,
    // unlike PostCounter, which computes the total itself.
    return engine::World::current().System<TeamScoreCounter>().Add(key, scoreToAdd);
}

std::optional<GameMode> hv_Extensions::GetGameMode(const realtime::RoomListing& room) {
    // The room name serves only as a label for the reader here and is cut to 64 bytes, so a very
    // long name cannot swell it.
    return ReadEnumName<GameMode>(room.listedProperties, PropertiesKeys::GameModeKey,
                                  fmt::format("room \"{}\"", room.name.substr(0, 64)));
}

std::optional<GameMode> hv_Extensions::GetGameMode(const realtime::RoomView& room) {
    if (!room.isValid()) return std::nullopt;
    return ReadEnumName<GameMode>(room.customProperties(), PropertiesKeys::GameModeKey, "room");
}

std::optional<RoomProperties> hv_Extensions::GetRoomInfo(const realtime::RoomListing& room) {
    return RoomProperties::Read(room);
}

std::optional<RoomProperties> hv_Extensions::GetRoomInfo(const realtime::RoomView& room) {
    return RoomProperties::Read(room);
}

// ---------------------------------------------------------------------------------------------- asset look-ups

std::string hv_Extensions::GetTeamName(Team team) {
    const hv_GameData* data = GetGameData();
    if (data && team == Team::Team1) return data->Team1Name;
    if (data && team == Team::Team2) return data->Team2Name;
    // Reached for every team other than Team1 and Team2, and for those two as well while there is
    // no game data.
    return "Solo";
}

engine::Color hv_Extensions::GetTeamColor(Team team, float alpha) {
    const hv_GameData* data = GetGameData();
    engine::Color color = engine::Color::white();
    if (data && team == Team::Team1)
        color = data->Team1Color;
    else if (data && team == Team::Team2)
        color = data->Team2Color;
    // Zero or less means "keep the colour's own alpha", so full transparency cannot be requested
    // this way: 0.5 replaces the alpha, 0 leaves it alone.
    if (alpha > 0.0f) color.a = alpha;
    return color;
}

const GameModesEnabled* hv_Extensions::GetModeInfo(GameMode mode) {
    const hv_GameData* data = GetGameData();
    if (!data) return nullptr;
    // The first matching row wins if a mode is listed twice. The returned pointer refers into the
    // game data's own list, so it must not be used after that list changes or goes away.
    for (const GameModesEnabled& row : data->gameModes)
        if (row.gameMode == mode) return &row;
    return nullptr;
}

const GameModesEnabled* hv_Extensions::GetGameModeInfo(GameMode mode) { return GetModeInfo(mode); }

std::string hv_Extensions::GetName(GameMode mode) {
    if (const GameModesEnabled* row = GetModeInfo(mode)) return row->ModeName;
    return "Not define: " + std::string(ToString(mode));
}

// None and All both give All, so applying this twice restores only Team1 and Team2.
Team hv_Extensions::OppsositeTeam(Team team) {
    if (team == Team::Team1) return Team::Team2;
    if (team == Team::Team2) return Team::Team1;
    return Team::All;
}

// ---------------------------------------------------------------------------------------------- stored

void hv_Extensions::SavePlayerClass(PlayerClass playerClass) {
    engine::PlayerPrefs::SetInt(PropertiesKeys::PlayerClassKey(), static_cast<int>(playerClass));
}

PlayerClass hv_Extensions::GetSavePlayerClass(PlayerClass defaultClass) {
    const int stored = engine::PlayerPrefs::GetInt(PropertiesKeys::PlayerClassKey(), static_cast<int>(defaultClass));
    // The default passes through this check too, since GetInt returns it when nothing is stored. A
    // value of 2 goes on to the conversion, while 0 or 4 gives Assault, whatever default was asked
    // for.
    if (stored < 1 || stored > 3) return PlayerClass::Assault;
    return PlayerClassFromInt(stored).value_or(PlayerClass::Assault);
}

}  // namespace game
