#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Ref.h"
#include "engine/input/KeyCode.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace game {

class hv_GameManager;
class MatchMenuScreens;

/// The local player's control centre in a match: takes the choice of side and spawns him (or parks him until
/// the round ends), toggles the pause menu and the scoreboard, switches spectator mode, changes the loadout
/// class, commits suicide, leaves the room, and keeps the look settings. One per match scene.
///
/// Suicide goes to the local player's health manager through hv_EventHandler::RequestLocalSuicide: only a
/// suicide the health manager carried out counts towards the third-suicide removal.
class hv_RoomMenu : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_RoomMenu)

    /// The scene's menu; null when there is none.
    static hv_RoomMenu* Instance();
    /// The loadout class in force (per world); read by the loadout manager at the next spawn.
    static game::PlayerClass& PlayerClass();

    engine::Ref<engine::GameObject> ControlManager;
    float m_sensitive = 2.0f;
    float SensitivityAim = 2.0f;
    int WeaponCameraFog = 60;
    bool ShowWarningPing = false;
    /// The side selection is showing; cleared when a side is chosen.
    bool showMenu = true;
    /// The round is over (the game manager's GameFinish); blocks pause and scoreboard.
    bool isFinish = false;
    bool SpectatorMode = false;
    /// A spawn was asked for while spectating; it happens when spectating ends.
    bool WaitForSpectator = false;
    engine::KeyCode ScoreboardKey = engine::KeyCode::N;
    engine::KeyCode PauseMenuKey = engine::KeyCode::Escape;
    engine::KeyCode ChangeClassKey = engine::KeyCode::M;
    bool RotateCamera = true;
    float CameraRotationSpeed = 5.0f;  // degrees per second
    float DelayLeave = 1.5f;           // s
    /// Told the side chosen while the player must wait for the round to end.
    std::function<void(Team)> onWaitUntilRoundFinish;

    bool isPlaying() const { return m_isPlaying; }
    /// The interface's menu state is not the closed one (the scoreboard counts).
    bool isPaused() const;
    bool isMenuOpen() const { return isPaused(); }
    /// The player chose a side during a running round of a wait-until-round-end mode and waits for the next.
    bool isWaitingForNextRound() const { return m_waitingForRound; }
    bool imv() const { return m_imv; }
    bool imh() const { return m_imh; }
    /// Store the look inversion under "qarn.settings.imv" / "qarn.settings.imh".
    void SetIMV(bool value);
    void SetIMH(bool value);

    /// Side buttons: 0 automatic / one team, 1 Team1, 2 Team2.
    void JoinTeam(int id);
    void OnAutoTeam();
    /// Chooses and stores a loadout class (the class buttons); it takes effect at the next spawn.
    void SelectClass(game::PlayerClass playerClass);
    void ChangeClass();
    void OnSpectator(bool active);
    /// The pause toggle (pause key or button).
    void OnPause();
    void Suicide();
    void LeftOfRoom();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void TogglePause();
    void ToggleScoreboard(bool show);
    void OnLeftRoom();
    void SpawnAfterTheRound();
    hv_GameManager* Manager() const;
    MatchMenuScreens* Screens() const;

    bool m_isPlaying = false;
    bool m_showButtons = false;
    bool m_imv = false, m_imh = false;
    bool m_waitingForRound = false;
    bool m_roundEndedWhileWaiting = false;
    bool m_leaving = false;
    SubscriptionId m_spawnSub = 0, m_deathSub = 0, m_leftSub = 0;
};

}  // namespace game
