#include "game/core/UpdateManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace game {

namespace {

// The scene's dispatcher as last found; a destroyed one reads as null and is searched again.
struct UpdateManagerCache {
    engine::Ref<hv_UpdateManager> instance;
};

// Hooks may enrol or withdraw components while a loop runs: the array and its count are read afresh at every
// step (the array may have been replaced), and the entry is copied out before its hook runs.
template <class Call>
void Dispatch(const hv_UpdateManager::ManagedArray& array, const int& count, Call call) {
    for (int i = 0; i < count && i < static_cast<int>(array.size()); ++i) {
        hv_ManagedBehaviour* entry = array[static_cast<size_t>(i)].get();
        if (entry && entry->isActiveAndEnabled()) call(*entry);
    }
}

// Small slack so that a tick every 0.5 s of a clock summed from 0.02 s frames does not slip a frame.
constexpr double SlowTickSlack = 1e-6;

} // namespace

hv_UpdateManager* hv_UpdateManager::instance() {
    auto& cache = engine::WorldStatic<UpdateManagerCache>();
    if (hv_UpdateManager* cached = cache.instance.get()) return cached;
    hv_UpdateManager* found = engine::FindObjectOfType<hv_UpdateManager>();
    cache.instance = found;
    return found;
}

void hv_UpdateManager::AddItem(hv_ManagedBehaviour& behaviour) {
    if (hv_UpdateManager* manager = instance()) manager->AddItemToArray(behaviour);
}

void hv_UpdateManager::RemoveSpecificItem(hv_ManagedBehaviour& behaviour) {
    if (hv_UpdateManager* manager = instance()) manager->RemoveSpecificItemFromArray(behaviour);
}

void hv_UpdateManager::RemoveSpecificItemAndDestroyIt(hv_ManagedBehaviour& behaviour) {
    RemoveSpecificItem(behaviour);
    engine::Destroy(behaviour.gameObject());
}

void hv_UpdateManager::AddItemToArray(hv_ManagedBehaviour& behaviour) {
    const uint8_t hooks = behaviour.EffectiveHookMask();
    // Examined in the order OnUpdate, OnFixedUpdate, OnSlowUpdate, OnLateUpdate.
    if (hooks & ManagedOnUpdate) {
        regularArray = ExtendAndAddItemToArray(regularArray, behaviour);
        regularUpdateArrayCount = static_cast<int>(regularArray.size());
    }
    if (hooks & ManagedOnFixedUpdate) {
        fixedArray = ExtendAndAddItemToArray(fixedArray, behaviour);
        fixedUpdateArrayCount = static_cast<int>(fixedArray.size());
    }
    if (hooks & ManagedOnSlowUpdate) {
        slowArray = ExtendAndAddItemToArray(slowArray, behaviour);
        slowUpdateArrayCount = static_cast<int>(slowArray.size());
    }
    if (hooks & ManagedOnLateUpdate) {
        lateArray = ExtendAndAddItemToArray(lateArray, behaviour);
        lateUpdateArrayCount = static_cast<int>(lateArray.size());
    }
}

void hv_UpdateManager::RemoveSpecificItemFromArray(hv_ManagedBehaviour& behaviour) {
    auto remove = [&](ManagedArray& array, int& count) {
        if (!CheckIfArrayContainsItem(array, behaviour)) return;
        array = ShrinkAndRemoveItemToArray(array, behaviour);
        count = static_cast<int>(array.size());
    };
    remove(regularArray, regularUpdateArrayCount);
    remove(fixedArray, fixedUpdateArrayCount);
    remove(slowArray, slowUpdateArrayCount);
    remove(lateArray, lateUpdateArrayCount);
}

hv_UpdateManager::ManagedArray hv_UpdateManager::ExtendAndAddItemToArray(const ManagedArray& source,
                                                                         hv_ManagedBehaviour& item) {
    ManagedArray grown;
    grown.reserve(source.size() + 1);
    grown.insert(grown.end(), source.begin(), source.end());
    grown.emplace_back(&item);
    return grown;
}

hv_UpdateManager::ManagedArray hv_UpdateManager::ShrinkAndRemoveItemToArray(const ManagedArray& source,
                                                                            const hv_ManagedBehaviour& item) {
    ManagedArray shrunk;
    shrunk.reserve(source.empty() ? 0 : source.size() - 1);
    bool removed = false;
    for (const auto& entry : source) {
        if (!removed && entry.get() == &item) {
            removed = true;
            continue;
        }
        shrunk.push_back(entry);
    }
    return shrunk;
}

bool hv_UpdateManager::CheckIfArrayContainsItem(const ManagedArray& array, const hv_ManagedBehaviour& item) {
    return std::any_of(array.begin(), array.end(), [&](const auto& entry) { return entry.get() == &item; });
}

void hv_UpdateManager::Update() {
    if (!Initializate) return;
    SlowUpdate();
    Dispatch(regularArray, regularUpdateArrayCount, [](hv_ManagedBehaviour& b) { b.OnUpdate(); });
}

void hv_UpdateManager::SlowUpdate() {
    if (slowUpdateArrayCount == 0) return;
    const double now = engine::Time::time();
    if (now - lastSlowCall + SlowTickSlack < SlowUpdateTime) return;
    lastSlowCall = now;
    Dispatch(slowArray, slowUpdateArrayCount, [](hv_ManagedBehaviour& b) { b.OnSlowUpdate(); });
}

void hv_UpdateManager::FixedUpdate() {
    if (!Initializate) return;
    Dispatch(fixedArray, fixedUpdateArrayCount, [](hv_ManagedBehaviour& b) { b.OnFixedUpdate(); });
}

void hv_UpdateManager::LateUpdate() {
    // The first frame only arms the dispatcher: components enrolled while the scene was loading are first
    // ticked in the frame after the dispatcher starts.
    if (!Initializate) {
        Initializate = true;
        return;
    }
    Dispatch(lateArray, lateUpdateArrayCount, [](hv_ManagedBehaviour& b) { b.OnLateUpdate(); });
}

void hv_UpdateManager::OnDestroy() {
    regularArray.clear();
    fixedArray.clear();
    lateArray.clear();
    slowArray.clear();
    // The counts follow the arrays, so nothing can index past their end.
    regularUpdateArrayCount = fixedUpdateArrayCount = lateUpdateArrayCount = slowUpdateArrayCount = 0;
}

} // namespace game
