/*
 * Carries the player from scene start to a map: loads the game data, settles a name, connects to
 * the room service, then creates or joins a room. Control goes back and forth between requests and
 * callbacks: a method asks the client for something and returns, and the matching On... callback
 * takes the next step. StartUp leads to GetPlayerName and ConnectToService, then
 * OnConnectedToMaster, OnJoinedLobby, OnJoinedRoom and MoveToMap. What must survive between
 * request and answer sits in members: PendingRegion, checkingRoom, m_pendingStaffPassword and
 * justCreatedRoomName. Requests turned down, at once or later, end mostly in RecoverFromRefusal,
 * which brings back screen, chat and music.
 */
#include "game/lobby/Lobby.h"

#include <utility>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/WorldRandom.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/InputField.h"
#include "game/audio/AudioController.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/lobby/LobbyChat.h"
#include "game/lobby/LobbyRefusal.h"
#include "game/lobby/LobbyText.h"
#include "game/lobby/LobbyUI.h"
#include "game/lobby/RoomInfo.h"
#include "game/network/NetworkAccess.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

// Creates the client when there is none yet. OnDisable, HasRegionAddresses and the wait in
// MoveToMap use FindRoomClient instead and handle a null result, so merely looking does not bring
// a client into being.
realtime::RoomClient& Client() { return RoomClientOrCreate(); }

/// A whole number from `low` to `high`, both included.
int RandomInclusive(int low, int high) { return engine::Random::Range(low, high + 1); }

}  // namespace

// Compares the exact RealSceneName, not the shown name. Without loaded game data the answer is
// false for every name, so MoveToMap then refuses the map.
bool IsGameMap(std::string_view sceneName) {
    const hv_GameData* data = GetGameData();
    if (!data || sceneName.empty()) return false;
    for (const SceneInfo& scene : data->AllScenes)
        if (scene.RealSceneName == sceneName) return true;
    return false;
}

std::string_view ToString(RoomJoinCheck value) {
    switch (value) {
    case RoomJoinCheck::Ok: return "Ok";
    case RoomJoinCheck::WrongPassword: return "WrongPassword";
    case RoomJoinCheck::Full: return "Full";
    case RoomJoinCheck::PingTooHigh: return "PingTooHigh";
    case RoomJoinCheck::NoRoom: return "NoRoom";
    }
    // Reached only by a value outside the enumerators above. Leaving out a default label lets the
    // compiler warn when a new enumerator is not handled.
    return {};
}

hv_Lobby* hv_Lobby::Instance() { return SceneInstance<hv_Lobby>(); }

hv_LobbyUI* hv_Lobby::UI() const { return hv_LobbyUI::Instance(); }

// ---------------------------------------------------------------------------------------------- lifecycle

void hv_Lobby::Awake() {
    // Invoke and CancelInvoke in ChangeServerCloud find this action by its text, so the name here
    // and the names there must stay identical.
    DefineInvokable("DelayDisconnect", [this] { DelayDisconnect(); });
    Chat = GetComponent<hv_LobbyChat>();
    hv_NetworkEvents::CreateIfAbsent();
    if (hv_AudioController* music = hv_AudioController::Instance()) music->PlayBackground();
    StartCoroutine(StartUp());
}

void hv_Lobby::OnEnable() {
    hv_NetworkHelper::OnEnable();
    Client().AddListener(this);
}

void hv_Lobby::OnDisable() {
    // The client may already be gone when the scene is torn down, hence the null check instead of
    // Client(). The order mirrors OnEnable: the listener goes first, the base class last.
    if (realtime::RoomClient* client = FindRoomClient()) client->RemoveListener(this);
    hv_NetworkHelper::OnDisable();
}

void hv_Lobby::OnApplicationQuit() {
    // Set before disconnecting, because OnDisconnected tests it first: a region change still
    // waiting must not dial a new server while the game closes.
    AppQuit = true;
    Disconect();
}

// The order matters: the modes are read from the loaded data, the UI is set up after them, and the
// stored region must be known before GetPlayerName, which may connect at once. UI() is asked again
// after each wait because the UI object can disappear while the coroutine is suspended.
engine::Routine hv_Lobby::StartUp() {
    if (hv_LobbyUI* ui = UI()) ui->ShowLoading(std::string(hv_GameTexts::LoadingLocalContent), false);
    if (!hv_GameData::isDataCached()) {
        co_await hv_GameData::AsyncLoadData();
        co_await engine::WaitForEndOfFrame();
    }
    SetUpGameModes();
    if (hv_LobbyUI* ui = UI()) {
        ui->LoadSettings();
        ui->FullSetUp();
    }
    // ConnectToService decides by PendingRegion where to dial, so the remembered region has to be
    // in place before a name is accepted.
    UseStoredRegion();
    co_await engine::WaitForSeconds(0.5f);
    if (hv_LobbyUI* ui = UI()) co_await ui->DoBlackFade(false, 1.0f);
    if (hv_LobbyUI* ui = UI()) co_await ui->LoadingScreen(true, 2.0f);
    GetPlayerName();
}

