#pragma once
// The lazily found scene singletons of the game's managers and interface parts.
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"

namespace game {

/// Where one world keeps the instance of T that SceneInstance<T>() found.
template <class T>
struct SceneInstanceCache {
    engine::Ref<T> instance;
};

/// The scene's T: the first one found across loaded scenes (inactive objects included), then kept per world
/// for as long as it lives. A destroyed instance (its scene unloaded included) reads as none, and the next
/// call searches again; null when there is none.
template <class T>
T* SceneInstance() {
    auto& cache = engine::WorldStatic<SceneInstanceCache<T>>();
    if (T* cached = cache.instance.get()) return cached;
    T* found = engine::FindObjectOfType<T>(true);
    cache.instance = found;
    return found;
}

}  // namespace game
