#pragma once
// The person's client settings, kept in the world's stored settings: mouse sensitivity and the master volume
// under the game's own keys (the lobby's settings and the mouse look read the same values), the effects volume,
// the graphics toggles, the touch controls and the key of each action under "hv-client." keys.
#include <string_view>

#include "client/KeyBindings.h"

namespace hvclient {

struct ClientSettings {
    static constexpr std::string_view EffectsVolumeKey = "hv-client.effects-volume";  // float 0..1
    static constexpr std::string_view VsyncKey = "hv-client.vsync";                   // int 1/0
    static constexpr std::string_view FullscreenKey = "hv-client.fullscreen";         // int 1/0
    static constexpr std::string_view FogKey = "hv-client.fog";                       // int 1/0
    static constexpr std::string_view ParticlesKey = "hv-client.particles";           // int 1/0
    static constexpr std::string_view TouchControlsKey = "hv-client.touch-controls";  // int 1/0

    float sensitivity = 5.0f;
    float masterVolume = 1.0f;
    float effectsVolume = 1.0f;
    bool vsync = true;
    bool fullscreen = true;
    bool fog = true;
    bool particles = true;
    bool touchControls = false;
    client::KeyBindings bindings = client::KeyBindings::Default();

    /// The current world's stored values; what is not stored keeps the value in `defaults`.
    static ClientSettings Load(const ClientSettings& defaults);
    /// Writes every value into the current world's stored settings (the file is written when the settings screen
    /// closes and when the world goes).
    void Store() const;
};

}  // namespace hvclient