void hv_Lobby::StopMusic() {
    if (hv_AudioController* music = hv_AudioController::Instance()) music->StopBackground();
}

void hv_Lobby::ResumeMusic() {
    // Asks isStopped first so that music which is still playing is not started again. Callers can
    // therefore use this without knowing whether StopMusic ran.
    if (hv_AudioController* music = hv_AudioController::Instance(); music && music->isStopped())
        music->PlayBackground();
}

// ---------------------------------------------------------------------------------------------- names

void hv_Lobby::GetPlayerName() {
    // Back from a match the session is still up: its nick name is the player's.
    if (Client().isConnected()) {
        if (hv_LobbyUI* ui = UI()) ui->UpdateCoinsText();
        playerName = Client().nickName();
        ContinueToMainWindow();
        return;
    }
    GeneratePlayerName();
}

// A remembered name skips the name window and goes straight on to the service. Otherwise a name is
// merely proposed in the input field, and nothing connects until the player confirms it through
// EnterName.
void hv_Lobby::GeneratePlayerName() {
    const std::string remembered = engine::PlayerPrefs::GetString(PropertiesKeys::RememberMe);
    const std::string rememberedName = LobbyText::Normalise(remembered, LobbyText::MaxNameLength);
    if (rememberMe && !rememberedName.empty() && !LobbyText::IsBotName(rememberedName)) {
        playerName = rememberedName;
        Client().setNickName(playerName);
        ContinueToMainWindow();
        return;
    }
    const hv_GameData* data = GetGameData();
    std::string name =
            LobbyText::Normalise(engine::PlayerPrefs::GetString(PropertiesKeys::PlayerName), LobbyText::MaxNameLength);
    // The stored name is dropped when it is empty after normalising, belongs to a bot, or the game
    // data is absent or does not remember names. The replacement is the prefix text filled with a
    // number from 1 to 9998.
    if (name.empty() || LobbyText::IsBotName(name) || !data || !data->RememberPlayerName)
        name = FormatText(PlayerNamePrefix, {std::to_string(RandomInclusive(1, 9998))});
    if (hv_LobbyUI* ui = UI()) {
        // Filled without notifying, so that the proposal does not run the field's change handlers
        // as if the player had typed it.
        if (engine::InputField* field = ui->widgets().nameField.get()) field->SetTextWithoutNotify(name);
        ui->ChangeWindow("player name");
    }
    Client().setNickName(name);
}

void hv_Lobby::GoToMainMenu() { ContinueToMainWindow(); }

// Returns the verdict to the caller. 0 accepts the name and starts connecting, 1 means a password
// is needed first, and 2 is the refusal used here for an empty name, a bot's name or absent game
// data; a refusal changes no state.
int hv_Lobby::EnterName(const std::string& typed) {
    const std::string name = LobbyText::Normalise(typed, LobbyText::MaxNameLength);
    hv_GameData* data = GetGameData();
    // A bot's name is never a player's: kill credit and the statistics would take the player for the bot.
    const int verdict = name.empty() || LobbyText::IsBotName(name) || !data ? 2 : data->CheckPlayerName(name);
    if (verdict == 1) {
        // Only the cached name is set at this point. playerName stays as it was until
        // OnStaffLoginResult reports that the password was accepted.
        CachePlayerName = name;
        if (hv_LobbyUI* ui = UI()) ui->ChangeWindow("user password");
    } else if (verdict == 0) {
        SetPlayerName(name);
        if (hv_LobbyUI* ui = UI()) ui->UpdateCoinsText();
    }
    return verdict;
}

// Normalises and tests the name again because it can be called without going through EnterName. On
// false, neither the members, the preferences nor the connection have been touched.
bool hv_Lobby::SetPlayerName(const std::string& InputName) {
    const std::string name = LobbyText::Normalise(InputName, LobbyText::MaxNameLength);
    if (name.empty() || LobbyText::IsBotName(name)) return false;
    playerName = CachePlayerName = name;
    engine::PlayerPrefs::SetString(PropertiesKeys::PlayerName, playerName);
    // Must come before ConnectToService, which copies the client's nick name into the
    // configuration when it has to configure the network anew.
    Client().setNickName(playerName);
    ConnectToService();
    if (rememberMe) engine::PlayerPrefs::SetString(PropertiesKeys::RememberMe, playerName);
    if (hv_GameData* data = GetGameData()) data->VirtualCoins.LoadCoins(playerName);
    return true;
}

