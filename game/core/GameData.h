#pragma once
// The settings asset: every designer-tuned value of the game, loaded from the resource "GameData"
// (assets/GameData.json) and shared read-only by every component, apart from the run-time fields
// CurrentTeamUser, isChating and VirtualCoins.UserCoins (and the weapon records, which a gun shares by
// reference).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/resources/AssetParser.h"
#include "engine/resources/Result.h"
#include "engine/routines/Routine.h"
#include "game/core/Enums.h"
#include "realtime/server/StaffAccount.h"

namespace game {

/// What a player who picks a team while a round runs does.
enum class OnRoundStartedSpawn : int32_t {
    SpawnAfterSelectTeam = 0,
    WaitUntilRoundFinish = 1,
};
std::string_view ToString(OnRoundStartedSpawn value);
std::optional<OnRoundStartedSpawn> ParseOnRoundStartedSpawn(std::string_view text);

/// What happens after a death.
enum class OnPlayerDie : int32_t {
    SpawnAfterDelay = 0,
    SpawnAfterRoundFinish = 1,
};
std::string_view ToString(OnPlayerDie value);
std::optional<OnPlayerDie> ParseOnPlayerDie(std::string_view text);

/// Role of a staff account.
enum class Role : int32_t {
    Admin = 0,
    Moderator = 1,
};
std::string_view ToString(Role value);
std::optional<Role> ParseRole(std::string_view text);

/// Points for kills, head shots, wins and time played.
struct ScoreRewards {
    int ScorePerKill = 50;
    int ScorePerHeadShot = 25;
    int ScoreForWinMatch = 100;
    int ScorePerTimePlayed = 3;
};

/// The coin economy and the current user's balance.
struct VirtualCoin {
    int InitialCoins = 1000;    // balance of a user with no stored balance
    int CoinScoreValue = 1000;  // score needed for one coin
    int UserCoins = 0;          // run time: the balance last loaded or saved

    /// Reads the stored balance of `userName` (InitialCoins when none) into UserCoins.
    void LoadCoins(std::string_view userName);
    /// Adds `coins` to the stored balance of `userName` (it adds, it does not overwrite).
    void SetCoins(int coins, std::string_view userName);
    /// "{userName}.{user-coins key}".
    static std::string StoredKey(std::string_view userName);
};

/// One playable map.
struct SceneInfo {
    std::string ShowName;       // shown in menus and the room list
    std::string m_Scene;        // editor reference; unused at run time
    std::string RealSceneName;  // scene that is loaded and stored in the room ("rLn")
    std::string Preview;        // image resource name
};

/// Values used for the player's settings when nothing is stored yet.
struct DefaultSettingsData {
    float DefaultSensitivity = 5.0f;
    float DefaultSensitivityAim = 2.0f;
    int DefaultQualityLevel = 3;
    int DefaultAnisoTropic = 2;
    float DefaultVolume = 1.0f;
    int DefaultWeaponFoV = 60;
    bool DefaultShowFrameRate = false;
    bool DefaultMotionBlur = true;
};

/// One row of the game-mode table.
struct GameModesEnabled {
    std::string ModeName;
    GameMode gameMode = GameMode::TDM;
    bool isEnabled = true;
    bool AutoTeamSelection = false;
    int RequiredPlayersToStart = 1;
    std::vector<int> GameGoalsOptions{50, 100, 150, 200};
    std::string GoalName = "Kills";
    OnRoundStartedSpawn onRoundStartedSpawn = OnRoundStartedSpawn::SpawnAfterSelectTeam;
    OnPlayerDie onPlayerDie = OnPlayerDie::SpawnAfterDelay;

