#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace game {

/// Footstep sounds by surface (a data asset shared by the bodies that use it).
class hv_FootStepsLibrary {
public:
    using ClipList = std::vector<std::shared_ptr<engine::AudioClip>>;

    ClipList m_FootstepSounds;  // default surface
    ClipList DirtStepSounds;
    ClipList WatertepSounds;
    ClipList MetalStepSounds;

    /// The clip to play next from `list`: a random one of indexes 1..n-1, swapped into index 0 so the same clip
    /// never plays twice in a row; the only clip of a one-clip list; null for an empty list.
    static std::shared_ptr<engine::AudioClip> PickStep(ClipList& list);
};

}  // namespace game