// True means the attempt is under way, not that the password was right; that answer arrives in
// OnStaffLoginResult. Needs the name that EnterName cached, and returns false without it or with
// an empty password.
bool hv_Lobby::EnterPassword(const std::string& password) {
    if (CachePlayerName.empty() || password.empty()) return false;
    realtime::RoomClient& client = Client();
    // The room server checks the password: the session opens under the staff name, and the lobby is entered
    // only once the server has accepted the login (OnStaffLoginResult).
    if (client.isConnectedAndReady()) return client.StaffLogin(CachePlayerName, password).ok();
    // Held until OnConnectedToMaster sends it, since there is no ready server to ask yet. It has
    // to be stored before connecting so that the callback finds it.
    m_pendingStaffPassword = password;
    client.setNickName(CachePlayerName);
    ConnectToService();
    return true;
}

void hv_Lobby::OnStaffLoginResult(realtime::ErrorCode result, const std::string& role) {
    if (result != realtime::ErrorCode::Ok) {
        engine::Debug::LogFormat("No Pass for: {}", CachePlayerName);
        // The staff name is not played without its password: back to the password window.
        Disconect();
        if (hv_LobbyUI* ui = UI()) ui->ChangeWindow("user password");
        return;
    }
    engine::Debug::Log("Pass correct");
    playerName = LobbyText::Normalise(CachePlayerName, LobbyText::MaxNameLength);
    if (hv_GameData* data = GetGameData()) data->SignedInAsStaff(playerName, role);
    if (rememberMe) engine::PlayerPrefs::SetString(PropertiesKeys::RememberMe, playerName);
    // A login sent over a session that was already open may find the client in the lobby or in a
    // room, and then no join is asked for. After a fresh connection the lobby was held back for
    // this answer and is entered here.
    if (!Client().inLobby() && !Client().inRoom()) (void)Client().JoinLobby();
}

// Drops the remembered name and the staff user along with the connection. PendingRegion is kept,
// so the next sign-in dials the same region.
void hv_Lobby::SignOut() {
    engine::PlayerPrefs::SetString(PropertiesKeys::RememberMe, "");
    if (hv_GameData* data = GetGameData()) data->CurrentTeamUser.reset();
    Disconect();
    if (hv_LobbyUI* ui = UI()) ui->ChangeWindow("player name");
}

void hv_Lobby::LoadLocalLevel(const std::string& level) {
    Disconect();
    engine::SceneManager::LoadSceneAsync(level);
}

// Three cases: already in the lobby, the main window opens at once; connected but outside it, the
// lobby is joined and OnJoinedLobby opens the window; not connected, the whole connection chain
// starts and ends in OnJoinedLobby too.
void hv_Lobby::ContinueToMainWindow() {
    realtime::RoomClient& client = Client();
    if (client.isConnected() && client.inLobby()) {
        if (hv_LobbyUI* ui = UI()) ui->Home();
        ConnectChat();
    } else if (client.isConnected()) {
        (void)client.JoinLobby();
    } else {
        ConnectToService();
    }
}

// ---------------------------------------------------------------------------------------------- connection

std::string hv_Lobby::RegionCodeOf(int id) {
    if (id < 0 || id >= RegionCount) return {};
    // The region list skips the enumerator with value 4, so later rows are shifted by one: index 3
    // gives value 3, index 4 gives value 5. RegionIndexOf does the reverse and must change
    // together with this.
    return std::string(ToString(static_cast<SeverRegionCode>(id <= 3 ? id : id + 1)));
}

std::optional<int> hv_Lobby::RegionIndexOf(std::string_view code) {
    const std::optional<SeverRegionCode> region = ParseSeverRegionCode(code);
    if (!region) return std::nullopt;
    const int position = static_cast<int>(*region);
    // Undoes the shift of RegionCodeOf: value 5 returns to index 4, while value 3 stays index 3.
    return position > 4 ? position - 1 : position;
}

// Does nothing while a connection exists, so callers need not check. Otherwise it brings the
// configuration up to date first, then dials the default server, or the chosen region when
// PendingRegion is not -1.
void hv_Lobby::ConnectToService() {
    realtime::RoomClient& client = Client();
    if (client.isConnected()) return;
    const hv_GameData* data = GetGameData();
    // Every connection carries the game's version, so that clients of different versions never meet. The
    // asset's staff accounts serve offline mode only: an online server checks staff logins against its own.
    if (data && (client.settings().appVersion != data->GameVersion ||
                 client.settings().offlineStaffAccounts != data->OfflineStaffAccounts())) {
        // Starts from a copy of the present configuration so that the other settings, such as the
        // server addresses, are carried over. The nick name is taken from the client because
        // callers set it there just before connecting.
        realtime::NetworkConfig config = realtime::Network::system().config();
        config.settings.appVersion = data->GameVersion;
        config.settings.nickName = client.nickName();
        config.settings.offlineStaffAccounts = data->OfflineStaffAccounts();
        realtime::Network::system().Configure(std::move(config));
    }
    if (PendingRegion == -1) {
        // The client is asked for again instead of using the reference taken before Configure ran.
        if (auto started = Client().ConnectUsingSettings(); !started)
            engine::Debug::LogWarningFormat("Could not connect: {}", started.error().message);
    } else {
        FirstConnectionMade = true;
        ConnectToPendingRegion();
    }
    if (hv_LobbyUI* ui = UI()) ui->ShowLoading(std::string(hv_GameTexts::ConnectingToGameServer), false);
}

