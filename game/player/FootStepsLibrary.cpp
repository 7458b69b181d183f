#include "game/player/FootStepsLibrary.h"

#include <utility>

#include "engine/core/WorldRandom.h"

namespace game {

std::shared_ptr<engine::AudioClip> hv_FootStepsLibrary::PickStep(ClipList& list) {
    if (list.empty()) return nullptr;
    if (list.size() == 1) return list[0];
    const int n = engine::Random::Range(1, static_cast<int>(list.size()));
    std::swap(list[static_cast<size_t>(n)], list[0]);
    return list[0];
}

}  // namespace game
