#pragma once
// The shared enumerations of the game. Their numbers are part of every stored and sent format:
// never renumber them; the gaps are part of the numbering too.
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

/// The rule set of a room.
enum class GameMode : int32_t {
    TDM = 0,
    FFA = 1,
    CTF = 2,
    SND = 3,
    CP = 4,
    GR = 5,
    LSM = 6,
    ELIM = 7,
    DM = 8,
};
/// The value name ("TDM"), or "" for a number outside the enumeration.
std::string_view ToString(GameMode value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<GameMode> ParseGameMode(std::string_view text);
/// The value with this number, if any.
std::optional<GameMode> GameModeFromInt(int64_t number);

/// A player's or bot's side; All is the single side of one-team modes.
enum class Team : int32_t {
    None = 0,
    Team1 = 1,
    Team2 = 2,
    All = 3,
};
/// The value name ("None"), or "" for a number outside the enumeration.
std::string_view ToString(Team value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<Team> ParseTeam(std::string_view text);
/// The value with this number, if any.
std::optional<Team> TeamFromInt(int64_t number);

/// State of the current match.
enum class MatchState : int32_t {
    Starting = 0,
    Playing = 1,
    Waiting = 2,
    Finishing = 3,
};
/// The value name ("Starting"), or "" for a number outside the enumeration.
std::string_view ToString(MatchState value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<MatchState> ParseMatchState(std::string_view text);
/// The value with this number, if any.
std::optional<MatchState> MatchStateFromInt(int64_t number);

/// What dealt a damage (there is no 2).
enum class DamageCause : int32_t {
    Player = 0,
    Bot = 1,
    Explosion = 3,
    FallDamage = 4,
    Self = 5,
    Map = 6,
    Fire = 7,
};
/// The value name ("Player"), or "" for a number outside the enumeration.
std::string_view ToString(DamageCause value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<DamageCause> ParseDamageCause(std::string_view text);
/// The value with this number, if any.
std::optional<DamageCause> DamageCauseFromInt(int64_t number);

/// Weapon family.
enum class GunType : int32_t {
    Shotgun = 0,
    Machinegun = 1,
    Sniper = 2,
    Pistol = 3,
    Burst = 4,
    Grenade = 5,
    Knife = 6,
};
/// The value name ("Shotgun"), or "" for a number outside the enumeration.
std::string_view ToString(GunType value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<GunType> ParseGunType(std::string_view text);
/// The value with this number, if any.
std::optional<GunType> GunTypeFromInt(int64_t number);

/// Body state of the first-person controller.
enum class PlayerState : int32_t {
    Idle = 0,
    Walking = 1,
    Running = 2,
    Crouching = 3,
    Jumping = 4,
    Climbing = 5,
};
/// The value name ("Idle"), or "" for a number outside the enumeration.
std::string_view ToString(PlayerState value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<PlayerState> ParsePlayerState(std::string_view text);
/// The value with this number, if any.
std::optional<PlayerState> PlayerStateFromInt(int64_t number);

/// State of the local weapon as other clients see it (FireAiming is 9).
enum class PlayerFPState : int32_t {
    Idle = 0,
    Firing = 1,
    Reloading = 2,
    Aiming = 3,
    Running = 4,
    FireAiming = 9,
};
/// The value name ("Idle"), or "" for a number outside the enumeration.
std::string_view ToString(PlayerFPState value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<PlayerFPState> ParsePlayerFPState(std::string_view text);
/// The value with this number, if any.
std::optional<PlayerFPState> PlayerFPStateFromInt(int64_t number);

/// Loadout class.
enum class PlayerClass : int32_t {
    Assault = 0,
    Recon = 1,
    Support = 2,
    Engineer = 3,
};
/// The value name ("Assault"), or "" for a number outside the enumeration.
std::string_view ToString(PlayerClass value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<PlayerClass> ParsePlayerClass(std::string_view text);
/// The value with this number, if any.
std::optional<PlayerClass> PlayerClassFromInt(int64_t number);

/// A series of rounds or one single match.
enum class RoundStyle : int32_t {
    Rounds = 0,
    OneMacht = 1,
};
/// The value name ("Rounds"), or "" for a number outside the enumeration.
std::string_view ToString(RoundStyle value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<RoundStyle> ParseRoundStyle(std::string_view text);
/// The value with this number, if any.
std::optional<RoundStyle> RoundStyleFromInt(int64_t number);

/// State of the match timer.
enum class RoomTimeState : int32_t {
    None = 0,
    Started = 1,
    Countdown = 2,
    Waiting = 3,
};
/// The value name ("None"), or "" for a number outside the enumeration.
std::string_view ToString(RoomTimeState value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<RoomTimeState> ParseRoomTimeState(std::string_view text);
/// The value with this number, if any.
std::optional<RoomTimeState> RoomTimeStateFromInt(int64_t number);

/// The lobby's windows.
enum class LobbyState : int32_t {
    PlayerName = 0,
    MainMenu = 1,
    Host = 2,
    Join = 3,
    Settings = 4,
    ChangeServer = 5,
    Quit = 6,
};
/// The value name ("PlayerName"), or "" for a number outside the enumeration.
std::string_view ToString(LobbyState value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<LobbyState> ParseLobbyState(std::string_view text);
/// The value with this number, if any.
std::optional<LobbyState> LobbyStateFromInt(int64_t number);

/// How a room is entered from the lobby (there is no 0).
enum class LobbyJoinMethod : int32_t {
    DirectToMap = 1,
    WaitingRoom = 2,
};
/// The value name ("DirectToMap"), or "" for a number outside the enumeration.
std::string_view ToString(LobbyJoinMethod value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<LobbyJoinMethod> ParseLobbyJoinMethod(std::string_view text);
/// The value with this number, if any.
std::optional<LobbyJoinMethod> LobbyJoinMethodFromInt(int64_t number);

/// How reserve ammunition is counted.
enum class AmmunitionType : int32_t {
    Clips = 0,
    Bullets = 1,
};
/// The value name ("Clips"), or "" for a number outside the enumeration.
std::string_view ToString(AmmunitionType value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<AmmunitionType> ParseAmmunitionType(std::string_view text);
/// The value with this number, if any.
std::optional<AmmunitionType> AmmunitionTypeFromInt(int64_t number);

/// Kind of a kill-feed line.
enum class KillFeedMessageType : int32_t {
    WeaponKillEvent = 0,
    TeamHighlightMessage = 1,
    Message = 2,
};
/// The value name ("WeaponKillEvent"), or "" for a number outside the enumeration.
std::string_view ToString(KillFeedMessageType value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<KillFeedMessageType> ParseKillFeedMessageType(std::string_view text);
/// The value with this number, if any.
std::optional<KillFeedMessageType> KillFeedMessageTypeFromInt(int64_t number);

/// Whether a kill-feed line shows the weapon's name or icon.
enum class KillFeedWeaponShowMode : int32_t {
    WeaponName = 0,
    WeaponIcon = 1,
};
/// The value name ("WeaponName"), or "" for a number outside the enumeration.
std::string_view ToString(KillFeedWeaponShowMode value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<KillFeedWeaponShowMode> ParseKillFeedWeaponShowMode(std::string_view text);
/// The value with this number, if any.
std::optional<KillFeedWeaponShowMode> KillFeedWeaponShowModeFromInt(int64_t number);

/// Server region; the value names are the service's region codes.
enum class SeverRegionCode : int32_t {
    eu = 0,
    us = 1,
    asia = 2,
    jp = 3,
    none = 4,
    au = 5,
    usw = 6,
    sa = 7,
    cae = 8,
    kr = 9,
    in = 10,
    ru = 11,
    rue = 12,
};
/// The value name ("eu"), or "" for a number outside the enumeration.
std::string_view ToString(SeverRegionCode value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<SeverRegionCode> ParseSeverRegionCode(std::string_view text);
/// The value with this number, if any.
std::optional<SeverRegionCode> SeverRegionCodeFromInt(int64_t number);

/// Behaviour state of a bot.
enum class AIAgentState : int32_t {
    Idle = 0,
    Patroling = 1,
    Following = 2,
    Covering = 3,
    Looking = 4,
    Searching = 5,
};
/// The value name ("Idle"), or "" for a number outside the enumeration.
std::string_view ToString(AIAgentState value);
/// The value with this name, if any (exact, case-sensitive).
std::optional<AIAgentState> ParseAIAgentState(std::string_view text);
/// The value with this number, if any.
std::optional<AIAgentState> AIAgentStateFromInt(int64_t number);

}  // namespace game
