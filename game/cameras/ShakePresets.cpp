/*
 * Builds the game's three camera shakes, setting only duration and amplitude; each call allocates
 * its own object, so callers share running state only by passing on one pointer.
 */
#include "game/cameras/ShakePresets.h"

#include "game/cameras/ShakerPresent.h"

namespace game {

namespace {

std::shared_ptr<ShakerPresent> Preset(float duration, float amplitude) {
    auto preset = std::make_shared<ShakerPresent>();
    preset->Duration = duration;
    preset->amplitude = amplitude;
    return preset;
}

}  // namespace

std::shared_ptr<ShakerPresent> ShotShakePreset() { return Preset(0.15f, 0.015f); }
std::shared_ptr<ShakerPresent> HitShakePreset() { return Preset(0.3f, 0.04f); }
std::shared_ptr<ShakerPresent> ExplosionShakePreset() { return Preset(0.6f, 0.12f); }

}  // namespace game
