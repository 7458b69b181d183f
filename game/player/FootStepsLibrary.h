#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace game {

/// The footstep clips of a player template, one list per kind of ground. The lists are shared by the first-person
/// controller and the third-person body, which both reorder them as they pick (see PickClip).
class hv_FootStepsLibrary {
public:
    using ClipList = std::vector<std::shared_ptr<engine::AudioClip>>;

    ClipList m_FootstepSounds;  // any ground without one of the tags below
    ClipList DirtStepSounds;
    ClipList WatertepSounds;
    ClipList MetalStepSounds;

    /// The list for a ground carrying `tag` ("Water", "Metal", "Dirt"; anything else: the default list).
    ClipList& ForSurfaceTag(std::string_view tag);

    /// The clip to play next from `clips`: a random one among indexes 1..n-1, which is then swapped into index 0
    /// so that the same clip never plays twice in a row. A list of one clip always gives that clip; an empty list
    /// gives null.
    static std::shared_ptr<engine::AudioClip> PickClip(ClipList& clips);
};

}  // namespace game
