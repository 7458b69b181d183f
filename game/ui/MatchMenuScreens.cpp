/*
 * Builds the in-match menu's interface and switches its screens. BuildRoomMenu() creates the menu
 * object, the spectator camera and the canvas, connects the buttons to the menu and stores the
 * widgets in MatchMenuScreens. After that, callers choose a menu state or show single panels,
 * while the volume sliders write straight to the stored preferences. LoadSettings() goes the other
 * way, from the preferences to the widgets, and does so without notifying, so that loading is not
 * taken for a change by the player.
 */
#include "game/ui/MatchMenuScreens.h"

#include <fmt/format.h>

#include "engine/audio/AudioListener.h"
#include "engine/core/World.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilder.h"
#include "game/cameras/SpectatorCamera.h"
#include "game/core/GameData.h"
#include "game/core/SceneInstance.h"
#include "game/match/MatchStandings.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/PlayerText.h"
#include "game/ui/RoomMenu.h"
#include "game/ui/WidgetRefs.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

// A stored volume: the slider's range is fixed, so lowering it never limits how high it can go later.
struct VolumeSetting {
    std::string_view key;
    bool master;  // also the listener's master volume
};
constexpr VolumeSetting Volume{PropertiesKeys::Volume, true};
constexpr VolumeSetting BackgroundVolume{PropertiesKeys::BackgroundVolume, false};
constexpr float DefaultBackgroundVolume = 0.3f;

// The fallback applies while nothing is stored: the settings' default for the master volume, or 1
// without the settings, and a fixed 0.3 for the background volume.
float StoredVolume(const VolumeSetting& setting) {
    const hv_GameData* data = hv_GameData::Instance();
    const float fallback =
            setting.master ? (data ? data->DefaultSettings.DefaultVolume : 1.0f) : DefaultBackgroundVolume;
    return engine::PlayerPrefs::GetFloat(setting.key, fallback);
}

// Runs on each change of a slider. The master volume is heard at once through the listener, while
// the background volume is just stored here.
void StoreVolume(const VolumeSetting& setting, float value) {
    engine::PlayerPrefs::SetFloat(setting.key, value);
    if (setting.master) engine::AudioListener::setVolume(value);
    (void)engine::PlayerPrefs::Save();
}

// Reads the object's own switch and not its parents', so a panel under a hidden parent still
// counts as active. A missing object counts as inactive.
bool IsActive(const engine::Ref<engine::GameObject>& object) {
    const auto* o = object.get();
    return o && o->activeSelf();
}

engine::GameObject& Panel(const std::string& name, engine::Transform& parent, bool active) {
    engine::GameObject& panel = engine::UIBuilder::CreateElement(name, &parent);
    panel.SetActive(active);
    return panel;
}

// The handler is moved into the button and runs long after this call, so it must not capture
// references to locals of the caller.
engine::Button& AddButton(const std::string& name, engine::Transform& parent, const std::string& label,
                          std::function<void()> onClick) {
    engine::GameObject& object = engine::UIBuilder::CreateElement(name, &parent);
    auto& button = object.AddComponent<engine::Button>();
    engine::UIBuilder::CreateElement("Label", &object.transform()).AddComponent<engine::Text>().setText(label);
    button.onClick.AddListener(std::move(onClick));
    return button;
}

engine::Slider& AddSlider(const std::string& name, engine::Transform& parent) {
    auto& slider = engine::UIBuilder::CreateElement(name, &parent).AddComponent<engine::Slider>();
    slider.setMinValue(0.0f);
    slider.setMaxValue(1.0f);
    return slider;
}

engine::Toggle& AddToggle(const std::string& name, engine::Transform& parent) {
    return engine::UIBuilder::CreateElement(name, &parent).AddComponent<engine::Toggle>();
}

}  // namespace

std::string_view ToString(MenuState state) {
    switch (state) {
    case MenuState::Closed: return "Closed";
    case MenuState::Paused: return "Paused";
    case MenuState::Scoreboard: return "Scoreboard";
    }
    // Reached for a value outside the enumerators, such as one cast from a number.
    return "";
}

// The fixed name is used when the settings are absent, so that leaving still has a scene to load.
std::string LobbySceneName() {
    const hv_GameData* data = hv_GameData::Instance();
    return data ? data->MainMenuScene : std::string("MainMenu");
}

MatchMenuScreens* MatchMenuScreens::Instance() { return SceneInstance<MatchMenuScreens>(); }

void MatchMenuScreens::Awake() { LoadSettings(); }

void MatchMenuScreens::ShowMenu(bool show) { SetMenuState(show ? MenuState::Paused : MenuState::Closed); }