// While connected, the change takes several steps: the choice is noted, DelayDisconnect closes the
// connection, and OnDisconnected calls ConnectToPendingRegion. While not connected, the choice is
// merely stored and ConnectToService uses it later.
void hv_Lobby::ChangeServerCloud(int id) {
    realtime::RoomClient& client = Client();
    const std::string code = RegionCodeOf(id);
    if (code.empty()) {
        engine::Debug::LogWarningFormat("There is no region {} in the region list.", id);
        return;
    }
    // A connection (or one being made) is closed first; the new region is dialled on its disconnection.
    if (client.isConnected()) {
        serverchangeRequested = true;
        if (hv_LobbyUI* ui = UI()) ui->ShowLoading(std::string(hv_GameTexts::ConnectingToGameServer), false);
        PendingRegion = id;
        // Choosing again within the 0.2 s replaces the waiting call, so there is one
        // disconnection. Picking region 2 and then 5 leaves PendingRegion at 5, and that is the
        // one dialled.
        CancelInvoke("DelayDisconnect");
        Invoke("DelayDisconnect", 0.2f);
        return;
    }
    if (!HasRegionAddresses()) {
        engine::Debug::LogWarning("A server address is needed to change the server region.");
        return;
    }
    // Not connected (before the first connection, or signed out): the next connection goes to this region.
    PendingRegion = id;
    engine::PlayerPrefs::SetString(PropertiesKeys::PreferredRegion, code);
}

bool hv_Lobby::HasRegionAddresses() const {
    const realtime::RoomClient* client = FindRoomClient();
    return client && (!client->settings().serverAddress.empty() || !client->settings().regionAddresses.empty());
}

void hv_Lobby::UseStoredRegion() {
    // -1 stands for no region chosen. A choice already made in this lobby wins over the stored
    // one, and without addresses there is nothing to choose between.
    if (PendingRegion != -1 || !HasRegionAddresses()) return;
    const std::string stored = engine::PlayerPrefs::GetString(PropertiesKeys::PreferredRegion);
    if (stored.empty()) return;
    // A stored code that no longer parses leaves PendingRegion at -1, and the default server is
    // used.
    if (const std::optional<int> index = RegionIndexOf(stored)) PendingRegion = *index;
}

void hv_Lobby::ConnectToPendingRegion() {
    realtime::RoomClient& client = Client();
    // Cleared before anything can return, so that a later ordinary disconnection is not taken for
    // a region change and dialled again.
    serverchangeRequested = false;
    const std::string code = RegionCodeOf(PendingRegion);
    if (code.empty() || client.isConnected()) return;
    if (auto started = client.ConnectToRegion(code); !started)
        engine::Debug::LogWarningFormat("Could not connect to region {}: {}", code, started.error().message);
    engine::PlayerPrefs::SetString(PropertiesKeys::PreferredRegion, code);
}

// Closes the room client alone and leaves the chat as it is, unlike Disconect, which ends both.
void hv_Lobby::DelayDisconnect() { Client().Disconnect(); }

void hv_Lobby::Disconect() {
    DisconnectChat();
    if (Client().isConnected()) Client().Disconnect();
}

// Called from several places on the way back to the lobby. It does nothing when the chat is
// already connected or connecting, or when the component or the game data has it switched off.
void hv_Lobby::ConnectChat() {
    hv_LobbyChat* chat = Chat.get();
    const hv_GameData* data = GetGameData();
    if (!chat || !chat->isActiveAndEnabled() || !data || !data->UseLobbyChat) return;
    if (!chat->isConnectingOrConnected()) chat->Connect(data->GameVersion);
}

void hv_Lobby::DisconnectChat() {
    if (hv_LobbyChat* chat = Chat.get(); chat && chat->isConnectingOrConnected()) chat->Disconnect();
}

// ---------------------------------------------------------------------------------------------- room options

void hv_Lobby::SetUpGameModes() {
    // Emptied first so that a second call does not list the modes twice. CurrentGameMode counts in
    // this filtered list, not in the data's own: with the first mode disabled and the second
    // enabled, index 0 is the second.
    GameModes.clear();
    if (const hv_GameData* data = GetGameData())
        for (const GameModesEnabled& row : data->gameModes)
            if (row.isEnabled) GameModes.push_back(row);
    if (GameModes.empty()) engine::Debug::LogError("No game mode is enabled: rooms cannot be created.");
}

// The pointer leads into GameModes and is valid until SetUpGameModes fills the list again. Null
// when the index is out of range, which covers an empty list.
const GameModesEnabled* hv_Lobby::GetSelectedGameMode() const {
    if (CurrentGameMode < 0 || CurrentGameMode >= static_cast<int>(GameModes.size())) return nullptr;
    return &GameModes[static_cast<size_t>(CurrentGameMode)];
}

