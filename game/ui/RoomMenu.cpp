/*
 * Turns key presses, button calls and match events into the local player's state: his side, the
 * open menu, the cursor lock, and when he spawns or leaves. OnUpdate polls input, while spawn,
 * death and left-room events arrive through subscriptions held between OnEnable and OnDisable. The
 * game manager and the menu screens are looked up on each use and may be null. A side choice
 * either spawns at once or sets waiting flags that OnUpdate resolves once the next round runs.
 * OnLeftRoom hands over to the fade or the lobby scene.
 */
#include "game/ui/RoomMenu.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/input/Cursor.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/cameras/SpectatorCamera.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/NetworkEventPayloads.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "game/player/PlayerNetwork.h"
#include "game/ui/MatchMenuScreens.h"
#include "game/ui/SideChoice.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

struct RoomMenuStatics {
    game::PlayerClass playerClass = game::PlayerClass::Assault;
};

void LockCursor(bool locked) {
    engine::Cursor::setLockState(locked ? engine::CursorLockMode::Locked : engine::CursorLockMode::None);
}

// The kill-feed line that tells everyone the local player entered the match (or a side).
void AnnounceJoin(GameMode mode, Team team, const std::string& sideName) {
    const std::string nick = realtime::Network::nickName();
    // Free-for-all sends one finished sentence. The other modes send the nick name, the text and
    // the team separately, so the side's name matters only there.
    const realtime::Hashtable content =
            mode == GameMode::FFA
                    ? MakeMessageContent(fmt::format("{0} {1}", nick, hv_GameTexts::JoinedInMatch))
                    : MakeTeamHighlightContent(nick, fmt::format("{0} {1}", hv_GameTexts::JoinIn, sideName), team);
    // A failed send is logged and nothing more, so joining goes on without the line.
    if (const auto sent = realtime::Network::RaiseEvent(PropertiesKeys::KillFeedEvent, realtime::Value(content),
                                                        hv_NetworkEvents::EventsAll());
        !sent)
        engine::Debug::LogWarningFormat("The join line was not sent: {}", sent.error().ToString());
}

}  // namespace

hv_RoomMenu* hv_RoomMenu::Instance() { return SceneInstance<hv_RoomMenu>(); }

game::PlayerClass& hv_RoomMenu::PlayerClass() { return engine::WorldStatic<RoomMenuStatics>().playerClass; }

hv_GameManager* hv_RoomMenu::Manager() const { return hv_GameManager::Instance(); }

MatchMenuScreens* hv_RoomMenu::Screens() const { return MatchMenuScreens::Instance(); }

bool hv_RoomMenu::isPaused() const {
    const MatchMenuScreens* screens = Screens();
    return screens && screens->menuState() != MenuState::Closed;
}

// ---------------------------------------------------------------------------------------------- lifecycle

void hv_RoomMenu::Awake() {
    hv_ManagedBehaviour::Awake();
    // ToggleScoreboard starts and cancels this call by its name, so the string must match there.
    // It is registered before the connection test and therefore exists offline too.
    DefineInvokable("UpdateScoreboard", [this] {
        if (auto* screens = Screens()) screens->UpdateScoreboard();
    });
    // Without a connection the look settings keep the values from their declarations, and the
    // screens are left as they are.
    if (!isConnected()) return;
    ShowWarningPing = false;
    PlayerClass() = hv_Extensions::GetSavePlayerClass();
    // The look settings the lobby stored, for movement and weapons.
    const hv_GameData* data = hv_GameData::Instance();
    // Stored preferences win over the game data's defaults, and a scene without game data falls
    // back to default-constructed settings.
    const DefaultSettingsData defaults = data ? data->DefaultSettings : DefaultSettingsData{};
    m_sensitive = engine::PlayerPrefs::GetFloat(PropertiesKeys::Sensitivity, defaults.DefaultSensitivity);
    SensitivityAim = engine::PlayerPrefs::GetFloat(PropertiesKeys::SensitivityAim, defaults.DefaultSensitivityAim);
    WeaponCameraFog = engine::PlayerPrefs::GetInt(PropertiesKeys::WeaponFov, defaults.DefaultWeaponFoV);
    m_imv = PropertiesKeys::GetBoolPrefs(PropertiesKeys::InvertMouseVertical, false);
    m_imh = PropertiesKeys::GetBoolPrefs(PropertiesKeys::InvertMouseHorizontal, false);
    if (auto* screens = Screens()) {
        screens->ShowHUD(false);
        screens->LoadSettings();
    }
}

