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

// Numbers the dispatch passes of a world, so a pass stamp never matches one of an earlier dispatcher.
struct ManagedPassCounter {
    uint64_t last = 0;
};

// Small slack so that a tick every 0.5 s of a clock summed from 0.02 s frames does not slip a frame.
constexpr double SlowTickSlack = 1e-6;

}  // namespace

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
    // A fresh array one longer, built in the buffer an earlier change left over: pooled objects enrol and
    // withdraw on every use, and would otherwise allocate an array each time.
    auto add = [&](ManagedArray& array, int& count) {
        CopyWithItem(array, behaviour, m_spare);
        array.swap(m_spare);
        m_spare.clear();
        count = static_cast<int>(array.size());
    };
    // Examined in the order OnUpdate, OnFixedUpdate, OnSlowUpdate, OnLateUpdate.
    if (hooks & ManagedOnUpdate) add(regularArray, regularUpdateArrayCount);
    if (hooks & ManagedOnFixedUpdate) add(fixedArray, fixedUpdateArrayCount);
    if (hooks & ManagedOnSlowUpdate) add(slowArray, slowUpdateArrayCount);
    if (hooks & ManagedOnLateUpdate) add(lateArray, lateUpdateArrayCount);
}

void hv_UpdateManager::RemoveSpecificItemFromArray(hv_ManagedBehaviour& behaviour) {
    Withdraw(regularArray, regularUpdateArrayCount, behaviour);
    Withdraw(fixedArray, fixedUpdateArrayCount, behaviour);
    Withdraw(slowArray, slowUpdateArrayCount, behaviour);
    Withdraw(lateArray, lateUpdateArrayCount, behaviour);
}

void hv_UpdateManager::Withdraw(ManagedArray& array, int& count, const hv_ManagedBehaviour& behaviour) {
    if (!CheckIfArrayContainsItem(array, behaviour)) return;
    if (m_passDepth > 0) {
        std::find_if(array.begin(), array.end(), [&](const auto& entry) { return entry.get() == &behaviour; })->reset();
        m_hasHoles = true;
    } else {
        CopyWithoutItem(array, behaviour, m_spare);
        array.swap(m_spare);
        m_spare.clear();
    }
    count = static_cast<int>(array.size());
}

void hv_UpdateManager::CloseHoles() {
    m_hasHoles = false;
    auto close = [](ManagedArray& array, int& count) {
        std::erase_if(array, [](const auto& entry) { return !entry; });
        count = static_cast<int>(array.size());
    };
    close(regularArray, regularUpdateArrayCount);
    close(fixedArray, fixedUpdateArrayCount);
    close(slowArray, slowUpdateArrayCount);
    close(lateArray, lateUpdateArrayCount);
}

hv_UpdateManager::ManagedArray hv_UpdateManager::ExtendAndAddItemToArray(const ManagedArray& source,
                                                                         hv_ManagedBehaviour& item) {
    ManagedArray grown;
    CopyWithItem(source, item, grown);
    return grown;
}

void hv_UpdateManager::CopyWithItem(const ManagedArray& source, hv_ManagedBehaviour& item, ManagedArray& out) {
    out.clear();
    // Grown geometrically: the array's length is exact, but a buffer reallocated by one slot at a time would
    // allocate again at every new high of enrolled components.
    if (out.capacity() < source.size() + 1) out.reserve(std::max(source.size() + 1, 2 * out.capacity()));
    out.insert(out.end(), source.begin(), source.end());
    out.emplace_back(&item);
}

hv_UpdateManager::ManagedArray hv_UpdateManager::ShrinkAndRemoveItemToArray(const ManagedArray& source,
                                                                            const hv_ManagedBehaviour& item) {
    ManagedArray shrunk;
    CopyWithoutItem(source, item, shrunk);
    return shrunk;
}

void hv_UpdateManager::CopyWithoutItem(const ManagedArray& source, const hv_ManagedBehaviour& item, ManagedArray& out) {
    out.clear();
    out.reserve(source.empty() ? 0 : source.size() - 1);
    bool removed = false;
    for (const auto& entry : source) {
        if (!removed && entry.get() == &item) {
            removed = true;
            continue;
        }
        out.push_back(entry);
    }
}

template <class Call>
void hv_UpdateManager::Dispatch(ManagedArray& array, ManagedHookSlot slot, Call call) {
    const uint64_t pass = ++engine::WorldStatic<ManagedPassCounter>().last;
    ++m_passDepth;
    // The size is read afresh at every step: entries enrolled by a hook are reached in this pass, once they
    // have started (one created during the pass starts, and is first called, in the next frame).
    for (size_t i = 0; i < array.size(); ++i) {
        hv_ManagedBehaviour* entry = array[i].get();
        if (!entry || !entry->isActiveAndEnabled() || !entry->hasStarted()) continue;
        uint64_t& stamp = entry->m_lastPass[static_cast<size_t>(slot)];
        if (stamp == pass) continue;
        stamp = pass;
        call(*entry);
    }
    if (--m_passDepth == 0 && m_hasHoles) CloseHoles();
}

bool hv_UpdateManager::CheckIfArrayContainsItem(const ManagedArray& array, const hv_ManagedBehaviour& item) {
    return std::any_of(array.begin(), array.end(), [&](const auto& entry) { return entry.get() == &item; });
}

void hv_UpdateManager::Update() {
    if (!Initializate) return;
    SlowUpdate();
    Dispatch(regularArray, ManagedHookSlot::Update, [](hv_ManagedBehaviour& b) { b.OnUpdate(); });
}

void hv_UpdateManager::SlowUpdate() {
    if (slowUpdateArrayCount == 0) return;
    const double now = engine::Time::time();
    if (now - lastSlowCall + SlowTickSlack < SlowUpdateTime) return;
    lastSlowCall = now;
    Dispatch(slowArray, ManagedHookSlot::SlowUpdate, [](hv_ManagedBehaviour& b) { b.OnSlowUpdate(); });
}

void hv_UpdateManager::FixedUpdate() {
    if (!Initializate) return;
    Dispatch(fixedArray, ManagedHookSlot::FixedUpdate, [](hv_ManagedBehaviour& b) { b.OnFixedUpdate(); });
}

void hv_UpdateManager::LateUpdate() {
    // The first frame only arms the dispatcher: components enrolled while the scene was loading are first
    // ticked in the frame after the dispatcher starts.
    if (!Initializate) {
        Initializate = true;
        return;
    }
    Dispatch(lateArray, ManagedHookSlot::LateUpdate, [](hv_ManagedBehaviour& b) { b.OnLateUpdate(); });
}

void hv_UpdateManager::OnDestroy() {
    regularArray.clear();
    fixedArray.clear();
    lateArray.clear();
    slowArray.clear();
    // The counts follow the arrays, so nothing can index past their end.
    regularUpdateArrayCount = fixedUpdateArrayCount = lateUpdateArrayCount = slowUpdateArrayCount = 0;
}

}  // namespace game
