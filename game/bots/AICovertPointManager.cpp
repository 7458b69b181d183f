/*
 * Keeps each scene's cover points and answers where a bot can hide. Points come in through
 * Register, which looks up the registry of the point's own scene; the queries go through
 * AllCovers, which drops destroyed points, and the distance-limited ones share Nearest.
 */
#include "game/bots/AICovertPointManager.h"

#include "engine/core/Debug.h"
#include "engine/core/WorldRandom.h"
#include "engine/scene/GameObject.h"
#include "game/bots/AICoverPoint.h"

namespace game {

namespace {

constexpr float ForcedReach = 100000.0f;

}  // namespace

hv_AICovertPointManager* hv_AICovertPointManager::ForScene(const engine::GameObject& object) {
    const engine::Scene* scene = object.scene();
    // Several scenes can be loaded at once, so the scene must match, and a registry already being
    // destroyed is passed over.
    for (hv_AICovertPointManager* registry : engine::FindObjectsOfType<hv_AICovertPointManager>(true))
        if (registry->gameObject().scene() == scene && !registry->gameObject().isDestroying()) return registry;
    return nullptr;
}

void hv_AICovertPointManager::Register(hv_AICoverPoint& co) {
    hv_AICovertPointManager* registry = ForScene(co.gameObject());
    if (!registry) {
        engine::Debug::LogWarning("There is not a cover point manager in scene!");
        return;
    }
    // Registering twice has no effect; a second entry would double the point's chance in the
    // random pick.
    for (const auto& ref : registry->m_covers)
        if (ref.get() == &co) return;
    registry->m_covers.emplace_back(co);
}

std::vector<hv_AICoverPoint*> hv_AICovertPointManager::AllCovers() const {
    std::vector<hv_AICoverPoint*> live;
    // Entries of destroyed points stay in the list and are only skipped here.
    for (const auto& ref : m_covers)
        if (hv_AICoverPoint* co = ref.get()) live.push_back(co);
    return live;
}

hv_AICoverPoint* hv_AICovertPointManager::Nearest(const engine::Vector3& target, float reach,
                                                  const hv_AICoverPoint* skip) const {
    hv_AICoverPoint* best = nullptr;
    float bestDistance = reach;
    for (hv_AICoverPoint* co : AllCovers()) {
        if (co == skip) continue;
        const float d = engine::Vector3::Distance(target, co->transform().position());
        // Both comparisons are strict: a point exactly at the reach is out, and of two points at
        // 12 m the one registered first stays.
        if (d < reach && d < bestDistance) {
            best = co;
            bestDistance = d;
        }
    }
    return best;
}

hv_AICoverPoint* hv_AICovertPointManager::GetCloseCover(const engine::Vector3& target) const {
    return Nearest(target, MaxDistance, nullptr);
}

hv_AICoverPoint* hv_AICovertPointManager::GetCloseCover(const engine::Vector3& target,
                                                        const hv_AICoverPoint* overridePoint) const {
    return Nearest(target, MaxDistance, overridePoint);
}

hv_AICoverPoint* hv_AICovertPointManager::GetCloseCoverForced(const engine::Vector3& target) const {
    return Nearest(target, ForcedReach, nullptr);
}

hv_AICoverPoint* hv_AICovertPointManager::GetCoverOnRadius(const engine::Vector3& target, float radius) const {
    const std::vector<hv_AICoverPoint*> all = AllCovers();
    if (all.empty()) return nullptr;
    std::vector<hv_AICoverPoint*> near;
    for (hv_AICoverPoint* co : all)
        if (engine::Vector3::Distance(target, co->transform().position()) <= radius) near.push_back(co);
    const std::vector<hv_AICoverPoint*>& pool = near.empty() ? all : near;
    // The pool cannot be empty here, and the upper bound is exclusive, so three points give an
    // index from 0 to 2.
    return pool[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pool.size())))];
}

}  // namespace game