void hv_RoomMenu::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    // The ids are kept because OnDisable needs them to remove exactly these handlers; each enable
    // adds a fresh set.
    m_spawnSub = hv_EventHandler::onLocalPlayerSpawn().Add(*this, [this] {
        if (auto* screens = Screens()) screens->ShowHUD(true);
    });
    m_deathSub = hv_EventHandler::onLocalPlayerDeath().Add(*this, [this] {
        if (auto* screens = Screens()) screens->ShowHUD(false);
    });
    m_leftSub = hv_NetworkCallbacks::LeftRoom().Add(*this, [this] { OnLeftRoom(); });
}

void hv_RoomMenu::OnDisable() {
    hv_EventHandler::onLocalPlayerSpawn().Remove(m_spawnSub);
    hv_EventHandler::onLocalPlayerDeath().Remove(m_deathSub);
    hv_NetworkCallbacks::LeftRoom().Remove(m_leftSub);
    m_spawnSub = m_deathSub = m_leftSub = 0;
    hv_ManagedBehaviour::OnDisable();
}

void hv_RoomMenu::OnUpdate() {
    hv_GameManager* manager = Manager();
    // Refreshed before any key is handled, because TogglePause, the scoreboard test and
    // SpawnAfterTheRound all read it in the same update.
    isFinish = manager && manager->GameFinish;
    MatchMenuScreens* screens = Screens();

    if (hv_Game::Input::GetKeyDown(PauseMenuKey)) TogglePause();
    if (screens && !screens->isMenuActive() && !isFinish) {
        if (hv_Game::Input::GetKeyDown(ScoreboardKey)) ToggleScoreboard(true);
        if (hv_Game::Input::GetKeyUp(ScoreboardKey)) ToggleScoreboard(false);
    }
    // Until a side is chosen the view circles slowly. Scaling by the frame time makes the speed
    // independent of frame rate: at 5 degrees per second a full turn takes 72 seconds. World space
    // keeps the turn around the vertical even if the object is tilted.
    if (!m_isPlaying && !SpectatorMode && RotateCamera)
        transform().Rotate(engine::Vector3::up(), CameraRotationSpeed * engine::Time::deltaTime(),
                           engine::Space::World);
    if (m_isPlaying && screens && screens->ClassButtons && hv_Game::Input::GetKeyDown(ChangeClassKey)) {
        const hv_GameData* data = hv_GameData::Instance();
        // The key is ignored while the player is chatting, so typing that letter does not open the
        // class buttons.
        if (!data || !data->isChating) {
            m_showButtons = !m_showButtons;
            screens->ShowClassButtons(m_showButtons);
            LockCursor(!m_showButtons);
        }
    }
    // TogglePause refuses to act while spectating, so here the pause key's usual job is replaced
    // by freeing the cursor.
    if (SpectatorMode && hv_Game::Input::GetKeyUp(engine::KeyCode::Escape)) LockCursor(false);
    SpawnAfterTheRound();
}

// ---------------------------------------------------------------------------------------------- pause

void hv_RoomMenu::OnPause() { TogglePause(); }

void hv_RoomMenu::TogglePause() {
    hv_GameManager* manager = Manager();
    MatchMenuScreens* screens = Screens();
    // The menu can be toggled only by a player who has entered the game, during a round and
    // outside spectator mode. Otherwise nothing changes, the cursor and crosshair included.
    if (!screens || !manager || !manager->alreadyEnterInGame() || isFinish || SpectatorMode) return;
    // Menu, cursor, crosshair and touch controls all follow this one value, which keeps them in
    // step.
    const bool open = !screens->isMenuActive();
    screens->ShowMenu(open);
    LockCursor(!open);
    if (auto* ui = hv_UIReferences::Instance()) ui->ShowCrosshair(!open);
    // The touch controls go with the open menu and come back when it closes.
    engine::GameObject* controls = ControlManager ? ControlManager.get() : screens->ControlManager.get();
    if (controls) controls->SetActive(!open);
}

