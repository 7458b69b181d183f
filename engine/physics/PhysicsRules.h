#pragma once
// Internal to engine/physics: which colliders meet which.
#include <array>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "engine/physics/PhysicsRecords.h"

namespace engine {

/// Which colliders a query sees.
struct QueryFilter {
    unsigned mask = ~0u;
    bool hitTriggers = true;
};

/// The layer collision matrix, the pairs ignored with IgnoreCollision, and the rules built on them for
/// simulated contacts, trigger pairs, controller blocking and queries.
class PhysicsRules {
public:
    explicit PhysicsRules(const PhysicsScene& scene);

    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool LayersCollide(int a, int b) const { return (m_layerMasks[unsigned(a) & 31u] >> (unsigned(b) & 31u)) & 1u; }
    /// Bit b set: layer `layer` collides with layer b.
    uint32_t LayerMask(int layer) const { return m_layerMasks[unsigned(layer) & 31u]; }

    void IgnorePair(uint64_t a, uint64_t b, bool ignore);
    bool PairIgnored(uint64_t a, uint64_t b) const;
    /// Forgets the ignored pairs of a destroyed collider.
    void ForgetCollider(uint64_t id);
    int ignoredPairCount() const { return static_cast<int>(m_ignoredPairs.size()); }

    /// Whether a collider's side takes part in contacts and triggers at all.
    bool DetectsCollisions(const ColliderRecord& record) const;
    /// Simulated contacts between two Bullet objects (per collider pair; any allowed pair allows the objects).
    bool SimulatedPairAllowed(const SimObject& a, const SimObject& b) const;
    bool TriggerPairAllowed(const ColliderRecord& trigger, const ColliderRecord& other) const;
    bool BlocksController(const ColliderRecord& controller, const ColliderRecord& other) const;
    bool Accepts(const ColliderRecord& record, const QueryFilter& filter) const;
    QueryFilter MakeFilter(int layerMask, QueryTriggerInteraction triggers) const;
    /// The collider behind a Bullet object (for a body: the compound child `index`).
    static ColliderRecord* RecordOf(const btCollisionObject* object, int index);

private:
    const PhysicsScene& m_scene;
    std::array<uint32_t, 32> m_layerMasks;  // bit b of entry a: layers a and b collide
    std::set<PairKey> m_ignoredPairs;
    std::unordered_map<uint64_t, int> m_ignoreCounts;  // ignored pairs per collider id
};

}  // namespace engine