// 0 serves both for a mode without goal options and for an index outside them;
// GetSelectedGoalFullName then shows the goal's name without a number.
int hv_Lobby::GetSelectedRoomGoal() const {
    const GameModesEnabled* mode = GetSelectedGameMode();
    if (!mode || CurrentGameGoal < 0 || CurrentGameGoal >= static_cast<int>(mode->GameGoalsOptions.size())) return 0;
    return mode->GameGoalsOptions[static_cast<size_t>(CurrentGameGoal)];
}

std::string hv_Lobby::GetSelectedGoalFullName() const {
    const GameModesEnabled* mode = GetSelectedGameMode();
    if (!mode) return {};
    const int goal = GetSelectedRoomGoal();
    // With the goal name "Kills", a goal of 40 reads "40 Kills" and a goal of 0 reads just
    // "Kills".
    return goal < 1 ? mode->GoalName : fmt::format("{} {}", goal, mode->GoalName);
}

namespace {

// Returns a copy, so the result does not depend on the list living on. An index outside the list,
// negative ones included, gives the fallback, which by default is 0 or an empty value.
template <class T>
T At(const std::vector<T>& list, int index, T fallback = {}) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : fallback;
}

}  // namespace

// Gathers the lobby's present choices. Choices outside their lists do not fail here but come out
// as zero or empty, so CreateRoom tests the scene name and the mode before it uses the result.
RoomProperties hv_Lobby::SelectedRoom() const {
    RoomProperties room;
    if (const hv_GameData* data = GetGameData()) {
        const SceneInfo scene = At(data->AllScenes, CurrentScene);
        room.mapName = scene.ShowName;
        room.sceneName = scene.RealSceneName;
    }
    if (const GameModesEnabled* mode = GetSelectedGameMode()) room.gameMode = mode->gameMode;
    room.goal = GetSelectedRoomGoal();
    room.time = At(RoomTime, r_Time);
    room.maxPing = At(MaxPing, CurrentMaxPing);
    room.maxPlayers = At(maxPlayers, players);
    room.friendlyFire = FriendlyFire;
    room.withBots = withBots;
    room.autoTeamSelection = AutoTeamSelection;
    if (hv_LobbyUI* ui = UI()) room.password = ui->roomPassword();
    return room;
}

// ---------------------------------------------------------------------------------------------- rooms

void hv_Lobby::CreateRoom() {
    const RoomProperties room = SelectedRoom();
    if (room.sceneName.empty() || !GetSelectedGameMode()) {
        if (hv_LobbyUI* ui = UI()) ui->ShowNotice(LobbyRefusal::NoContent);
        return;
    }
    DisconnectChat();
    std::string name = LobbyText::Normalise(hostName, LobbyText::MaxRoomNameLength);
    // A name with nothing left after normalising is replaced by the prefix text with a number from
    // 10 to 998.
    if (name.empty()) name = FormatText(RoomNamePrefix, {std::to_string(RandomInclusive(10, 998))});
    hostName = name;
    justCreatedRoomName = hostName;
    realtime::RoomOptions options = room.CreateRoomOptions(GamePerRounds ? RoundStyle::Rounds : RoundStyle::OneMacht);
    options.emptyRoomTtlMs = 0;
    // A failure here means the request was not even sent. A refusal by the service comes later
    // through OnCreateRoomFailed, and both end in RecoverFromRefusal, which undoes the chat
    // disconnection, the black screen and the stopped music.
    if (auto asked = Client().CreateRoom(hostName, options); !asked)
        return RecoverFromRefusal(asked.error().code, asked.error().message, true);
    if (hv_LobbyUI* ui = UI()) ui->BlackFade(true, 0.33f);
    StopMusic();
}

void hv_Lobby::AutoMatch() {
    // Keeps repeated presses from starting a second search while SeekMatch is still in its 3 s
    // wait.
    if (isSeekingMatch) return;
    isSeekingMatch = true;
    StartCoroutine(SeekMatch());
}

engine::Routine hv_Lobby::SeekMatch() {
    auto seeking = [this](bool shown) {
        if (hv_LobbyUI* ui = UI())
            if (engine::GameObject* s = ui->widgets().seeking.get()) s->SetActive(shown);
    };
    seeking(true);
    co_await engine::WaitForSeconds(3.0f);
    realtime::Hashtable expected;
    expected.Set(realtime::HashKey(PropertiesKeys::RoomPassword), realtime::Value(std::string()));
    if (auto asked = Client().JoinRandomRoom(expected); !asked)
        RecoverFromRefusal(asked.error().code, asked.error().message, false);
    // Reset as soon as the request is out, not when it is answered. The answer arrives separately:
    // a found room in OnJoinedRoom, a failure in OnJoinRandomFailed, which creates a public room
    // when nothing matched.
    isSeekingMatch = false;
    seeking(false);
}