// Both panels are set from the same state, so at most one of them is shown. The rows are read on
// entering the scoreboard state; later changes in the standings need another call of
// UpdateScoreboard().
void MatchMenuScreens::SetMenuState(MenuState state) {
    m_state = state;
    SetShown(PauseMenu, state == MenuState::Paused);
    SetShown(Scoreboard, state == MenuState::Scoreboard);
    if (state == MenuState::Scoreboard) UpdateScoreboard();
}

void MatchMenuScreens::ShowSideMenu(bool show) { SetShown(SideMenu, show); }

void MatchMenuScreens::ShowStopSpectating(bool show) { SetShown(StopSpectating, show); }

void MatchMenuScreens::ShowClassButtons(bool show) { SetShown(ClassButtons, show); }

bool MatchMenuScreens::areClassButtonsShown() const { return IsActive(ClassButtons); }

void MatchMenuScreens::ShowHUD(bool show) { SetShown(HUD, show); }

bool MatchMenuScreens::isHUDShown() const { return IsActive(HUD); }

// Rebuilds the whole text, one row per standing in the order Read() returns them: name, kills,
// deaths, score. Outside a room there are no rows, so the old text is cleared.
void MatchMenuScreens::UpdateScoreboard() {
    auto* text = ScoreboardText.get();
    if (!text) return;
    std::string rows;
    if (realtime::Network::inRoom())
        for (const MatchStanding& s : MatchStandings::Read(MatchStandings::ByTeam()))
            rows += fmt::format("{}  {}  {}  {}\n", DisplayPlayerText(s.name, MaxShownNameLength), s.kills, s.deaths,
                                s.score);
    text->setText(std::move(rows));
}

// Covers the screen over the given seconds and, when leaving, loads the lobby once the fade is
// complete. Without a cover no completion would ever be reported, so the lobby is loaded at once.
void MatchMenuScreens::FinalFade(bool leave, float seconds) {
    auto* cover = FinalCover.get();
    if (!cover) {
        if (leave) engine::SceneManager::LoadScene(LobbySceneName());
        return;
    }
    // The cover is built inactive, so it is switched on first, at zero opacity to keep it from
    // flashing up.
    cover->gameObject().SetActive(true);
    cover->setAlpha(0.0f);
    if (leave) {
        // Earlier listeners are removed so that a repeated call does not load the lobby twice. The
        // new one is added before FadeTo(), so even a fade that completes at once is noticed.
        cover->onFadeComplete.RemoveAllListeners();
        cover->onFadeComplete.AddListener([] { engine::SceneManager::LoadScene(LobbySceneName()); });
    }
    cover->FadeTo(1.0f, seconds);
}

void MatchMenuScreens::LoadSettings() {
    if (auto* slider = VolumeSlider.get()) slider->SetValueWithoutNotify(StoredVolume(Volume));
    if (auto* slider = BackgroundVolumeSlider.get()) slider->SetValueWithoutNotify(StoredVolume(BackgroundVolume));
    // Both inversions count as off while nothing is stored.
    if (auto* toggle = InvertVertical.get())
        toggle->SetIsOnWithoutNotify(PropertiesKeys::GetBoolPrefs(PropertiesKeys::InvertMouseVertical, false));
    if (auto* toggle = InvertHorizontal.get())
        toggle->SetIsOnWithoutNotify(PropertiesKeys::GetBoolPrefs(PropertiesKeys::InvertMouseHorizontal, false));
}

// ---------------------------------------------------------------------------------------------- scene

