/*
 * Picks footstep clips: a ground tag selects one of four lists, and each pick reorders that list
 * in place, leaving the clip picked last at index 0.
 */
#include "game/player/FootStepsLibrary.h"

#include <utility>

#include "engine/core/WorldRandom.h"

namespace game {

hv_FootStepsLibrary::ClipList& hv_FootStepsLibrary::ForSurfaceTag(std::string_view tag) {
    if (tag == "Water") return WatertepSounds;
    if (tag == "Metal") return MetalStepSounds;
    if (tag == "Dirt") return DirtStepSounds;
    return m_FootstepSounds;
}

std::shared_ptr<engine::AudioClip> hv_FootStepsLibrary::PickClip(ClipList& clips) {
    if (clips.empty()) return nullptr;
    if (clips.size() == 1) return clips[0];
    // With three clips the draw is 1 or 2.
    const int n = engine::Random::Range(1, static_cast<int>(clips.size()));
    std::swap(clips[static_cast<size_t>(n)], clips[0]);
    return clips[0];
}

}  // namespace game