void hv_Lobby::CreatePublicRoom() {
    engine::Debug::Log("No games to join found on matchmaking, creating one.");
    const hv_GameData* data = GetGameData();
    // The draws below need at least one entry in each of these lists. Goal options may be empty
    // and are handled on their own, as may the ping list, which At covers.
    if (!data || data->AllScenes.empty() || GameModes.empty() || maxPlayers.empty() || RoomTime.empty())
        return RecoverFromRefusal(realtime::ErrorCode::InvalidConfig, LobbyRefusal::NoContent, true);
    // The upper bound is excluded: a list of 3 entries draws 0, 1 or 2.
    auto draw = [](size_t count) { return static_cast<size_t>(engine::Random::Range(0, static_cast<int>(count))); };
    const SceneInfo& scene = data->AllScenes[draw(data->AllScenes.size())];
    const GameModesEnabled& mode = GameModes[draw(GameModes.size())];
    RoomProperties room;
    room.mapName = scene.ShowName;
    room.sceneName = scene.RealSceneName;
    room.maxPlayers = maxPlayers[draw(maxPlayers.size())];
    room.time = RoomTime[draw(RoomTime.size())];
    room.gameMode = mode.gameMode;
    room.goal = mode.GameGoalsOptions.empty() ? 0 : mode.GameGoalsOptions[draw(mode.GameGoalsOptions.size())];
    room.autoTeamSelection = mode.AutoTeamSelection;
    room.friendlyFire = false;
    room.maxPing = At(MaxPing, CurrentMaxPing);
    room.withBots = true;  // kept only for the modes with bots
    realtime::RoomOptions options = room.CreateRoomOptions(RoundStyle::OneMacht);
    options.publishUserId = false;
    // Cuts by code points, not bytes, so a multi-byte character is not split. The nick name
    // "Player" with 417 drawn gives "[PUBLIC] Pl417".
    const std::string name =
            fmt::format("[PUBLIC] {}{}", LobbyText::FirstCodePoints(Client().nickName(), 2), RandomInclusive(0, 9998));
    justCreatedRoomName = name;
    if (auto asked = Client().CreateRoom(name, options); !asked)
        return RecoverFromRefusal(asked.error().code, asked.error().message, true);
    if (hv_LobbyUI* ui = UI()) ui->BlackFade(true, 0.33f);
    StopMusic();
}

// A limit of 0 or less means no limit. Otherwise the ping must be strictly below it: with a limit
// of 150, a ping of 149 passes and 150 does not.
bool hv_Lobby::PingAllows(int32_t maxPing) const { return maxPing <= 0 || Client().ping() < maxPing; }

// Ping and fullness are tested before the chat is closed or the screen darkened, so these refusals
// have nothing to undo. A private room stops at the password dialog, and the join continues in
// SetRoomPassworld.
void hv_Lobby::JoinListedRoom(const RoomProperties& room) {
    hv_LobbyUI* ui = UI();
    if (!PingAllows(room.maxPing)) {
        if (ui) ui->ShowPopUpWindow("max room ping");
        return;
    }
    if (hv_RoomInfo::isFull(room.room)) {
        if (ui) ui->ShowNotice(LobbyRefusal::Text(realtime::ErrorCode::RoomFull, {}));
        return;
    }
    if (room.isPrivate()) {
        // Remembered because the dialog later hands over just the password; SetRoomPassworld takes
        // the room from here.
        checkingRoom = room.room.name;
        if (ui) ui->CheckRoomPassword(room.room.name);
        return;
    }
    DisconnectChat();
    if (auto asked = Client().JoinRoom(room.room.name); !asked)
        return RecoverFromRefusal(asked.error().code, asked.error().message, false);
    if (ui) ui->BlackFade(true, 1.0f);
}

// A room that is listed and whose properties can be read takes the same checks as one picked from
// the list. Otherwise the join is sent directly, with checkingRoom set so that OnJoinRoomFailed
// can ask for a password and try the same room.
void hv_Lobby::JoinRoomByName(const std::string& roomName) {
    if (hv_LobbyUI* ui = UI())
        if (const realtime::RoomListing* listed = ui->CachedRoom(roomName))
            if (std::optional<RoomProperties> room = RoomProperties::Read(*listed)) return JoinListedRoom(*room);
    // Not listed here (hidden, or not in the list yet): the service says whether it needs a password.
    checkingRoom = roomName;
    DisconnectChat();
    if (auto asked = Client().JoinRoom(roomName); !asked)
        return RecoverFromRefusal(asked.error().code, asked.error().message, false);
    if (hv_LobbyUI* ui = UI()) ui->BlackFade(true, 1.0f);
}

