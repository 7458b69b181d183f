#pragma once
#include <memory>

namespace game {

struct ShakerPresent;

/// The camera shakes of the game's content, each a new preset: a shot of the local player's gun (short and
/// light), a hit on the local player, an explosion near him (long and strong).
std::shared_ptr<ShakerPresent> ShotShakePreset();
std::shared_ptr<ShakerPresent> HitShakePreset();
std::shared_ptr<ShakerPresent> ExplosionShakePreset();

}  // namespace game
