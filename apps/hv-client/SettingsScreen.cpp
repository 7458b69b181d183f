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

}  // namespace

SettingsScreen::SettingsScreen(ClientSettings& settings, client::SdlInputSource& input, std::function<void()> changed)
        : m_settings(settings), m_input(input), m_changed(std::move(changed)) {}

void SettingsScreen::SetOpen(bool open) {
    if (m_open && !open) engine::PlayerPrefs::Save();
    m_open = open;
    if (!open && !m_rebinding.empty()) {
        m_rebinding.clear();
        (void)m_input.TakeCaptured();
        ShowBindings();
    }
    if (engine::GameObject* canvas = m_canvas.get()) canvas->SetActive(m_open);
}

void SettingsScreen::Frame() {
    if (!m_canvas.get()) Build();
    if (m_rebinding.empty()) return;
    if (const std::optional<engine::KeyCode> key = m_input.TakeCaptured()) {
        // Escape gives up the rebinding and keeps the old key.
        if (*key != engine::KeyCode::Escape) m_settings.bindings.Rebind(m_rebinding, *key);
        m_rebinding.clear();
        ShowBindings();
        Changed();
    }
}

void SettingsScreen::Changed() {
    if (m_changed) m_changed();
    m_settings.Store();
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
    place.setAnchorMax(engine::Vector2(0.75f, 0.96f));
    place.setSizeDelta(engine::Vector2(0.0f, 0.0f));
    Caption("SettingsTitle", window, "Settings (F10 closes)");

    const auto slider = [&](const std::string& name, float low, float high, float value, float ClientSettings::*field) {
        auto& s = Element(name, window).AddComponent<engine::Slider>();
        s.setMinValue(low);
        s.setMaxValue(high);
        s.SetValueWithoutNotify(value);
        s.onValueChanged.AddListener([this, field](float v) {
            m_settings.*field = v;
            Changed();
        });
    };
    slider("SensitivitySlider", 0.5f, 20.0f, m_settings.sensitivity, &ClientSettings::sensitivity);
    slider("MasterVolumeSlider", 0.0f, 1.0f, m_settings.masterVolume, &ClientSettings::masterVolume);
    slider("EffectsVolumeSlider", 0.0f, 1.0f, m_settings.effectsVolume, &ClientSettings::effectsVolume);

    const auto toggle = [&](const std::string& name, bool ClientSettings::*field) {
        auto& t = Element(name, window).AddComponent<engine::Toggle>();
        t.SetIsOnWithoutNotify(m_settings.*field);
        t.onValueChanged.AddListener([this, field](bool on) {
            m_settings.*field = on;
            Changed();
        });
    };
    toggle("VsyncToggle", &ClientSettings::vsync);
    toggle("FullscreenToggle", &ClientSettings::fullscreen);
    toggle("FogToggle", &ClientSettings::fog);
    toggle("ParticlesToggle", &ClientSettings::particles);
    toggle("TouchControlsToggle", &ClientSettings::touchControls);

    engine::GameObject& keys = Element("KeyBindings", window);
    for (const client::KeyAction& action : m_settings.bindings.actions()) {
        engine::GameObject& row = Element("Rebind" + action.name, keys);
        row.AddComponent<engine::Button>().onClick.AddListener([this, name = action.name] {
            m_rebinding = name;
            m_input.StartCapture();
            ShowBindings();
        });
        Caption("Bind" + action.name, row, BindingLabel(action, false));
    }
    auto& close = Element("CloseSettings", window).AddComponent<engine::Button>();
    close.onClick.AddListener([this] { SetOpen(false); });
    canvas.SetActive(m_open);
}

}  // namespace hvclient
