#pragma once
// The names of everything the clients of a room share as properties, the custom event codes, and the keys of
// the settings stored on the device. Each key is defined once; the stored-setting formats shared with the core
// (player name, unique keys, bool-as-int) forward to game/core/StoredSettings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/StoredSettings.h"

namespace game {

class PropertiesKeys {
public:
    // ---- Room custom properties ----
    static constexpr std::string_view TimeRoomKey = "rTr";        // int, s: round duration
    static constexpr std::string_view GameModeKey = "rGm";        // text: a GameMode value's name
    static constexpr std::string_view SceneNameKey = "rLn";       // text: scene to load
    static constexpr std::string_view CustomSceneName = "rCsn";   // text: map name for display
    static constexpr std::string_view RoomRoundKey = "rGpr";      // int: RoundStyle number
    static constexpr std::string_view RoomGoal = "rG";            // int: match goal
    static constexpr std::string_view TeamSelectionKey = "rAt";   // bool: automatic team selection
    static constexpr std::string_view RoomFriendlyFire = "rFf";   // bool
    static constexpr std::string_view MaxPing = "rMp";            // int, ms
    static constexpr std::string_view RoomPassword = "rPsw";      // text: "" public, "*" private (kept by the service)
    static constexpr std::string_view WithBotsKey = "rWb";        // bool
    static constexpr std::string_view Team1Score = "rTs1";        // int
    static constexpr std::string_view Team2Score = "rTs2";        // int
    static constexpr std::string_view TimeState = "rTs";          // int: RoomTimeState number
    static constexpr std::string_view StartTimeKey = "RoomTime";  // float32, s of network time
    // float32, s of network time: when the master ended the round; later than "RoomTime" during the end countdown
    static constexpr std::string_view RoundEndKey = "rRe";
    static constexpr std::string_view WaitingState = "WaitingState";  // int: waiting 0 / started 1; also a payload key

    /// The keys the lobby publishes to the room list, in this order. Under "rPsw" the room service publishes
    /// only a marker ("*" for a room with a password): the password itself is given in RoomOptions::password,
    /// held and checked at join by the service, and never stored as a property.
    static constexpr std::array<std::string_view, 11> LobbyListedKeys = {
            TimeRoomKey, GameModeKey,      SceneNameKey, RoomRoundKey, TeamSelectionKey, CustomSceneName,
            RoomGoal,    RoomFriendlyFire, MaxPing,      RoomPassword, WithBotsKey};

    // ---- Player custom properties ----
    static constexpr std::string_view TeamKey = "Team";       // text: a Team value's name
    static constexpr std::string_view KillsKey = "Kills";     // int
    static constexpr std::string_view DeathsKey = "Deaths";   // int
    static constexpr std::string_view ScoreKey = "Score";     // int
    static constexpr std::string_view UserRole = "UserRole";  // text: staff role, stamped by the server only

    // ---- Kick notice and waiting-room payload keys ----
    static constexpr std::string_view KickKey = "Kick";  // stored int: 1 after a kick
    static constexpr std::string_view PlayerID = "playerID";

    // ---- Custom event codes ----
    static constexpr uint8_t KickPlayerEvent = 101;
    static constexpr uint8_t WaitingPlayerReadyEvent = 102;
    static constexpr uint8_t WaitingInitialSyncEvent = 103;
    static constexpr uint8_t WaitingStartGame = 104;  // reserved, not sent
    static constexpr uint8_t ChatEvent = 105;         // reserved, not sent
    static constexpr uint8_t KillFeedEvent = 106;
    static constexpr uint8_t DemolitionEvent = 107;  // reserved, not sent
    static constexpr uint8_t DMBombEvent = 108;      // reserved, not sent

    // ---- Stored settings on the device ----
    static constexpr std::string_view WeaponFov = "qarn.weapon.fov";                     // int
    static constexpr std::string_view Quality = "qarn.settings.quality";                 // int
    static constexpr std::string_view Aniso = "qarn.settings.aniso";                     // int
    static constexpr std::string_view Volume = "qarn.settings.volume";                   // float
    static constexpr std::string_view BackgroundVolume = "qarn.settings.backvolume";     // float
    static constexpr std::string_view Sensitivity = "qarn.settings.sensitivity";         // float
    static constexpr std::string_view SensitivityAim = "qarn.settings.sensitivity.aim";  // float
    static constexpr std::string_view SSAO = "qarn.settings.ssao";                       // int 0/1
    static constexpr std::string_view FrameRate = "qarn.settings.framerate";             // int 0/1
    static constexpr std::string_view InvertMouseVertical = "qarn.settings.imv";         // int 0/1
    static constexpr std::string_view InvertMouseHorizontal = "qarn.settings.imh";       // int 0/1
    static constexpr std::string_view MuteVoiceChat = "qarn.settings.mutevoicechat";     // int 0/1
    static constexpr std::string_view PushToTalk = "qarn.settings.pushtotalk";           // int 0/1
    static constexpr std::string_view PreferredRegion = "qarn.lobby.region";             // text: region code
    static constexpr std::string_view MotionBlur = "qarn.settings.motionb";              // int 0/1
    static constexpr std::string_view PlayerName = PlayerNameStoredKey;                  // text
    static constexpr std::string_view RememberMe = "qarn.game.rememberme";               // text

    /// "{0}.qarn.coins" filled with the stored player name.
    static std::string UserCoins();
    /// "{0}.playerclass" filled with the application's product name (int: PlayerClass number).
    static std::string PlayerClassKey();
    /// "{0}.{1}.{2}" filled with the application's company name, product name and `key`.
    static std::string GetUniqueKey(std::string_view key);
    /// The stored int under `key` (default: `defaultValue` as 1 or 0); true exactly when it is 1.
    static bool GetBoolPrefs(std::string_view key, bool defaultValue);
    /// Stores 1 for true, 0 for false.
    static void SetBoolPrefs(std::string_view key, bool value);
};

}  // namespace game