// Ok means the request was sent; a wrong password is reported later through OnJoinRoomFailed.
// NoRoom covers both a room no longer remembered and a request that could not be sent, the latter
// with its notice already shown.
RoomJoinCheck hv_Lobby::SetRoomPassworld(const std::string& pass) {
    if (!checkingRoom) {
        engine::Debug::Log("Checking room is not assigned more!");
        return RoomJoinCheck::NoRoom;
    }
    hv_LobbyUI* ui = UI();
    // Looked up again because the listing may have changed while the dialog was open: the room can
    // have filled up, or the ping risen. A room that is not listed skips both tests and is left to
    // the service.
    if (const realtime::RoomListing* listed = ui ? ui->CachedRoom(*checkingRoom) : nullptr) {
        if (hv_RoomInfo::isFull(*listed)) return RoomJoinCheck::Full;
        if (std::optional<RoomProperties> room = RoomProperties::Read(*listed); room && !PingAllows(room->maxPing))
            return RoomJoinCheck::PingTooHigh;
    }
    DisconnectChat();
    if (auto asked = Client().JoinRoom(*checkingRoom, pass); !asked) {
        RecoverFromRefusal(asked.error().code, asked.error().message, false);
        return RoomJoinCheck::NoRoom;
    }
    if (ui) ui->BlackFade(true, 1.0f);
    return RoomJoinCheck::Ok;
}

void hv_Lobby::ServerList(const std::vector<realtime::RoomListing>& rooms) {
    if (hv_LobbyUI* ui = UI()) ui->ServerList(rooms);
}

// Needs no knowledge of how far the attempt got: ConnectChat and ResumeMusic do nothing when chat
// or music is already running. The created flag also forgets the name of the room that did not
// come about.
void hv_Lobby::RecoverFromRefusal(realtime::ErrorCode code, const std::string& message, bool created) {
    if (created) justCreatedRoomName.clear();
    if (hv_LobbyUI* ui = UI()) {
        ui->BlackFade(false, 0.5f);
        ui->ShowNotice(LobbyRefusal::Text(code, message));
    }
    ConnectChat();
    ResumeMusic();
}

// ---------------------------------------------------------------------------------------------- callbacks

void hv_Lobby::OnConnected() {
    FirstConnectionMade = true;
    engine::Debug::LogFormat("Server connection established to: {}", Client().settings().regionCode);
}

void hv_Lobby::OnConnectedToMaster() {
    if (!m_pendingStaffPassword.empty()) {
        // A staff sign-in waits for the server's answer before the lobby.
        const std::string password = std::exchange(m_pendingStaffPassword, std::string());
        // Once the request is out, entering the lobby is left to OnStaffLoginResult. The exchange
        // has already emptied the stored password, so a later reconnection does not send it again.
        if (Client().StaffLogin(CachePlayerName, password)) return;
    }
    (void)Client().JoinLobby();
}

void hv_Lobby::OnDisconnected(realtime::ClientDisconnectCause cause) {
    m_pendingStaffPassword.clear();  // a sign-in that never reached the server is typed again
    hv_LobbyUI* ui = UI();
    if (ui) ui->ClearRoomList();
    // A disconnection nobody here asked for is explained to the player and ends there, without
    // dialling a pending region. Those requested by this client go on to the branches below.
    if (cause != realtime::ClientDisconnectCause::ClientRequest) {
        if (ui) {
            ui->BlackFade(false, 1.0f);
            ui->ShowDisconnectWindow(realtime::ToString(cause));
            // Another session holds this name: a new one has to be chosen.
            if (cause == realtime::ClientDisconnectCause::UserIdTaken) ui->ChangeWindow("player name");
        }
        engine::Debug::LogWarningFormat("Failed to connect to server, cause: {}", realtime::ToString(cause));
        return;
    }
    // The order decides: quitting outranks a region change, and a region is dialled only when
    // ChangeServerCloud asked for it. Signing out with a region still stored therefore does not
    // reconnect.
    if (AppQuit) {
        engine::Debug::Log("Disconnect from Server!");
    } else if (PendingRegion == -1) {
        engine::Debug::Log("Disconnect from cloud!");
    } else if (serverchangeRequested) {
        engine::Debug::Log("Changing server!");
        ConnectToPendingRegion();
    } else {
        engine::Debug::Log("Disconnect from Server.");
    }
}

// The common arrival point after a connection, a staff login or leaving a room, so it resets what
// an earlier attempt left behind: the room names, the room list, the black screen and the music.
void hv_Lobby::OnJoinedLobby() {
    engine::Debug::LogFormat("Player joined to the lobby: {}", Client().userId());
    // Back from a room (a waiting room included) the music stopped at the room's creation plays again.
    ResumeMusic();
    justCreatedRoomName.clear();
    checkingRoom.reset();
    if (hv_LobbyUI* ui = UI()) {
        ui->ClearRoomList();
        // Back from a waiting room the screen is black and every window hidden.
        if (ui->isBlackShown()) ui->BlackFade(false, 0.5f);
        ui->ShowKickNotices();
        ui->Home();
        ui->ShowLoading(std::string(hv_GameTexts::ConnectingToGameServer), true, 2.0f);
    }
    ConnectChat();
    // Each arrival proposes a fresh room name, replacing what was in the field. It is set without
    // notifying, and CreateRoom uses it unless the player changes it.
    hostName = FormatText(RoomNamePrefix, {std::to_string(RandomInclusive(10, 998))});
    if (hv_LobbyUI* ui = UI())
        if (engine::InputField* field = ui->widgets().roomNameField.get()) field->SetTextWithoutNotify(hostName);
    realtime::Hashtable team;
    // Overwrites the team from an earlier room, so the player does not enter the next one still
    // marked with it.
    team.Set(realtime::HashKey(PropertiesKeys::TeamKey), realtime::Value(std::string(ToString(Team::None))));
    (void)Client().SetLocalPlayerProperties(team);
}

