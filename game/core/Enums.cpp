/*
 * Converts the game's enumerations to and from text and numbers. Each enumeration has one constant
 * table of value and name pairs, and its three public functions only pass their argument to that
 * table, so writing and reading can't disagree about a name. Unknown text or numbers come back as
 * an empty optional, which callers must check before using the value. A new enumerator needs a row
 * here besides its line in the header, and changing a string changes what stored or sent text is
 * understood.
 */
#include "game/core/Enums.h"

#include "base/EnumTable.h"

namespace game {

namespace {

// The tables are built at compile time, so they are ready even for code that runs during static
// initialisation. Each row names its enumerator explicitly, so the pairing doesn't depend on the
// order of the rows.
constexpr auto GameModeNames = base::MakeEnumTable<GameMode>({
        {GameMode::TDM, "TDM"},
        {GameMode::FFA, "FFA"},
        {GameMode::CTF, "CTF"},
        {GameMode::SND, "SND"},
        {GameMode::CP, "CP"},
        {GameMode::GR, "GR"},
        {GameMode::LSM, "LSM"},
        {GameMode::ELIM, "ELIM"},
        {GameMode::DM, "DM"},
});
// The table's own consistency check runs during compilation, here and after each table below, so a
// table that fails it stops the build instead of misreading data at run time.
static_assert(GameModeNames.IsUnambiguous());

// None and All are ordinary values with rows of their own. Parsing "None" gives Team::None, which
// is not the same as the empty result for unknown text.
constexpr auto TeamNames = base::MakeEnumTable<Team>({
        {Team::None, "None"},
        {Team::Team1, "Team1"},
        {Team::Team2, "Team2"},
        {Team::All, "All"},
});
static_assert(TeamNames.IsUnambiguous());

// Waiting is 2 here but 3 in RoomTimeState, so a bare number has to be read with the function of
// its own enumeration.
constexpr auto MatchStateNames = base::MakeEnumTable<MatchState>({
        {MatchState::Starting, "Starting"},
        {MatchState::Playing, "Playing"},
        {MatchState::Waiting, "Waiting"},
        {MatchState::Finishing, "Finishing"},
});
static_assert(MatchStateNames.IsUnambiguous());

// The numbers jump from 1 (Bot) to 3 (Explosion). A row's position is therefore not its number:
// Explosion is the third row, at index 2, yet its value is 3.
constexpr auto DamageCauseNames = base::MakeEnumTable<DamageCause>({
        {DamageCause::Player, "Player"},
        {DamageCause::Bot, "Bot"},
        {DamageCause::Explosion, "Explosion"},
        {DamageCause::FallDamage, "FallDamage"},
        {DamageCause::Self, "Self"},
        {DamageCause::Map, "Map"},
        {DamageCause::Fire, "Fire"},
});
static_assert(DamageCauseNames.IsUnambiguous());

// Shotgun is 0, so a zeroed number reads as a valid weapon family and not as "no weapon".
constexpr auto GunTypeNames = base::MakeEnumTable<GunType>({
        {GunType::Shotgun, "Shotgun"},
        {GunType::Machinegun, "Machinegun"},
        {GunType::Sniper, "Sniper"},
        {GunType::Pistol, "Pistol"},
        {GunType::Burst, "Burst"},
        {GunType::Grenade, "Grenade"},
        {GunType::Knife, "Knife"},
});
static_assert(GunTypeNames.IsUnambiguous());

// Running is 2 here and 4 in PlayerFPState, although both share the text "Running"; the two can't
// be exchanged by number.
constexpr auto PlayerStateNames = base::MakeEnumTable<PlayerState>({
        {PlayerState::Idle, "Idle"},
        {PlayerState::Walking, "Walking"},
        {PlayerState::Running, "Running"},
        {PlayerState::Crouching, "Crouching"},
        {PlayerState::Jumping, "Jumping"},
        {PlayerState::Climbing, "Climbing"},
});
static_assert(PlayerStateNames.IsUnambiguous());

// Nothing lies between Running (4) and FireAiming (9), so 5 to 8 must stay without a value, and a
// range check from 0 to 9 would not be enough to validate a number.
constexpr auto PlayerFPStateNames = base::MakeEnumTable<PlayerFPState>({
        {PlayerFPState::Idle, "Idle"},
        {PlayerFPState::Firing, "Firing"},
        {PlayerFPState::Reloading, "Reloading"},
        {PlayerFPState::Aiming, "Aiming"},
        {PlayerFPState::Running, "Running"},
        {PlayerFPState::FireAiming, "FireAiming"},
});
static_assert(PlayerFPStateNames.IsUnambiguous());

// There is no "none" class: an unknown name gives an empty optional, and any fallback class is the
// caller's choice.
constexpr auto PlayerClassNames = base::MakeEnumTable<PlayerClass>({
        {PlayerClass::Assault, "Assault"},
        {PlayerClass::Recon, "Recon"},
        {PlayerClass::Support, "Support"},
        {PlayerClass::Engineer, "Engineer"},
});
static_assert(PlayerClassNames.IsUnambiguous());

// The text is spelled exactly like the enumerator. Parsing "OneMacht" works, while "OneMatch"
// gives an empty result.
constexpr auto RoundStyleNames = base::MakeEnumTable<RoundStyle>({
        {RoundStyle::Rounds, "Rounds"},
        {RoundStyle::OneMacht, "OneMacht"},
});
static_assert(RoundStyleNames.IsUnambiguous());

// None is a real state with the number 0, so an empty result and RoomTimeState::None must be
// handled apart.
constexpr auto RoomTimeStateNames = base::MakeEnumTable<RoomTimeState>({
        {RoomTimeState::None, "None"},
        {RoomTimeState::Started, "Started"},
        {RoomTimeState::Countdown, "Countdown"},
        {RoomTimeState::Waiting, "Waiting"},
});
static_assert(RoomTimeStateNames.IsUnambiguous());

// The names match the enumerators letter for letter, without spaces; "Main Menu" would not parse
// as MainMenu.
constexpr auto LobbyStateNames = base::MakeEnumTable<LobbyState>({
        {LobbyState::PlayerName, "PlayerName"},
        {LobbyState::MainMenu, "MainMenu"},
        {LobbyState::Host, "Host"},
        {LobbyState::Join, "Join"},
        {LobbyState::Settings, "Settings"},
        {LobbyState::ChangeServer, "ChangeServer"},
        {LobbyState::Quit, "Quit"},
});
static_assert(LobbyStateNames.IsUnambiguous());

// Numbering starts at 1, so a value-initialised LobbyJoinMethod has no row here and its name is
// the empty string.
constexpr auto LobbyJoinMethodNames = base::MakeEnumTable<LobbyJoinMethod>({
        {LobbyJoinMethod::DirectToMap, "DirectToMap"},
        {LobbyJoinMethod::WaitingRoom, "WaitingRoom"},
});
static_assert(LobbyJoinMethodNames.IsUnambiguous());

// Clips is 0 and Bullets is 1, so a number mixed up between the two changes the unit of a reserve
// without any parse error.
constexpr auto AmmunitionTypeNames = base::MakeEnumTable<AmmunitionType>({
        {AmmunitionType::Clips, "Clips"},
        {AmmunitionType::Bullets, "Bullets"},
});
static_assert(AmmunitionTypeNames.IsUnambiguous());

// "Message" is also the ending of "TeamHighlightMessage"; names are compared whole, so the two
// rows don't clash.
constexpr auto KillFeedMessageTypeNames = base::MakeEnumTable<KillFeedMessageType>({
        {KillFeedMessageType::WeaponKillEvent, "WeaponKillEvent"},
        {KillFeedMessageType::TeamHighlightMessage, "TeamHighlightMessage"},
        {KillFeedMessageType::Message, "Message"},
});
static_assert(KillFeedMessageTypeNames.IsUnambiguous());

constexpr auto KillFeedWeaponShowModeNames = base::MakeEnumTable<KillFeedWeaponShowMode>({
        {KillFeedWeaponShowMode::WeaponName, "WeaponName"},
        {KillFeedWeaponShowMode::WeaponIcon, "WeaponIcon"},
});
static_assert(KillFeedWeaponShowModeNames.IsUnambiguous());

// These names are in lower case, unlike those of the other tables, and parsing respects case: "eu"
// is found and "EU" is not. The value none sits at 4, in the middle of the numbering, so a zeroed
// number means eu and not "no region".
constexpr auto SeverRegionCodeNames = base::MakeEnumTable<SeverRegionCode>({
        {SeverRegionCode::eu, "eu"},
        {SeverRegionCode::us, "us"},
        {SeverRegionCode::asia, "asia"},
        {SeverRegionCode::jp, "jp"},
        {SeverRegionCode::none, "none"},
        {SeverRegionCode::au, "au"},
        {SeverRegionCode::usw, "usw"},
        {SeverRegionCode::sa, "sa"},
        {SeverRegionCode::cae, "cae"},
        {SeverRegionCode::kr, "kr"},
        {SeverRegionCode::in, "in"},
        {SeverRegionCode::ru, "ru"},
        {SeverRegionCode::rue, "rue"},
});
static_assert(SeverRegionCodeNames.IsUnambiguous());

// The name has a single l, as in the enumerator; "Patrolling" would not be found.
constexpr auto AIAgentStateNames = base::MakeEnumTable<AIAgentState>({
        {AIAgentState::Idle, "Idle"},
        {AIAgentState::Patroling, "Patroling"},
        {AIAgentState::Following, "Following"},
        {AIAgentState::Covering, "Covering"},
        {AIAgentState::Looking, "Looking"},
        {AIAgentState::Searching, "Searching"},
});
static_assert(AIAgentStateNames.IsUnambiguous());

}  // namespace

// ToString is one overloaded name, chosen by the argument's type. Parse and FromInt functions
// differ only in what they return, which C++ can't overload on, so they carry the enumeration's
// name.
std::string_view ToString(GameMode value) { return GameModeNames.ToString(value); }
std::optional<GameMode> ParseGameMode(std::string_view text) { return GameModeNames.Parse(text); }
// The 64-bit parameter lets a wide number reach the table unshortened. 4294967296 cut to 32 bits
// would become 0 and pass for TDM.
std::optional<GameMode> GameModeFromInt(int64_t number) { return GameModeNames.FromInt(number); }

std::string_view ToString(Team value) { return TeamNames.ToString(value); }
std::optional<Team> ParseTeam(std::string_view text) { return TeamNames.Parse(text); }
std::optional<Team> TeamFromInt(int64_t number) { return TeamNames.FromInt(number); }

std::string_view ToString(MatchState value) { return MatchStateNames.ToString(value); }
std::optional<MatchState> ParseMatchState(std::string_view text) { return MatchStateNames.Parse(text); }
std::optional<MatchState> MatchStateFromInt(int64_t number) { return MatchStateNames.FromInt(number); }

std::string_view ToString(DamageCause value) { return DamageCauseNames.ToString(value); }
std::optional<DamageCause> ParseDamageCause(std::string_view text) { return DamageCauseNames.Parse(text); }
// Gives an empty result for 2, the gap in the numbering, as well as for numbers past 7.
std::optional<DamageCause> DamageCauseFromInt(int64_t number) { return DamageCauseNames.FromInt(number); }

std::string_view ToString(GunType value) { return GunTypeNames.ToString(value); }
std::optional<GunType> ParseGunType(std::string_view text) { return GunTypeNames.Parse(text); }
std::optional<GunType> GunTypeFromInt(int64_t number) { return GunTypeNames.FromInt(number); }

std::string_view ToString(PlayerState value) { return PlayerStateNames.ToString(value); }
std::optional<PlayerState> ParsePlayerState(std::string_view text) { return PlayerStateNames.Parse(text); }
std::optional<PlayerState> PlayerStateFromInt(int64_t number) { return PlayerStateNames.FromInt(number); }

std::string_view ToString(PlayerFPState value) { return PlayerFPStateNames.ToString(value); }
std::optional<PlayerFPState> ParsePlayerFPState(std::string_view text) { return PlayerFPStateNames.Parse(text); }
// Accepts 0 to 4 and 9; a plain cast would also let 5 to 8 through as values with no name.
std::optional<PlayerFPState> PlayerFPStateFromInt(int64_t number) { return PlayerFPStateNames.FromInt(number); }

std::string_view ToString(PlayerClass value) { return PlayerClassNames.ToString(value); }
std::optional<PlayerClass> ParsePlayerClass(std::string_view text) { return PlayerClassNames.Parse(text); }
std::optional<PlayerClass> PlayerClassFromInt(int64_t number) { return PlayerClassNames.FromInt(number); }

std::string_view ToString(RoundStyle value) { return RoundStyleNames.ToString(value); }
std::optional<RoundStyle> ParseRoundStyle(std::string_view text) { return RoundStyleNames.Parse(text); }
std::optional<RoundStyle> RoundStyleFromInt(int64_t number) { return RoundStyleNames.FromInt(number); }

std::string_view ToString(RoomTimeState value) { return RoomTimeStateNames.ToString(value); }
std::optional<RoomTimeState> ParseRoomTimeState(std::string_view text) { return RoomTimeStateNames.Parse(text); }
std::optional<RoomTimeState> RoomTimeStateFromInt(int64_t number) { return RoomTimeStateNames.FromInt(number); }

std::string_view ToString(LobbyState value) { return LobbyStateNames.ToString(value); }
std::optional<LobbyState> ParseLobbyState(std::string_view text) { return LobbyStateNames.Parse(text); }
std::optional<LobbyState> LobbyStateFromInt(int64_t number) { return LobbyStateNames.FromInt(number); }

std::string_view ToString(LobbyJoinMethod value) { return LobbyJoinMethodNames.ToString(value); }
std::optional<LobbyJoinMethod> ParseLobbyJoinMethod(std::string_view text) { return LobbyJoinMethodNames.Parse(text); }
// An empty result for 0 lets callers tell an unset number from DirectToMap, which is 1.
std::optional<LobbyJoinMethod> LobbyJoinMethodFromInt(int64_t number) { return LobbyJoinMethodNames.FromInt(number); }

std::string_view ToString(AmmunitionType value) { return AmmunitionTypeNames.ToString(value); }
std::optional<AmmunitionType> ParseAmmunitionType(std::string_view text) { return AmmunitionTypeNames.Parse(text); }
std::optional<AmmunitionType> AmmunitionTypeFromInt(int64_t number) { return AmmunitionTypeNames.FromInt(number); }

std::string_view ToString(KillFeedMessageType value) { return KillFeedMessageTypeNames.ToString(value); }
std::optional<KillFeedMessageType> ParseKillFeedMessageType(std::string_view text) {
    return KillFeedMessageTypeNames.Parse(text);
}
std::optional<KillFeedMessageType> KillFeedMessageTypeFromInt(int64_t number) {
    return KillFeedMessageTypeNames.FromInt(number);
}

std::string_view ToString(KillFeedWeaponShowMode value) { return KillFeedWeaponShowModeNames.ToString(value); }
std::optional<KillFeedWeaponShowMode> ParseKillFeedWeaponShowMode(std::string_view text) {
    return KillFeedWeaponShowModeNames.Parse(text);
}
std::optional<KillFeedWeaponShowMode> KillFeedWeaponShowModeFromInt(int64_t number) {
    return KillFeedWeaponShowModeNames.FromInt(number);
}

std::string_view ToString(SeverRegionCode value) { return SeverRegionCodeNames.ToString(value); }
std::optional<SeverRegionCode> ParseSeverRegionCode(std::string_view text) { return SeverRegionCodeNames.Parse(text); }
// 0 gives eu and 4 gives none, a value that is present; 13 gives an empty optional.
std::optional<SeverRegionCode> SeverRegionCodeFromInt(int64_t number) { return SeverRegionCodeNames.FromInt(number); }

std::string_view ToString(AIAgentState value) { return AIAgentStateNames.ToString(value); }
std::optional<AIAgentState> ParseAIAgentState(std::string_view text) { return AIAgentStateNames.Parse(text); }
std::optional<AIAgentState> AIAgentStateFromInt(int64_t number) { return AIAgentStateNames.FromInt(number); }

}  // namespace game
