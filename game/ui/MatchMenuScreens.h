#pragma once
// The screens the in-match menu drives: the side selection, the pause menu with its settings, the class
// buttons, the scoreboard, the heads-up display switch and the final fade that returns to the lobby. Every
// widget has a fixed object name, so tests and the headless runner drive it with engine::UIQuery
// ("SideMenu/JoinTeam1", "PauseMenu/SuicideButton", "PauseMenu/Settings/VolumeSlider" ...).
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
class GameObject;
class Slider;
class Text;
class Toggle;
}  // namespace engine

namespace game {

class hv_RoomMenu;

/// What the menu screens show over the match.
enum class MenuState { Closed, Paused, Scoreboard };
std::string_view ToString(MenuState state);

class MatchMenuScreens : public engine::Behaviour {
public:
    /// The scene's screens; null when there is none.
    static MatchMenuScreens* Instance();

    engine::Ref<engine::GameObject> SideMenu, PauseMenu, ClassButtons, Scoreboard, HUD, ControlManager;
    /// The "STOP SPECTATING" button, shown only while the local player spectates.
    engine::Ref<engine::GameObject> StopSpectating;
    engine::Ref<engine::Text> ScoreboardText;
    engine::Ref<engine::Slider> VolumeSlider, BackgroundVolumeSlider;
    engine::Ref<engine::Toggle> InvertVertical, InvertHorizontal;
    engine::Ref<engine::CanvasGroup> FinalCover;

    MenuState menuState() const { return m_state; }
    /// The pause menu is open (or closed).
    bool isMenuActive() const { return m_state == MenuState::Paused; }
    /// Opens or closes the pause menu.
    void ShowMenu(bool show);
    /// Sets the state the screens show (the scoreboard included).
    void SetMenuState(MenuState state);
    void ShowSideMenu(bool show);
    void ShowStopSpectating(bool show);
    void ShowClassButtons(bool show);
    bool areClassButtonsShown() const;
    void ShowHUD(bool show);
    bool isHUDShown() const;
    /// The standings of the room's players, one escaped line each.
    void UpdateScoreboard();
    /// Fades the cover in over `seconds`; with `leave`, the lobby scene (MainMenuScene) is loaded at its end.
    void FinalFade(bool leave, float seconds);
    /// Stored settings into the settings widgets, without notifying (the sliders keep their fixed range).
    void LoadSettings();

protected:
    void Awake() override;

private:
    MenuState m_state = MenuState::Closed;
};

/// The lobby scene the match returns to (the settings asset's MainMenuScene).
std::string LobbySceneName();

/// Builds the menu into the active scene: the "RoomMenuUI" canvas with its screens and the "RoomMenu" object
/// (with its "SpectatorCamera" child), every button wired to the menu.
hv_RoomMenu& BuildRoomMenu();

}  // namespace game