    /// "{goal} {GoalName}" for goal option `goalID` ("50 Kills"); GoalName alone, with a warning, for an index
    /// outside the options.
    std::string GetGoalFullName(int goalID) const;
};

/// One staff account.
struct GameTeamInfo {
    std::string UserName;
    Role m_Role = Role::Moderator;
    std::string Password;                            // salted Argon2id check value, never the password
    engine::Color m_Color = engine::Color::clear();  // colour of the role tag
};

/// The modes a weapon's fire-mode switch offers ("FireModes": a list of "Auto", "Semi" for bursts, "Single").
struct GunFireModes {
    bool Auto = true;
    bool Semi = true;
    bool Single = true;
};

/// One row of the weapon table; a weapon's identifier is its index in the table.
class hv_GunInfo {
public:
    std::string Name;  // unique within the table
    GunType Type = GunType::Machinegun;
    int Damage = 0;              // one bullet or blast, before hit-box multipliers
    float FireRate = 0.1f;       // s between two shots
    float ReloadTime = 2.5f;     // s
    int Range = 0;               // reach; projectiles' life limit
    int Accuracy = 0;            // descriptive
    int Weight = 0;              // slows the player carrying it
    int Price = 0;               // descriptive
    std::string PickUpTemplate;  // template dropped when the weapon is thrown away
    std::string GunIcon;         // image resource name
    // How the weapon fires; an asset without these fields gets the first-person weapon's defaults.
    int BulletsPerClip = 50;            // rounds in a full magazine
    int ReserveMagazines = 5;           // spare magazines carried at spawn
    float BaseSpread = 1.0f;            // degrees, at rest
    float MaxSpread = 4.0f;             // degrees, the most sustained fire opens it to
    float SpreadPerSecond = 0.2f;       // growth per frame while firing
    float DecreaseSpreadPerSec = 0.5f;  // recovery per frame while not firing
    float BulletSpeed = 200.0f;         // m/s; a thrown weapon's launch speed
    int ImpactForce = 50;               // push on struck rigid bodies
    int PelletsPerShot = 10;            // shotgun pellets per shell
    int RoundsPerBurst = 3;
    float LagBetweenShots = 0.5f;  // s between the rounds of a burst
    GunFireModes FireModes;
    std::string Projectile;  // template a grenade-type weapon throws
    float AimFog = 50.0f;    // field of view while aiming, degrees
};

/// The settings asset.
class hv_GameData {
public:
    bool UseLobbyChat = true;
    bool UseVoiceChat = true;
    bool BulletTracer = false;
    bool DropGunOnDeath = true;
    bool SelfGrenadeDamage = true;
    bool CanFireWhileRunning = true;
    bool HealthRegeneration = true;
    bool ShowTeamMateHealthBar = true;
    bool CanChangeTeam = false;
    bool KillCamFollowEnemys = true;
    bool ShowBlood = true;
    bool DetectAFK = false;
    bool MasterCanKickPlayers = true;
    bool ArriveKitsCauseDamage = true;
    bool CalculateNetworkFootSteps = false;
    bool Lock60FPS = true;
    bool ShowNetworkStats = false;
    bool RememberPlayerName = true;
    bool ShowWeaponLoadout = true;
    bool useCountDownOnStart = true;
    AmmunitionType AmmoType = AmmunitionType::Bullets;
    KillFeedWeaponShowMode killFeedWeaponShowMode = KillFeedWeaponShowMode::WeaponIcon;
    LobbyJoinMethod lobbyJoinMethod = LobbyJoinMethod::WaitingRoom;
    ScoreRewards ScoreReward;
    VirtualCoin VirtualCoins;
    std::string GameVersion = "1.0";
    float AFKTimeLimit = 60.0f;      // s
    int CountDownTime = 7;           // s
    float PlayerRespawnTime = 5.0f;  // s
    int MaxChangeTeamTimes = 3;
    std::string MainMenuScene = "MainMenu";
    std::string OnDisconnectScene = "MainMenu";
    engine::Color highLightColor = engine::Color::green();
    std::vector<SceneInfo> AllScenes;
    std::vector<hv_GunInfo> AllWeapons;
    DefaultSettingsData DefaultSettings;
    std::vector<GameModesEnabled> gameModes;
    std::string Team1Name = "Team1";
    engine::Color Team1Color = engine::Color::blue();
    std::string Team2Name = "Team2";
    engine::Color Team2Color = engine::Color::green();
    std::string Player1;   // player template for Team2 and one-team modes
    std::string Player2;   // player template for Team1
    std::string BotTeam1;  // bot templates
    std::string BotTeam2;
    std::vector<GameTeamInfo> GameTeam;           // staff accounts
    std::optional<GameTeamInfo> CurrentTeamUser;  // run time: the staff account signed in as
    bool isChating = false;                       // run time: the in-match chat box has focus

    /// Name of the resource the asset is loaded from.
    static constexpr std::string_view ResourceName = "GameData";

    /// The cached asset; when none is cached, loads it now (also while an asynchronous load is still
    /// running, so that no reader gets none merely because it asked early). Null, with one logged error,
    /// when the resource is missing or malformed; the pointer stays valid for the world's life.
    static hv_GameData* Instance();
    /// Routine for the lobby's start-up: loads the asset in the background when none is cached, waiting a
    /// frame at a time; isDataCached() is true at its end only when an asset was obtained.
    static engine::Routine AsyncLoadData();
    /// The asynchronous load has completed with an asset.
    static bool isDataCached();
    /// An asynchronous load is in progress.
    static bool isCaching();
    /// The asset's unload hook: clears isDataCached (the asset itself stays with the world).
    static void OnAssetUnload();

    /// Weapon `ID`, or the first weapon for an identifier outside the table.
    hv_GunInfo& GetWeapon(int ID);
    const hv_GunInfo& GetWeapon(int ID) const;
    /// Index of the first weapon named exactly `gunName`; -1 when none is.
    int GetWeaponID(std::string_view gunName) const;
    /// Every weapon's Name, in table order.
    std::vector<std::string> AllWeaponStringList() const;
    /// 1 for a staff account's name; else 2 for a name holding "[" or "{"; else 0 (and signs out).
    int CheckPlayerName(std::string_view pName);
    /// Records the staff sign-in the room server accepted (CurrentTeamUser): `role` is what the server stamps.
    /// The asset's accounts are only read for the tag's colour; the server alone checks passwords.
    void SignedInAsStaff(std::string_view PName, std::string_view role);
    /// " <color=#RRGGBBAA>[Role]</color>" for a role the server stamped (the colour of the asset's first
    /// account with that role, else white; the role text escaped), "" for none.
    std::string RoleTag(std::string_view role) const;
    /// The asset's staff accounts with a well-formed hash, for the server of offline mode (never trusted online).
    std::vector<realtime::StaffAccount> OfflineStaffAccounts() const;

    /// Every problem that makes the asset unusable, each naming its field (empty when it is sound).
    std::vector<std::string> Validate() const;

private:
    hv_GunInfo m_noWeapon;  // handed out, with an error, when the table is empty
};

/// The settings asset, or null when it cannot be loaded (same as hv_GameData::Instance()).
hv_GameData* GetGameData();

}  // namespace game

template <>
struct engine::AssetParser<game::hv_GameData> {
    /// The asset from its JSON document; the error names the field that is wrong.
    static engine::Result<game::hv_GameData> Parse(const nlohmann::json& json);
};
