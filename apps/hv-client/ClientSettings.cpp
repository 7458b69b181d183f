/*
 * Moves the client's settings between a plain struct and the current world's preference store.
 * Load overlays the stored values on a copy of the caller's defaults, and Store writes the same
 * fields back. A new setting needs a line in both, with the same key and kind of value, or it is
 * lost at the next Load.
 */
#include "apps/hv-client/ClientSettings.h"

#include <algorithm>

#include "engine/prefs/PlayerPrefs.h"
#include "game/core/StoredSettings.h"
#include "game/network/PropertiesKeys.h"

namespace hvclient {

ClientSettings ClientSettings::Load(const ClientSettings& defaults) {
    using engine::PlayerPrefs;
    using game::PropertiesKeys;
    ClientSettings s = defaults;
    s.sensitivity = PlayerPrefs::GetFloat(PropertiesKeys::Sensitivity, defaults.sensitivity);
    // Volumes are forced into 0 to 1 whether they come from the store or from the defaults: a
    // stored 1.7 loads as 1.0.
    s.masterVolume = std::clamp(PlayerPrefs::GetFloat(PropertiesKeys::Volume, defaults.masterVolume), 0.0f, 1.0f);
    s.effectsVolume = std::clamp(PlayerPrefs::GetFloat(EffectsVolumeKey, defaults.effectsVolume), 0.0f, 1.0f);
    s.vsync = game::GetBoolPrefs(VsyncKey, defaults.vsync);
    s.fullscreen = game::GetBoolPrefs(FullscreenKey, defaults.fullscreen);
    s.fog = game::GetBoolPrefs(FogKey, defaults.fog);
    s.particles = game::GetBoolPrefs(ParticlesKey, defaults.particles);
    s.touchControls = game::GetBoolPrefs(TouchControlsKey, defaults.touchControls);
    s.bindings.Load();
    return s;
}

void ClientSettings::Store() const {
    using engine::PlayerPrefs;
    using game::PropertiesKeys;
    PlayerPrefs::SetFloat(PropertiesKeys::Sensitivity, sensitivity);
    PlayerPrefs::SetFloat(PropertiesKeys::Volume, masterVolume);
    PlayerPrefs::SetFloat(EffectsVolumeKey, effectsVolume);
    game::SetBoolPrefs(VsyncKey, vsync);
    game::SetBoolPrefs(FullscreenKey, fullscreen);
    game::SetBoolPrefs(FogKey, fog);
    game::SetBoolPrefs(ParticlesKey, particles);
    game::SetBoolPrefs(TouchControlsKey, touchControls);
    bindings.Store();
}

}  // namespace hvclient
