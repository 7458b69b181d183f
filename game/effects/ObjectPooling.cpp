/*
 * Hands out ready-made copies of templates in rotation instead of building one per request. Each
 * registered name has a ring of copies, and CurrentPool marks the slot to hand out next.
 * RegisterObject fills a ring; Instantiate finds it by name, places and activates the current
 * copy, then advances the slot. Callers do not hand copies back: after a full turn the same copy
 * is used again, even if it is still active.
 */
#include "game/effects/ObjectPooling.h"

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace game {

namespace {
struct ObjectPoolingCache {
    engine::Ref<hv_ObjectPooling> instance;
};
}  // namespace

engine::GameObject* PoolObject::GetCurrent() const {
    if (CurrentPool < 0 || CurrentPool >= static_cast<int>(PoolList.size())) return nullptr;
    return PoolList[static_cast<size_t>(CurrentPool)].get();
}

void PoolObject::ReplaceCurrent(engine::GameObject& obj) {
    if (CurrentPool < 0 || CurrentPool >= static_cast<int>(PoolList.size())) return;
    PoolList[static_cast<size_t>(CurrentPool)] = &obj;
}

void PoolObject::SetNext() {
    if (PoolList.empty()) return;
    // Wraps to the first slot: with 3 copies, slot 2 becomes (2 + 1) % 3 = 0. An empty ring has to
    // return before this, as it would divide by zero.
    CurrentPool = (CurrentPool + 1) % static_cast<int>(PoolList.size());
}

hv_ObjectPooling* hv_ObjectPooling::Instance() {
    auto& cache = engine::WorldStatic<ObjectPoolingCache>();
    if (hv_ObjectPooling* cached = cache.instance.get()) return cached;
    hv_ObjectPooling* found = engine::FindObjectOfType<hv_ObjectPooling>();
    cache.instance = found;
    return found;
}

void hv_ObjectPooling::Awake() {
    for (size_t i = 0; i < RegistreOnStart.size(); ++i) {
        const PreRegister entry = RegistreOnStart[i];  // registering may run hooks that touch the list
        RegisterObject(entry.Name, entry.Template, entry.Lenght);
    }
}

engine::GameObject* hv_ObjectPooling::MakeCopy(const std::string& templateName) {
    // Built inactive, then put under the pool: its creation and enable hooks first run when it is handed out,
    // already placed.
    engine::GameObject* copy = engine::Instantiate(templateName, transform().position(), engine::Quaternion::identity(),
                                                   nullptr, [](engine::GameObject& built) { built.SetActive(false); });
    if (copy) copy->transform().SetParent(&transform(), true);
    return copy;
}

void hv_ObjectPooling::RegisterObject(const std::string& name, const std::string& templateName, int count) {
    if (templateName.empty() || !world().templates().Has(templateName)) {
        engine::Debug::LogErrorFormat(
                "Pool object \"{}\" has no template assigned (\"{}\" is not a registered template)", name,
                templateName);
        return;
    }
    if (count < 1) {
        engine::Debug::LogErrorFormat("Pool object \"{}\" needs at least one copy, not {}", name, count);
        return;
    }
    PoolObject ring;
    ring.Name = name;
    ring.Template = templateName;
    ring.PoolList.reserve(static_cast<size_t>(count));
    // A copy that fails to build is left out, so the ring can be shorter than count; SetNext wraps
    // on the real length.
    for (int i = 0; i < count; ++i)
        if (engine::GameObject* copy = MakeCopy(templateName)) ring.PoolList.emplace_back(copy);
    if (ring.PoolList.empty()) return;  // the builder failed (logged by the engine)
    // Names are not checked for duplicates. Instantiate stops at the first match, so a later ring
    // of the same name is not reached.
    PoolObjectList.push_back(std::move(ring));
}

engine::GameObject* hv_ObjectPooling::Instantiate(std::string_view objectName, const engine::Vector3& position,
                                                  const engine::Quaternion& rotation) {
    PoolObject* ring = nullptr;
    for (PoolObject& candidate : PoolObjectList)
        if (candidate.Name == objectName) {
            ring = &candidate;
            break;
        }
    if (!ring) {
        engine::Debug::LogErrorFormat("Object {} has not been register for pooling.", objectName);
        return nullptr;
    }
    // An index stays valid when PoolObjectList grows, while the ring pointer would dangle.
    const size_t ringIndex = static_cast<size_t>(ring - PoolObjectList.data());
    engine::GameObject* copy = ring->GetCurrent();
    // A copy destroyed since its last use is rebuilt in the same slot, so the ring keeps its
    // length. If building fails, the slot does not advance and the next request tries it again.
    if (!copy || copy->isDestroying()) {
        copy = MakeCopy(ring->Template);
        if (!copy) return nullptr;
        ring = &PoolObjectList[ringIndex];  // building the copy may have registered more rings
        ring->ReplaceCurrent(*copy);
    }
    copy->transform().SetPositionAndRotation(position, rotation);
    copy->SetActive(true);
    // Looked up by index again because hooks run by SetActive may register rings and move the
    // list's storage.
    PoolObjectList[ringIndex].SetNext();
    return copy;
}

}  // namespace game
