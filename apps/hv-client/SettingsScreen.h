#pragma once
// The client's settings screen, a canvas of widgets over everything else (F10 opens and closes it): mouse
// sensitivity, master and effects volume, graphics toggles (vsync, fullscreen, fog, particles), the touch controls
// and the key of every action (its button waits for the next key or mouse button pressed). Every change is
// applied and stored at once. The canvas belongs to the active scene and is built again after a scene change.
#include <functional>
#include <string>

#include "apps/hv-client/ClientSettings.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Slider;
class Text;
class Toggle;
}  // namespace engine

namespace client {
class SdlInputSource;
}

namespace hvclient {

class SettingsScreen {
public:
    static constexpr const char* CanvasName = "ClientSettings";
    /// Above the lobby, the match interface and its menus; the painter draws it as a modal screen.
    static constexpr int SortingOrder = 90;

    /// `settings` and `input` outlive the screen; `changed` applies the settings (they are stored after it).
    SettingsScreen(ClientSettings& settings, client::SdlInputSource& input, std::function<void()> changed);

    /// Once a frame in the world's scope: builds the canvas when the scene has none, takes a captured key.
    void Frame();
    bool open() const { return m_open; }
    void SetOpen(bool open);
    void Toggle() { SetOpen(!m_open); }

private:
    void Build();
    void Changed();
    /// Puts the settings' values into the sliders, toggles and key labels.
    void ShowValues();
    /// Refreshes the labels of the action keys.
    void ShowBindings();

    ClientSettings& m_settings;
    client::SdlInputSource& m_input;
    std::function<void()> m_changed;
    engine::Ref<engine::GameObject> m_canvas;
    std::string m_rebinding;  // the action waiting for its key
    bool m_open = false;
};

}  // namespace hvclient