void hv_RoomMenu::ToggleScoreboard(bool show) {
    MatchMenuScreens* screens = Screens();
    if (!screens) return;
    if (show) {
        screens->SetMenuState(MenuState::Scoreboard);
        // Cancelling first keeps a repeated show from stacking a second timer. The refresh then
        // runs after one second and every second from there on.
        CancelInvoke("UpdateScoreboard");
        InvokeRepeating("UpdateScoreboard", 1.0f, 1.0f);
    } else if (screens->menuState() == MenuState::Scoreboard) {
        screens->SetMenuState(MenuState::Closed);
        CancelInvoke("UpdateScoreboard");
    }
}

// ---------------------------------------------------------------------------------------------- sides

void hv_RoomMenu::JoinTeam(int id) {
    hv_GameManager* manager = Manager();
    if (!manager) {
        engine::Debug::LogWarning("JoinTeam: the scene has no game manager.");
        return;
    }
    const hv_GameData* data = hv_GameData::Instance();
    const GameMode mode = GetGameModeUpdated();
    Team team = Team::None;
    switch (id) {
    // "JOIN" lets the game choose: in a team mode a team, never the one-team side.
    case 0: team = AutomaticSide(mode == GameMode::FFA); break;
    case 1: team = Team::Team1; break;
    case 2: team = Team::Team2; break;
    default: break;
    }
    // This general name stays in place when the side is neither of the two teams. Without game
    // data the fixed team names are used.
    std::string sideName = "Team";
    if (team == Team::Team1) sideName = data ? data->Team1Name : "Team1";
    if (team == Team::Team2) sideName = data ? data->Team2Name : "Team2";
    AnnounceJoin(mode, team, sideName);
    showMenu = false;
    LockCursor(true);
    m_isPlaying = true;
    if (auto* screens = Screens()) screens->ShowSideMenu(false);

    // A mode without a row spawns at once.
    const GameModesEnabled* row = hv_Extensions::GetGameModeInfo(mode);
    // Waiting applies only if the mode asks for it and a round is running; joining before the
    // round starts spawns at once.
    if (row && row->onRoundStartedSpawn == OnRoundStartedSpawn::WaitUntilRoundFinish &&
        manager->GameMatchState == MatchState::Playing) {
        if (onWaitUntilRoundFinish) onWaitUntilRoundFinish(team);
        // The later spawn call takes no side, so the choice is recorded on the player and in the
        // manager now.
        hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), team);
        manager->LocalPlayerTeam = team;
        hv_GameManager::Statics().Joined = true;
        m_waitingForRound = true;
        // Cleared so that only a round end seen after this choice can release the player.
        m_roundEndedWhileWaiting = false;
        return;
    }
    manager->SpawnPlayer(team);
}

// A player parked until the round's end is spawned with his side once the next round runs.
void hv_RoomMenu::SpawnAfterTheRound() {
    // Works in two stages over many updates: first it must see the round finished, then a match
    // that is playing again. A player who joins mid-round sees Playing straight away, and without
    // the first stage he would spawn in that same round.
    if (!m_waitingForRound) return;
    if (isFinish) {
        m_roundEndedWhileWaiting = true;
        return;
    }
    if (!m_roundEndedWhileWaiting) return;
    hv_GameManager* manager = Manager();
    if (!manager || manager->GameMatchState != MatchState::Playing) return;
    // Both flags are cleared before the spawn, so the next update does not ask for another.
    m_waitingForRound = false;
    m_roundEndedWhileWaiting = false;
    manager->SpawnPlayerWithCurrentTeam();
}

// Brings the menu, cursor and playing flag to the state after a side choice. It neither picks a
// side nor spawns, which is left to the caller.
void hv_RoomMenu::OnAutoTeam() {
    LockCursor(true);
    m_isPlaying = true;
    showMenu = false;
    if (auto* screens = Screens()) {
        screens->ShowSideMenu(false);
        screens->ShowClassButtons(false);
    }
}

void hv_RoomMenu::SelectClass(game::PlayerClass playerClass) {
    // The first assignment changes the class for this world; the saved copy is for Awake to load
    // in a later match.
    PlayerClass() = playerClass;
    hv_Extensions::SavePlayerClass(playerClass);
    ChangeClass();
}

void hv_RoomMenu::ChangeClass() {
    hv_GameManager* manager = Manager();
    if (m_isPlaying && manager && manager->alreadyEnterInGame()) {
        if (auto* screens = Screens()) screens->ShowClassButtons(false);
        LockCursor(true);
    }
    // Reset even when the player is not in the game, so the next press of the class key opens the
    // buttons instead of closing them.
    m_showButtons = false;
}

// ---------------------------------------------------------------------------------------------- spectating