hv_RoomMenu& BuildRoomMenu() {
    // Every part exists before the first creation hook runs (the menu takes its screens at creation).
    engine::World& world = engine::World::current();
    world.BeginConstruction();
    engine::GameObject& menuObject = engine::GameObject::Create("RoomMenu");
    auto& menu = menuObject.AddComponent<hv_RoomMenu>();
    engine::GameObject& spectator = engine::GameObject::Create("SpectatorCamera");
    spectator.transform().SetParent(&menuObject.transform(), false);
    // The camera and its control start disabled, so the spectator view stays out of the way until
    // it is switched on.
    spectator.AddComponent<engine::Camera>().setEnabled(false);
    spectator.AddComponent<hv_SpectatorCamera>().setEnabled(false);
    // The canvas is an object of its own and may outlive the menu, so the handlers hold this
    // reference in place of a plain pointer and do nothing once the menu is gone.
    const engine::Ref<hv_RoomMenu> ref(menu);
    // Turns an action on the menu into a click handler without arguments. Reference and action are
    // captured by copy, since clicks arrive after this function has returned.
    auto on = [ref](auto action) {
        return [ref, action] {
            if (hv_RoomMenu* m = ref.get()) action(*m);
        };
    };

    engine::GameObject& root = engine::UIBuilder::CreateCanvas("RoomMenuUI", 30);
    engine::Transform& r = root.transform();
    auto& screens = root.AddComponent<MatchMenuScreens>();

    // The side menu starts shown, while the pause menu, class buttons, scoreboard, HUD and cover
    // start hidden, so the choice of a side is what the player sees first.
    engine::GameObject& side = Panel("SideMenu", r, true);
    AddButton("JoinAuto", side.transform(), "JOIN", on([](hv_RoomMenu& m) { m.JoinTeam(0); }));
    AddButton("JoinTeam1", side.transform(), "TEAM 1", on([](hv_RoomMenu& m) { m.JoinTeam(1); }));
    AddButton("JoinTeam2", side.transform(), "TEAM 2", on([](hv_RoomMenu& m) { m.JoinTeam(2); }));
    AddButton("Spectate", side.transform(), "SPECTATE", on([](hv_RoomMenu& m) { m.OnSpectator(true); }));
    // Placed on the canvas and not inside the side menu, so that it can be shown while that panel
    // is hidden.
    engine::Button& stopSpectating =
            AddButton("StopSpectating", r, "STOP SPECTATING", on([](hv_RoomMenu& m) { m.OnSpectator(false); }));
    stopSpectating.gameObject().SetActive(false);

    engine::GameObject& pause = Panel("PauseMenu", r, false);
    AddButton("ResumeButton", pause.transform(), "RESUME", on([](hv_RoomMenu& m) { m.OnPause(); }));
    AddButton("SuicideButton", pause.transform(), "SUICIDE", on([](hv_RoomMenu& m) { m.Suicide(); }));
    AddButton("LeaveButton", pause.transform(), "LEAVE", on([](hv_RoomMenu& m) { m.LeftOfRoom(); }));
    // Active in itself but a child of the pause menu, so it appears and disappears with that
    // panel.
    engine::GameObject& settings = Panel("Settings", pause.transform(), true);
    auto& volume = AddSlider("VolumeSlider", settings.transform());
    // Needs no menu reference, as StoreVolume() works on the preferences and the audio listener
    // alone.
    volume.onValueChanged.AddListener([](float v) { StoreVolume(Volume, v); });
    auto& background = AddSlider("BackgroundVolumeSlider", settings.transform());
    background.onValueChanged.AddListener([](float v) { StoreVolume(BackgroundVolume, v); });
    auto& imv = AddToggle("InvertVertical", settings.transform());
    // The parameter is the toggle's new value and hides the helper of the same name, so the menu
    // reference is checked here directly.
    imv.onValueChanged.AddListener([ref](bool on) {
        if (hv_RoomMenu* m = ref.get()) m->SetIMV(on);
    });
    auto& imh = AddToggle("InvertHorizontal", settings.transform());
    imh.onValueChanged.AddListener([ref](bool on) {
        if (hv_RoomMenu* m = ref.get()) m->SetIMH(on);
    });

    engine::GameObject& classes = Panel("ClassButtons", r, false);
    // The class is captured by copy: each button keeps its own value, where a reference to the
    // loop variable would dangle after the loop.
    for (const game::PlayerClass playerClass : {game::PlayerClass::Assault, game::PlayerClass::Recon,
                                                game::PlayerClass::Support, game::PlayerClass::Engineer}) {
        const std::string name(ToString(playerClass));
        AddButton("Class" + name, classes.transform(), name,
                  on([playerClass](hv_RoomMenu& m) { m.SelectClass(playerClass); }));
    }

    engine::GameObject& board = Panel("Scoreboard", r, false);
    screens.ScoreboardText =
            engine::UIBuilder::CreateElement("ScoreboardText", &board.transform()).AddComponent<engine::Text>();
    engine::GameObject& hud = Panel("HUD", r, false);
    engine::GameObject& controls = Panel("ControlManager", r, true);
    engine::GameObject& cover = Panel("FinalCover", r, false);
    screens.FinalCover = cover.AddComponent<engine::CanvasGroup>();

    // These references are what the Show methods and LoadSettings() work on; a panel left out here
    // could not be switched later.
    screens.SideMenu = side;
    screens.StopSpectating = stopSpectating.gameObject();
    screens.PauseMenu = pause;
    screens.ClassButtons = classes;
    screens.Scoreboard = board;
    screens.HUD = hud;
    screens.ControlManager = controls;
    screens.VolumeSlider = volume;
    screens.BackgroundVolumeSlider = background;
    screens.InvertVertical = imv;
    screens.InvertHorizontal = imh;
    // The menu and the screens refer to the same object, so a change made through one is seen
    // through the other.
    menu.ControlManager = controls;
    // Creation hooks run from here on. A slider or toggle assigned after this call would miss its
    // stored value, because Awake() loads the settings once.
    world.EndConstruction();
    return menu;
}

}  // namespace game