void hv_Lobby::OnRoomListUpdate(const std::vector<realtime::RoomListing>& changes) {
    engine::Debug::LogFormat("We received a new room list, total rooms: {}", changes.size());
    ServerList(changes);
}

// With the waiting room method the player stays in this scene and the map is not loaded here.
// Otherwise MoveToMap takes over.
void hv_Lobby::OnJoinedRoom() {
    checkingRoom.reset();
    StopMusic();
    if (hv_LobbyUI* ui = UI()) ui->ClosePasswordDialog();
    const hv_GameData* data = GetGameData();
    if (data && data->lobbyJoinMethod == LobbyJoinMethod::WaitingRoom) {
        DisconnectChat();
        return;
    }
    engine::Debug::Log("We have joined a room.");
    StartCoroutine(MoveToMap());
}

// Rejoining the lobby brings OnJoinedLobby, which restores the window, the chat and the music.
void hv_Lobby::OnLeftRoom() { (void)Client().JoinLobby(); }

void hv_Lobby::BackFromWaitingRoom() {
    if (!Client().isConnected()) return;  // OnDisconnected shows why
    if (hv_LobbyUI* ui = UI()) {
        // A fade of 0 s, and only when the screen is not black yet. OnJoinedLobby sees the black
        // screen and lifts it once the lobby is reached.
        if (!ui->isBlackShown()) ui->BlackFade(true, 0.0f);
        ui->ShowLoading(std::string(hv_GameTexts::ConnectingToGameServer), false);
    }
}

engine::Routine hv_Lobby::MoveToMap() {
    DisconnectChat();
    // Also ends when the client is gone or the connection lost, as the room would then not be
    // reached and the wait would not finish. The test after it tells these cases apart.
    co_await engine::WaitUntil([] {
        const realtime::RoomClient* client = FindRoomClient();
        return !client || client->inRoom() || !client->isConnected();
    });
    if (!Client().inRoom()) co_return;
    const std::optional<RoomProperties> room = RoomProperties::Read(Client().currentRoom());
    // Properties that cannot be read give an empty name, which IsGameMap refuses, so that case
    // takes the same way out as an unknown map.
    const std::string scene = room ? room->sceneName : std::string();
    // Only a map of the game may be loaded: another client wrote the room's properties.
    if (!IsGameMap(scene) || !realtime::Network::LoadLevel(scene)) {
        // The name comes from another client, so it is normalised with a limit of 64 before it is
        // written to the log.
        engine::Debug::LogErrorFormat("The room's map \"{}\" is not a map of this game: the room is left.",
                                      LobbyText::Normalise(scene, 64));
        (void)Client().LeaveRoom();
        if (hv_LobbyUI* ui = UI()) {
            ui->BlackFade(false, 0.5f);
            ui->ShowNotice(LobbyRefusal::UnknownMap);
        }
    }
}

void hv_Lobby::OnCreateRoomFailed(realtime::ErrorCode code, const std::string& message) {
    RecoverFromRefusal(code, message, true);
}

// The two password cases keep checkingRoom, because the reopened dialog goes through
// SetRoomPassworld again for the same room. Other failures close the dialog and forget the room
// before the usual recovery.
void hv_Lobby::OnJoinRoomFailed(realtime::ErrorCode code, const std::string& message) {
    hv_LobbyUI* ui = UI();
    if (ui && code == realtime::ErrorCode::PasswordRequired && checkingRoom) {
        ui->BlackFade(false, 0.5f);
        ui->CheckRoomPassword(*checkingRoom);
        return;
    }
    if (ui && code == realtime::ErrorCode::WrongPassword && checkingRoom) {
        ui->BlackFade(false, 0.5f);
        ui->CheckRoomPassword(*checkingRoom);
        ui->ShowPasswordMessage(LobbyRefusal::Text(code, message));
        ConnectChat();
        return;
    }
    if (ui) ui->ClosePasswordDialog();
    checkingRoom.reset();
    RecoverFromRefusal(code, message, false);
}

void hv_Lobby::OnJoinRandomFailed(realtime::ErrorCode code, const std::string& message) {
    // Finding no match is an expected outcome of the search, not an error to show: the player gets
    // a public room of their own instead.
    if (code == realtime::ErrorCode::NoMatchFound) return CreatePublicRoom();
    RecoverFromRefusal(code, message, false);
}

}  // namespace game
