#pragma once
// The accessors through which the game reads and changes the room's and the players' shared properties.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "game/core/Enums.h"
#include "game/core/GameData.h"
#include "game/network/RoomProperties.h"
#include "realtime/client/ClientTypes.h"
#include "realtime/client/RoomView.h"
#include "realtime/scene/NetworkPlayer.h"

namespace game {

/// Static accessors of room and player properties, team and mode look-ups and a few stored values. A player
/// is given either as a handle (looked up in the current world's room at the call) or as the record a room
/// callback handed over. Values written by other clients are checked: a wrong type reads as the default, with
/// a warning.
class hv_Extensions {
public:
    // ---- Player properties ----
    /// "Team2" -> Team2, "Team1" -> Team1, "All" -> All; anything else or a missing key -> None.
    static Team GetPlayerTeam(realtime::NetworkPlayer player);
    static Team GetPlayerTeam(const realtime::Player& player);
    /// Writes "Team" = the team's value name into that player's table. False (logged) for none or outside rooms.
    static bool SetPlayerTeam(realtime::NetworkPlayer player, Team team);

    /// The int under "Kills" / "Deaths" / "Score"; 0 for none, a missing key or a value of another type.
    static int32_t GetKills(realtime::NetworkPlayer player);
    static int32_t GetKills(const realtime::Player& player);
    static int32_t GetDeaths(realtime::NetworkPlayer player);
    static int32_t GetDeaths(const realtime::Player& player);
    static int32_t GetPlayerScore(realtime::NetworkPlayer player);
    static int32_t GetPlayerScore(const realtime::Player& player);
    /// Read-add-write of the one key on that player's table (the local copy updates at once, so several posts
    /// in one frame add up). False (logged) for none or outside rooms.
    static bool PostKill(realtime::NetworkPlayer player, int32_t kills);
    static bool PostDeaths(realtime::NetworkPlayer player, int32_t deaths);
    static bool PostScore(realtime::NetworkPlayer player, int32_t ScoreToAdd);

    /// "<b>{tag}</b> {nick}" when the player has a non-empty "UserRole" (stamped by the room server at a staff
    /// login; hv_GameData::RoleTag makes the tag), else the nick name; ready for a rich-text widget: the nick
    /// name and the role text are escaped.
    static std::string NickNameAndRole(realtime::NetworkPlayer player);
    static std::string NickNameAndRole(const realtime::Player& player);
    /// The nick name escaped for a rich-text widget.
    static std::string DisplayNickName(const realtime::Player& player);

    /// The players among `players` (in their order) whose GetPlayerTeam equals `team`.
    static std::vector<realtime::NetworkPlayer> GetPlayersInTeam(const std::vector<realtime::NetworkPlayer>& players,
                                                                 Team team);
    /// The same over the current room's players (ascending actor number).
    static std::vector<realtime::NetworkPlayer> GetPlayersInTeam(Team team);
    /// GetPlayerTeam(player) equals the local player's (true for two All or two None players).
    static bool isTeamMate(realtime::NetworkPlayer player);

    // ---- Room properties ----
    /// Team1 -> "rTs1", Team2 -> "rTs2"; 0 for any other team, a missing key or a value of another type.
    static int32_t GetRoomScore(const realtime::RoomView& room, Team team);
    /// Nothing for None; otherwise adds to "rTs1" for Team1 and to "rTs2" for every other team, as a
    /// compare-and-set retried on conflict, so concurrent increments from several clients all count. The sum
    /// reads back once the room service has applied it. False (logged) when nothing was sent.
    static bool SetTeamScore(const realtime::RoomView& room, Team team, int32_t scoreToAdd);
    /// "rGm" of a room parsed as a GameMode name; nullopt (logged) when it names none or is of another type.
    static std::optional<GameMode> GetGameMode(const realtime::RoomListing& room);
    static std::optional<GameMode> GetGameMode(const realtime::RoomView& room);
    /// RoomProperties::Read(room).
    static std::optional<RoomProperties> GetRoomInfo(const realtime::RoomListing& room);
    static std::optional<RoomProperties> GetRoomInfo(const realtime::RoomView& room);

    // ---- Teams and modes from the settings asset ----
    /// Team1Name or Team2Name of the settings asset; "Solo" for any other team.
    static std::string GetTeamName(Team team);
    /// Team1Color, Team2Color, or white for any other team; an `alpha` above 0 replaces the colour's alpha.
    static engine::Color GetTeamColor(Team team, float alpha = 0.0f);
    /// The first mode row whose gameMode equals `mode`; null when there is none (or no settings asset).
    static const GameModesEnabled* GetModeInfo(GameMode mode);
    static const GameModesEnabled* GetGameModeInfo(GameMode mode);
    /// That row's ModeName; "Not define: " + the mode's value name without a row.
    static std::string GetName(GameMode mode);
    /// Team1 -> Team2, Team2 -> Team1, anything else -> All.
    static Team OppsositeTeam(Team team);

    // ---- Stored on the device ----
    /// Stores the class's number under "{product}.playerclass".
    static void SavePlayerClass(PlayerClass playerClass);
    /// The stored class; `defaultClass` when nothing is stored; a stored number outside 1..3 reads as Assault.
    static PlayerClass GetSavePlayerClass(PlayerClass defaultClass = PlayerClass::Assault);
};

}  // namespace game
