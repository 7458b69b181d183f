#pragma once
// The lobby controller: the player's name, the connection and its region, the room list, creating and
// joining rooms (also by automatic match), and the move into the room's map.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "game/core/Enums.h"
#include "game/core/GameData.h"
#include "game/network/NetworkHelper.h"
#include "game/network/RoomProperties.h"
#include "realtime/client/ClientListener.h"

namespace game {

class hv_LobbyChat;
class hv_LobbyUI;

/// What a confirmed room password led to. The password itself is checked by the room service only: a wrong
/// one comes back as the join's refusal.
enum class RoomJoinCheck : int32_t {
    Ok = 0,  // the join was asked for
    WrongPassword = 1,
    Full = 2,
    PingTooHigh = 3,
    NoRoom = 4,  // no room awaits a password
};
std::string_view ToString(RoomJoinCheck value);

/// `sceneName` is one of the settings asset's maps: the only scenes a room (written by other clients) may load.
bool IsGameMap(std::string_view sceneName);

class hv_Lobby : public hv_NetworkHelper, private realtime::ClientListener {
public:
    std::string playerName;
    std::string hostName;
    std::string RoomNamePrefix = "MarveskRoom {0}";
    std::string PlayerNamePrefix = "Guest {0}";
    SeverRegionCode DefaultServer = SeverRegionCode::usw;
    bool ShowNetworkStatistics = false;
    std::vector<int> maxPlayers{6, 2, 4, 8};
    int players = 0;
    std::vector<int> RoomTime{600, 300, 900, 1200};
    int r_Time = 0;
    int CurrentGameGoal = 0;
    std::vector<int> MaxPing{100, 200, 500, 1000};
    int CurrentMaxPing = 0;
    std::vector<GameModesEnabled> GameModes;
    int CurrentGameMode = 0;
    int CurrentScene = 0;
    bool GamePerRounds = false;
    bool AutoTeamSelection = false;
    bool FriendlyFire = false;
    bool withBots = true;
    bool rememberMe = false;
    engine::Ref<hv_LobbyChat> Chat;
    std::string CachePlayerName;
    /// The room whose password is being asked for (by name: the list may change meanwhile).
    std::optional<std::string> checkingRoom;
    int PendingRegion = -1;
    bool FirstConnectionMade = false;
    bool AppQuit = false;
    bool isSeekingMatch = false;
    std::string justCreatedRoomName;
    bool serverchangeRequested = false;

    /// The region list: the SeverRegionCode values without none, in declaration order.
    static constexpr int RegionCount = 12;

    static hv_Lobby* Instance();

    // ---- Names ----
    void GetPlayerName();
    void GeneratePlayerName();
    void GoToMainMenu();
    /// The name typed in the name window: normalised, then checked (refused, staff or player). Returns
    /// CheckPlayerName's verdict (2 also for a name that is empty once normalised).
    int EnterName(const std::string& typed);
    /// Takes a player name; false when nothing usable is left once it is normalised.
    bool SetPlayerName(const std::string& InputName);
    /// A staff account's password for CachePlayerName, sent to the room server (connecting under that name
    /// first); true when it went out. The server's answer signs in (the lobby follows) or brings the password
    /// window back. The password is never logged nor kept past sending.
    bool EnterPassword(const std::string& password);
    void SetRememberMe(bool value) { rememberMe = value; }
    void SignOut();
    /// Disconnects and loads a scene played without the service.
    void LoadLocalLevel(const std::string& level);

    // ---- Connection ----
    void ConnectToService();
    /// Switches to region list index `id`: a connection is closed and made again there; without one, the next
    /// connection goes there (also the first, so the region can be chosen before signing in). Stored.
    void ChangeServerCloud(int id);
    void DelayDisconnect();
    void Disconect();
    /// The region code of list index `id` ("au" for 4); empty outside the list.
    static std::string RegionCodeOf(int id);
    /// The list index of a stored region code; nullopt for a name that is no region.
    static std::optional<int> RegionIndexOf(std::string_view code);

    // ---- Rooms ----
    void SetUpGameModes();
    const GameModesEnabled* GetSelectedGameMode() const;
    int GetSelectedRoomGoal() const;
    std::string GetSelectedGoalFullName() const;
    /// The room this client would create from the interface's choices.
    RoomProperties SelectedRoom() const;
    void CreateRoom();
    void AutoMatch();
    /// A listed room's join button: refused above its ping limit and when full; a private room asks for its
    /// password first.
    void JoinListedRoom(const RoomProperties& room);
    /// Joins a room known by name only (a friend's): a room that needs a password opens the password dialog.
    void JoinRoomByName(const std::string& roomName);
    void CheckRoomPassword(const std::string& roomName) { checkingRoom = roomName; }
    /// The password dialog's confirmation: asks the service to join the awaited room with the password.
    RoomJoinCheck SetRoomPassworld(const std::string& pass);
    void ServerList(const std::vector<realtime::RoomListing>& rooms);
    /// The waiting room's room was left (a leave, a kick): the screen stays covered until the lobby is joined.
    void BackFromWaitingRoom();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationQuit() override;

private:
    engine::Routine StartUp();
    engine::Routine SeekMatch();
    engine::Routine MoveToMap();
    void ContinueToMainWindow();
    /// The region stored by an earlier session is where the first connection goes.
    void UseStoredRegion();
    /// Connects to PendingRegion (no connection may be up).
    void ConnectToPendingRegion();
    bool HasRegionAddresses() const;
    void CreatePublicRoom();
    /// The refusal of a create or join: the black screen goes, the chat comes back, the reason is shown.
    void RecoverFromRefusal(realtime::ErrorCode code, const std::string& message, bool created);
    void ConnectChat();
    void DisconnectChat();
    /// The background music fades out on entering a room and plays again when the lobby is back.
    void StopMusic();
    void ResumeMusic();
    bool PingAllows(int32_t maxPing) const;
    hv_LobbyUI* UI() const;
    // realtime::ClientListener
    void OnConnected() override;
    void OnConnectedToMaster() override;
    void OnDisconnected(realtime::ClientDisconnectCause cause) override;
    void OnJoinedLobby() override;
    void OnRoomListUpdate(const std::vector<realtime::RoomListing>& changes) override;
    void OnJoinedRoom() override;
    /// Back outside rooms (a waiting room left, a map that could not load): into the lobby again.
    void OnLeftRoom() override;
    void OnCreateRoomFailed(realtime::ErrorCode code, const std::string& message) override;
    void OnJoinRoomFailed(realtime::ErrorCode code, const std::string& message) override;
    void OnJoinRandomFailed(realtime::ErrorCode code, const std::string& message) override;
    void OnStaffLoginResult(realtime::ErrorCode result, const std::string& role) override;

    std::string m_pendingStaffPassword;  // typed before the session was up; sent once it is, then cleared
};

}  // namespace game
