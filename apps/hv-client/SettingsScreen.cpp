/*
 * Builds the settings canvas and keeps its widgets, the shared settings and the stored values in
 * step. A widget's listener writes its field and calls Changed, which applies and then stores
 * everything; ShowValues and ShowBindings carry values the other way. Rebinding spans frames: a
 * key button notes the action and starts a capture, and Frame later picks up the key. Frame must
 * therefore run regularly, and it also creates the canvas whenever there is none.
 */
#include "apps/hv-client/SettingsScreen.h"

#include <fmt/format.h>

#include "client/SdlInput.h"
#include "engine/input/KeyCode.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIBuilder.h"

namespace hvclient {

namespace {

engine::GameObject& Element(const std::string& name, engine::GameObject& parent) {
    return engine::UIBuilder::CreateElement(name, &parent.transform());
}

engine::Text& Caption(const std::string& name, engine::GameObject& parent, const std::string& text) {
    auto& caption = Element(name, parent).AddComponent<engine::Text>();
    caption.setText(text);
    return caption;
}

std::string BindingLabel(const client::KeyAction& action, bool waiting) {
    return waiting ? fmt::format("{}: press a key", action.name)
                   : fmt::format("{}: {}", action.name, engine::ToString(action.pressed));
}

// One row per slider. The name both creates the widget in Build and finds it again in ShowValues,
// and the member pointer lets one loop serve every field, so a new slider needs only a new row.
struct SliderField {
    const char* name;
    float low;
    float high;
    float ClientSettings::*field;
};
constexpr SliderField Sliders[] = {
        {"SensitivitySlider", 0.5f, 20.0f, &ClientSettings::sensitivity},
        {"MasterVolumeSlider", 0.0f, 1.0f, &ClientSettings::masterVolume},
        {"EffectsVolumeSlider", 0.0f, 1.0f, &ClientSettings::effectsVolume},
};

struct ToggleField {
    const char* name;
    bool ClientSettings::*field;
};
constexpr ToggleField Toggles[] = {
        {"VsyncToggle", &ClientSettings::vsync},
        {"FullscreenToggle", &ClientSettings::fullscreen},
        {"FogToggle", &ClientSettings::fog},
        {"ParticlesToggle", &ClientSettings::particles},
        {"TouchControlsToggle", &ClientSettings::touchControls},
};

}  // namespace

SettingsScreen::SettingsScreen(ClientSettings& settings, client::SdlInputSource& input, std::function<void()> changed)
        : m_settings(settings), m_input(input), m_changed(std::move(changed)) {}

void SettingsScreen::SetOpen(bool open) {
    // Saves only when an open screen closes; closing one that is already closed writes nothing.
    if (m_open && !open) engine::PlayerPrefs::Save();
    // The lobby writes sensitivity and volume under the same keys while the screen is closed: start from the
    // stored values, so that storing the screen's next change does not put back older ones.
    if (open && !m_open) {
        // The current settings serve as their own defaults, so a value missing from the store
        // stays as it is.
        m_settings = ClientSettings::Load(m_settings);
        // Calls the callback directly rather than Changed, because these values have just come
        // from the store.
        if (m_changed) m_changed();
        ShowValues();
    }
    m_open = open;
    // Closing while a button waits gives up the rebinding. A key already captured is taken and
    // dropped, so it cannot end up on the next action chosen.
    if (!open && !m_rebinding.empty()) {
        m_rebinding.clear();
        (void)m_input.TakeCaptured();
        ShowBindings();
    }
    // The canvas may not exist yet, before the first Frame; Build then takes the open state from
    // m_open.
    if (engine::GameObject* canvas = m_canvas.get()) canvas->SetActive(m_open);
}

void SettingsScreen::Frame() {
    if (!m_canvas.get()) Build();
    if (m_rebinding.empty()) return;
    // An empty result means no key has arrived yet, and the action goes on waiting into the next
    // frame.
    if (const std::optional<engine::KeyCode> key = m_input.TakeCaptured()) {
        // Escape gives up the rebinding and keeps the old key.
        if (*key != engine::KeyCode::Escape) m_settings.bindings.Rebind(m_rebinding, *key);
        // Cleared after Rebind has used the name but before the labels are refreshed, or the label
        // would still ask for a key.
        m_rebinding.clear();
        ShowBindings();
        Changed();
    }
}

void SettingsScreen::Changed() {
    if (m_changed) m_changed();
    m_settings.Store();
}

void SettingsScreen::ShowValues() {
    engine::GameObject* canvas = m_canvas.get();
    if (!canvas) return;
    const engine::UIQuery ui(canvas, true);
    for (const SliderField& f : Sliders)
        if (auto* slider = ui.Get<engine::Slider>(f.name)) slider->SetValueWithoutNotify(m_settings.*f.field);
    for (const ToggleField& f : Toggles)
        if (auto* toggle = ui.Get<engine::Toggle>(f.name)) toggle->SetIsOnWithoutNotify(m_settings.*f.field);
    ShowBindings();
}

void SettingsScreen::ShowBindings() {
    engine::GameObject* canvas = m_canvas.get();
    if (!canvas) return;
    const engine::UIQuery ui(canvas, true);
    for (const client::KeyAction& action : m_settings.bindings.actions())
        if (auto* label = ui.Get<engine::Text>("Bind" + action.name))
            label->setText(BindingLabel(action, action.name == m_rebinding));
}

void SettingsScreen::Build() {
    engine::GameObject& canvas = engine::UIBuilder::CreateCanvas(CanvasName, SortingOrder);
    m_canvas = canvas;
    engine::GameObject& window = Element("ClientSettingsWindow", canvas);
    // Over the middle of the screen, whatever the scene shows under it (it scrolls where it does not fit).
    engine::RectTransform& place = engine::UIBuilder::RectOf(window);
    place.setAnchorMin(engine::Vector2(0.25f, 0.04f));
    // With no extra size the window spans exactly its anchors, half the width and 92% of the
    // height: on a 1280 by 720 canvas, 640 by about 662.
    place.setAnchorMax(engine::Vector2(0.75f, 0.96f));
    place.setSizeDelta(engine::Vector2(0.0f, 0.0f));
    Caption("SettingsTitle", window, "Settings (F10 closes)");

    for (const SliderField& f : Sliders) {
        auto& slider = Element(f.name, window).AddComponent<engine::Slider>();
        slider.setMinValue(f.low);
        slider.setMaxValue(f.high);
        slider.SetValueWithoutNotify(m_settings.*f.field);
        // The listener holds a bare pointer to this screen, so the screen must outlive the
        // widgets. The member pointer is copied into it.
        slider.onValueChanged.AddListener([this, field = f.field](float v) {
            m_settings.*field = v;
            Changed();
        });
    }
    for (const ToggleField& f : Toggles) {
        auto& toggle = Element(f.name, window).AddComponent<engine::Toggle>();
        toggle.SetIsOnWithoutNotify(m_settings.*f.field);
        toggle.onValueChanged.AddListener([this, field = f.field](bool on) {
            m_settings.*field = on;
            Changed();
        });
    }

    engine::GameObject& keys = Element("KeyBindings", window);
    for (const client::KeyAction& action : m_settings.bindings.actions()) {
        engine::GameObject& row = Element("Rebind" + action.name, keys);
        // Pressing another key button while one waits moves the wait to the new action, and the
        // refresh puts the first label back to its key.
        row.AddComponent<engine::Button>().onClick.AddListener([this, name = action.name] {
            m_rebinding = name;
            m_input.StartCapture();
            ShowBindings();
        });
        Caption("Bind" + action.name, row, BindingLabel(action, false));
    }
    auto& close = Element("CloseSettings", window).AddComponent<engine::Button>();
    // Goes through SetOpen, so this button saves and ends a pending rebinding just as the key
    // does.
    close.onClick.AddListener([this] { SetOpen(false); });
    // A canvas rebuilt after a scene change takes over the open state, so an open screen stays
    // open.
    canvas.SetActive(m_open);
}

}  // namespace hvclient
