#include "game/core/Enums.h"

namespace game {

std::string_view ToString(GameMode value) {
    switch (value) {
    case GameMode::TDM: return "TDM";
    case GameMode::FFA: return "FFA";
    case GameMode::CTF: return "CTF";
    case GameMode::SND: return "SND";
    case GameMode::CP: return "CP";
    case GameMode::GR: return "GR";
    case GameMode::LSM: return "LSM";
    case GameMode::ELIM: return "ELIM";
    case GameMode::DM: return "DM";
    }
    return "";
}
std::optional<GameMode> ParseGameMode(std::string_view text) {
    if (text == "TDM") return GameMode::TDM;
    if (text == "FFA") return GameMode::FFA;
    if (text == "CTF") return GameMode::CTF;
    if (text == "SND") return GameMode::SND;
    if (text == "CP") return GameMode::CP;
    if (text == "GR") return GameMode::GR;
    if (text == "LSM") return GameMode::LSM;
    if (text == "ELIM") return GameMode::ELIM;
    if (text == "DM") return GameMode::DM;
    return std::nullopt;
}
std::optional<GameMode> GameModeFromInt(int64_t number) {
    switch (number) {
    case 0: return GameMode::TDM;
    case 1: return GameMode::FFA;
    case 2: return GameMode::CTF;
    case 3: return GameMode::SND;
    case 4: return GameMode::CP;
    case 5: return GameMode::GR;
    case 6: return GameMode::LSM;
    case 7: return GameMode::ELIM;
    case 8: return GameMode::DM;
    default: return std::nullopt;
    }
}

std::string_view ToString(Team value) {
    switch (value) {
    case Team::None: return "None";
    case Team::Team1: return "Team1";
    case Team::Team2: return "Team2";
    case Team::All: return "All";
    }
    return "";
}
std::optional<Team> ParseTeam(std::string_view text) {
    if (text == "None") return Team::None;
    if (text == "Team1") return Team::Team1;
    if (text == "Team2") return Team::Team2;
    if (text == "All") return Team::All;
    return std::nullopt;
}
std::optional<Team> TeamFromInt(int64_t number) {
    switch (number) {
    case 0: return Team::None;
    case 1: return Team::Team1;
    case 2: return Team::Team2;
    case 3: return Team::All;
    default: return std::nullopt;
    }
}

std::string_view ToString(MatchState value) {
    switch (value) {
    case MatchState::Starting: return "Starting";
    case MatchState::Playing: return "Playing";
    case MatchState::Waiting: return "Waiting";
    case MatchState::Finishing: return "Finishing";
    }
    return "";
}
std::optional<MatchState> ParseMatchState(std::string_view text) {
    if (text == "Starting") return MatchState::Starting;
    if (text == "Playing") return MatchState::Playing;
    if (text == "Waiting") return MatchState::Waiting;
    if (text == "Finishing") return MatchState::Finishing;
    return std::nullopt;
}
std::optional<MatchState> MatchStateFromInt(int64_t number) {
    switch (number) {
    case 0: return MatchState::Starting;
    case 1: return MatchState::Playing;
    case 2: return MatchState::Waiting;
    case 3: return MatchState::Finishing;
    default: return std::nullopt;
    }
}

std::string_view ToString(DamageCause value) {
    switch (value) {
    case DamageCause::Player: return "Player";
    case DamageCause::Bot: return "Bot";
    case DamageCause::Explosion: return "Explosion";
    case DamageCause::FallDamage: return "FallDamage";
    case DamageCause::Self: return "Self";
    case DamageCause::Map: return "Map";
    case DamageCause::Fire: return "Fire";
    }
    return "";
}
std::optional<DamageCause> ParseDamageCause(std::string_view text) {
    if (text == "Player") return DamageCause::Player;
    if (text == "Bot") return DamageCause::Bot;
    if (text == "Explosion") return DamageCause::Explosion;
    if (text == "FallDamage") return DamageCause::FallDamage;
    if (text == "Self") return DamageCause::Self;
    if (text == "Map") return DamageCause::Map;
    if (text == "Fire") return DamageCause::Fire;
    return std::nullopt;
}
std::optional<DamageCause> DamageCauseFromInt(int64_t number) {
    switch (number) {
    case 0: return DamageCause::Player;
    case 1: return DamageCause::Bot;
    case 3: return DamageCause::Explosion;
    case 4: return DamageCause::FallDamage;
    case 5: return DamageCause::Self;
    case 6: return DamageCause::Map;
    case 7: return DamageCause::Fire;
    default: return std::nullopt;
    }
}

std::string_view ToString(GunType value) {
    switch (value) {
    case GunType::Shotgun: return "Shotgun";
    case GunType::Machinegun: return "Machinegun";
    case GunType::Sniper: return "Sniper";
    case GunType::Pistol: return "Pistol";
    case GunType::Burst: return "Burst";
    case GunType::Grenade: return "Grenade";
    case GunType::Knife: return "Knife";
    }
    return "";
}
std::optional<GunType> ParseGunType(std::string_view text) {
    if (text == "Shotgun") return GunType::Shotgun;
    if (text == "Machinegun") return GunType::Machinegun;
    if (text == "Sniper") return GunType::Sniper;
    if (text == "Pistol") return GunType::Pistol;
    if (text == "Burst") return GunType::Burst;
    if (text == "Grenade") return GunType::Grenade;
    if (text == "Knife") return GunType::Knife;
    return std::nullopt;
}
std::optional<GunType> GunTypeFromInt(int64_t number) {
    switch (number) {
    case 0: return GunType::Shotgun;
    case 1: return GunType::Machinegun;
    case 2: return GunType::Sniper;
    case 3: return GunType::Pistol;
    case 4: return GunType::Burst;
    case 5: return GunType::Grenade;
    case 6: return GunType::Knife;
    default: return std::nullopt;
    }
}

std::string_view ToString(PlayerState value) {
    switch (value) {
    case PlayerState::Idle: return "Idle";
    case PlayerState::Walking: return "Walking";
    case PlayerState::Running: return "Running";
    case PlayerState::Crouching: return "Crouching";
    case PlayerState::Jumping: return "Jumping";
    case PlayerState::Climbing: return "Climbing";
    }
    return "";
}
std::optional<PlayerState> ParsePlayerState(std::string_view text) {
    if (text == "Idle") return PlayerState::Idle;
    if (text == "Walking") return PlayerState::Walking;
    if (text == "Running") return PlayerState::Running;
    if (text == "Crouching") return PlayerState::Crouching;
    if (text == "Jumping") return PlayerState::Jumping;
    if (text == "Climbing") return PlayerState::Climbing;
    return std::nullopt;
}
std::optional<PlayerState> PlayerStateFromInt(int64_t number) {
    switch (number) {
    case 0: return PlayerState::Idle;
    case 1: return PlayerState::Walking;
    case 2: return PlayerState::Running;
    case 3: return PlayerState::Crouching;
    case 4: return PlayerState::Jumping;
    case 5: return PlayerState::Climbing;
    default: return std::nullopt;
    }
}

std::string_view ToString(PlayerFPState value) {
    switch (value) {
    case PlayerFPState::Idle: return "Idle";
    case PlayerFPState::Firing: return "Firing";
    case PlayerFPState::Reloading: return "Reloading";
    case PlayerFPState::Aiming: return "Aiming";
    case PlayerFPState::Running: return "Running";
    case PlayerFPState::FireAiming: return "FireAiming";
    }
    return "";
}
std::optional<PlayerFPState> ParsePlayerFPState(std::string_view text) {
    if (text == "Idle") return PlayerFPState::Idle;
    if (text == "Firing") return PlayerFPState::Firing;
    if (text == "Reloading") return PlayerFPState::Reloading;
    if (text == "Aiming") return PlayerFPState::Aiming;
    if (text == "Running") return PlayerFPState::Running;
    if (text == "FireAiming") return PlayerFPState::FireAiming;
    return std::nullopt;
}
std::optional<PlayerFPState> PlayerFPStateFromInt(int64_t number) {
    switch (number) {
    case 0: return PlayerFPState::Idle;
    case 1: return PlayerFPState::Firing;
    case 2: return PlayerFPState::Reloading;
    case 3: return PlayerFPState::Aiming;
    case 4: return PlayerFPState::Running;
    case 9: return PlayerFPState::FireAiming;
    default: return std::nullopt;
    }
}

std::string_view ToString(PlayerClass value) {
    switch (value) {
    case PlayerClass::Assault: return "Assault";
    case PlayerClass::Recon: return "Recon";
    case PlayerClass::Support: return "Support";
    case PlayerClass::Engineer: return "Engineer";
    }
    return "";
}
std::optional<PlayerClass> ParsePlayerClass(std::string_view text) {
    if (text == "Assault") return PlayerClass::Assault;
    if (text == "Recon") return PlayerClass::Recon;
    if (text == "Support") return PlayerClass::Support;
    if (text == "Engineer") return PlayerClass::Engineer;
    return std::nullopt;
}
std::optional<PlayerClass> PlayerClassFromInt(int64_t number) {
    switch (number) {
    case 0: return PlayerClass::Assault;
    case 1: return PlayerClass::Recon;
    case 2: return PlayerClass::Support;
    case 3: return PlayerClass::Engineer;
    default: return std::nullopt;
    }
}

std::string_view ToString(RoundStyle value) {
    switch (value) {
    case RoundStyle::Rounds: return "Rounds";
    case RoundStyle::OneMacht: return "OneMacht";
    }
    return "";
}
std::optional<RoundStyle> ParseRoundStyle(std::string_view text) {
    if (text == "Rounds") return RoundStyle::Rounds;
    if (text == "OneMacht") return RoundStyle::OneMacht;
    return std::nullopt;
}
std::optional<RoundStyle> RoundStyleFromInt(int64_t number) {
    switch (number) {
    case 0: return RoundStyle::Rounds;
    case 1: return RoundStyle::OneMacht;
    default: return std::nullopt;
    }
}

std::string_view ToString(RoomTimeState value) {
    switch (value) {
    case RoomTimeState::None: return "None";
    case RoomTimeState::Started: return "Started";
    case RoomTimeState::Countdown: return "Countdown";
    case RoomTimeState::Waiting: return "Waiting";
    }
    return "";
}
std::optional<RoomTimeState> ParseRoomTimeState(std::string_view text) {
    if (text == "None") return RoomTimeState::None;
    if (text == "Started") return RoomTimeState::Started;
    if (text == "Countdown") return RoomTimeState::Countdown;
    if (text == "Waiting") return RoomTimeState::Waiting;
    return std::nullopt;
}
std::optional<RoomTimeState> RoomTimeStateFromInt(int64_t number) {
    switch (number) {
    case 0: return RoomTimeState::None;
    case 1: return RoomTimeState::Started;
    case 2: return RoomTimeState::Countdown;
    case 3: return RoomTimeState::Waiting;
    default: return std::nullopt;
    }
}

std::string_view ToString(LobbyState value) {
    switch (value) {
    case LobbyState::PlayerName: return "PlayerName";
    case LobbyState::MainMenu: return "MainMenu";
    case LobbyState::Host: return "Host";
    case LobbyState::Join: return "Join";
    case LobbyState::Settings: return "Settings";
    case LobbyState::ChangeServer: return "ChangeServer";
    case LobbyState::Quit: return "Quit";
    }
    return "";
}
std::optional<LobbyState> ParseLobbyState(std::string_view text) {
    if (text == "PlayerName") return LobbyState::PlayerName;
    if (text == "MainMenu") return LobbyState::MainMenu;
    if (text == "Host") return LobbyState::Host;
    if (text == "Join") return LobbyState::Join;
    if (text == "Settings") return LobbyState::Settings;
    if (text == "ChangeServer") return LobbyState::ChangeServer;
    if (text == "Quit") return LobbyState::Quit;
    return std::nullopt;
}
std::optional<LobbyState> LobbyStateFromInt(int64_t number) {
    switch (number) {
    case 0: return LobbyState::PlayerName;
    case 1: return LobbyState::MainMenu;
    case 2: return LobbyState::Host;
    case 3: return LobbyState::Join;
    case 4: return LobbyState::Settings;
    case 5: return LobbyState::ChangeServer;
    case 6: return LobbyState::Quit;
    default: return std::nullopt;
    }
}

std::string_view ToString(LobbyJoinMethod value) {
    switch (value) {
    case LobbyJoinMethod::DirectToMap: return "DirectToMap";
    case LobbyJoinMethod::WaitingRoom: return "WaitingRoom";
    }
    return "";
}
std::optional<LobbyJoinMethod> ParseLobbyJoinMethod(std::string_view text) {
    if (text == "DirectToMap") return LobbyJoinMethod::DirectToMap;
    if (text == "WaitingRoom") return LobbyJoinMethod::WaitingRoom;
    return std::nullopt;
}
std::optional<LobbyJoinMethod> LobbyJoinMethodFromInt(int64_t number) {
    switch (number) {
    case 1: return LobbyJoinMethod::DirectToMap;
    case 2: return LobbyJoinMethod::WaitingRoom;
    default: return std::nullopt;
    }
}

std::string_view ToString(AmmunitionType value) {
    switch (value) {
    case AmmunitionType::Clips: return "Clips";
    case AmmunitionType::Bullets: return "Bullets";
    }
    return "";
}
std::optional<AmmunitionType> ParseAmmunitionType(std::string_view text) {
    if (text == "Clips") return AmmunitionType::Clips;
    if (text == "Bullets") return AmmunitionType::Bullets;
    return std::nullopt;
}
std::optional<AmmunitionType> AmmunitionTypeFromInt(int64_t number) {
    switch (number) {
    case 0: return AmmunitionType::Clips;
    case 1: return AmmunitionType::Bullets;
    default: return std::nullopt;
    }
}

std::string_view ToString(KillFeedMessageType value) {
    switch (value) {
    case KillFeedMessageType::WeaponKillEvent: return "WeaponKillEvent";
    case KillFeedMessageType::TeamHighlightMessage: return "TeamHighlightMessage";
    case KillFeedMessageType::Message: return "Message";
    }
    return "";
}
std::optional<KillFeedMessageType> ParseKillFeedMessageType(std::string_view text) {
    if (text == "WeaponKillEvent") return KillFeedMessageType::WeaponKillEvent;
    if (text == "TeamHighlightMessage") return KillFeedMessageType::TeamHighlightMessage;
    if (text == "Message") return KillFeedMessageType::Message;
    return std::nullopt;
}
std::optional<KillFeedMessageType> KillFeedMessageTypeFromInt(int64_t number) {
    switch (number) {
    case 0: return KillFeedMessageType::WeaponKillEvent;
    case 1: return KillFeedMessageType::TeamHighlightMessage;
    case 2: return KillFeedMessageType::Message;
    default: return std::nullopt;
    }
}

std::string_view ToString(KillFeedWeaponShowMode value) {
    switch (value) {
    case KillFeedWeaponShowMode::WeaponName: return "WeaponName";
    case KillFeedWeaponShowMode::WeaponIcon: return "WeaponIcon";
    }
    return "";
}
std::optional<KillFeedWeaponShowMode> ParseKillFeedWeaponShowMode(std::string_view text) {
    if (text == "WeaponName") return KillFeedWeaponShowMode::WeaponName;
    if (text == "WeaponIcon") return KillFeedWeaponShowMode::WeaponIcon;
    return std::nullopt;
}
std::optional<KillFeedWeaponShowMode> KillFeedWeaponShowModeFromInt(int64_t number) {
    switch (number) {
    case 0: return KillFeedWeaponShowMode::WeaponName;
    case 1: return KillFeedWeaponShowMode::WeaponIcon;
    default: return std::nullopt;
    }
}

std::string_view ToString(SeverRegionCode value) {
    switch (value) {
    case SeverRegionCode::eu: return "eu";
    case SeverRegionCode::us: return "us";
    case SeverRegionCode::asia: return "asia";
    case SeverRegionCode::jp: return "jp";
    case SeverRegionCode::none: return "none";
    case SeverRegionCode::au: return "au";
    case SeverRegionCode::usw: return "usw";
    case SeverRegionCode::sa: return "sa";
    case SeverRegionCode::cae: return "cae";
    case SeverRegionCode::kr: return "kr";
    case SeverRegionCode::in: return "in";
    case SeverRegionCode::ru: return "ru";
    case SeverRegionCode::rue: return "rue";
    }
    return "";
}
std::optional<SeverRegionCode> ParseSeverRegionCode(std::string_view text) {
    if (text == "eu") return SeverRegionCode::eu;
    if (text == "us") return SeverRegionCode::us;
    if (text == "asia") return SeverRegionCode::asia;
    if (text == "jp") return SeverRegionCode::jp;
    if (text == "none") return SeverRegionCode::none;
    if (text == "au") return SeverRegionCode::au;
    if (text == "usw") return SeverRegionCode::usw;
    if (text == "sa") return SeverRegionCode::sa;
    if (text == "cae") return SeverRegionCode::cae;
    if (text == "kr") return SeverRegionCode::kr;
    if (text == "in") return SeverRegionCode::in;
    if (text == "ru") return SeverRegionCode::ru;
    if (text == "rue") return SeverRegionCode::rue;
    return std::nullopt;
}
std::optional<SeverRegionCode> SeverRegionCodeFromInt(int64_t number) {
    switch (number) {
    case 0: return SeverRegionCode::eu;
    case 1: return SeverRegionCode::us;
    case 2: return SeverRegionCode::asia;
    case 3: return SeverRegionCode::jp;
    case 4: return SeverRegionCode::none;
    case 5: return SeverRegionCode::au;
    case 6: return SeverRegionCode::usw;
    case 7: return SeverRegionCode::sa;
    case 8: return SeverRegionCode::cae;
    case 9: return SeverRegionCode::kr;
    case 10: return SeverRegionCode::in;
    case 11: return SeverRegionCode::ru;
    case 12: return SeverRegionCode::rue;
    default: return std::nullopt;
    }
}

std::string_view ToString(AIAgentState value) {
    switch (value) {
    case AIAgentState::Idle: return "Idle";
    case AIAgentState::Patroling: return "Patroling";
    case AIAgentState::Following: return "Following";
    case AIAgentState::Covering: return "Covering";
    case AIAgentState::Looking: return "Looking";
    case AIAgentState::Searching: return "Searching";
    }
    return "";
}
std::optional<AIAgentState> ParseAIAgentState(std::string_view text) {
    if (text == "Idle") return AIAgentState::Idle;
    if (text == "Patroling") return AIAgentState::Patroling;
    if (text == "Following") return AIAgentState::Following;
    if (text == "Covering") return AIAgentState::Covering;
    if (text == "Looking") return AIAgentState::Looking;
    if (text == "Searching") return AIAgentState::Searching;
    return std::nullopt;
}
std::optional<AIAgentState> AIAgentStateFromInt(int64_t number) {
    switch (number) {
    case 0: return AIAgentState::Idle;
    case 1: return AIAgentState::Patroling;
    case 2: return AIAgentState::Following;
    case 3: return AIAgentState::Covering;
    case 4: return AIAgentState::Looking;
    case 5: return AIAgentState::Searching;
    default: return std::nullopt;
    }
}

} // namespace game