void hv_RoomMenu::OnSpectator(bool active) {
    SpectatorMode = active;
    hv_PlayerNetwork::SpectatorMode() = active;  // name tags show over everyone while spectating
    LockCursor(active);
    if (auto* screens = Screens()) screens->ShowStopSpectating(active);
    engine::Camera* camera = GetComponentInChildren<engine::Camera>(true);
    if (camera) {
        // Spectating starts from the parent's orientation, whatever rotation the camera had
        // before.
        if (active) camera->transform().setLocalRotation(engine::Quaternion::identity());
        camera->setEnabled(active);
    }
    // The free-flying controls go with the camera.
    if (auto* flying = GetComponentInChildren<hv_SpectatorCamera>(true)) flying->setEnabled(active);
    // Past this point spectating has just ended with a spawn pending. The request is cleared
    // first, so it is served once.
    if (active || !WaitForSpectator) return;
    // The spawn asked for while spectating happens now (the manager still refuses it after the match).
    WaitForSpectator = false;
    if (hv_GameManager* manager = Manager()) manager->SpawnPlayerWithCurrentTeam();
}

// ---------------------------------------------------------------------------------------------- suicide, leaving

void hv_RoomMenu::Suicide() {
    const int32_t viewID = hv_GameManager::Statics().LocalPlayerViewID;
    realtime::NetworkView* view = FindPlayerView(viewID);
    if (!view) {
        engine::Debug::LogError("This view " + std::to_string(viewID) + " is not found");
        return;
    }
    // The result is kept and tested further down, because the cursor and menu are restored whether
    // or not the suicide was accepted.
    const bool done = hv_EventHandler::RequestLocalSuicide(viewID);
    LockCursor(true);
    showMenu = false;
    if (auto* screens = Screens(); screens && screens->isMenuActive()) TogglePause();
    // A refused suicide (dead, protected, waiting match) is no suicide: it never counts.
    if (!done || !view->isMine()) return;
    GameManagerStatics& statics = hv_GameManager::Statics();
    // The counter is raised before the comparison: the first two suicides give 1 and 2 and return,
    // the third gives 3 and goes on to leave the room.
    if (++statics.SuicideCount <= 2) return;
    m_isPlaying = false;
    statics.isLocalAlive = false;
    LockCursor(false);
    // When connected, leaving the room leads to OnLeftRoom through the LeftRoom subscription.
    // Offline there is no room to leave, so the lobby is loaded directly.
    if (realtime::Network::isConnected())
        (void)realtime::Network::LeaveRoom();
    else
        engine::SceneManager::LoadScene(LobbySceneName());
}

void hv_RoomMenu::LeftOfRoom() {
    if (!realtime::Network::isConnected()) {
        engine::SceneManager::LoadScene(LobbySceneName());
        return;
    }
    if (!realtime::Network::inRoom()) {
        engine::Debug::LogWarning("LeftOfRoom: not in a room.");
        return;
    }
    // The slot is kept for the room's player time to live, when it has one.
    const bool keepSlot = realtime::Network::room().settings().playerTtlMs > 0;
    // A failed request is only logged, and the player stays where he is with the menu still
    // working.
    if (const auto left = realtime::Network::LeaveRoom(keepSlot); !left)
        engine::Debug::LogWarningFormat("Leaving the room failed: {}", left.error().ToString());
}

void hv_RoomMenu::OnLeftRoom() {
    // The flag is never reset, so a second notice cannot start another fade or scene load.
    if (m_leaving) return;
    m_leaving = true;
    engine::Debug::Log("OnLeftRoom (local)");
    setEnabled(false);
    // With screens present the one-second fade takes over and no scene is loaded here; without
    // them the lobby is loaded at once.
    if (auto* screens = Screens())
        screens->FinalFade(true, 1.0f);
    else
        engine::SceneManager::LoadScene(LobbySceneName());
}

// ---------------------------------------------------------------------------------------------- look settings

void hv_RoomMenu::SetIMV(bool value) {
    // The member takes effect in the running match, and the stored value under the same key is
    // what Awake reads next time.
    m_imv = value;
    PropertiesKeys::SetBoolPrefs(PropertiesKeys::InvertMouseVertical, value);
}

void hv_RoomMenu::SetIMH(bool value) {
    m_imh = value;
    PropertiesKeys::SetBoolPrefs(PropertiesKeys::InvertMouseHorizontal, value);
}

}  // namespace game
