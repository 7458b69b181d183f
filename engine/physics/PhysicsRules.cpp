/*
 * Decides which colliders meet which, from a symmetric layer matrix and a set of ignored pairs
 * keyed by Ref id. Simulated contacts, trigger pairs and controller blocking first apply
 * conditions of their own, then share the same layer and ignored-pair tests. Queries go another
 * way: MakeFilter turns the caller's arguments into a QueryFilter and Accepts tests one collider
 * against it, without the matrix or the pairs. Layers and flags are read on each call, so a change
 * counts from the next call on.
 */
#include "engine/physics/PhysicsRules.h"

#include <btBulletCollisionCommon.h>

#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

const CharacterController& AsController(const ColliderRecord& r) {
    return *static_cast<const CharacterController*>(r.collider);
}

int LayerOf(const ColliderRecord& r) { return r.collider->gameObject().layer(); }

}  // namespace

// All bits start set, so every layer collides with every layer, itself included, until told
// otherwise.
PhysicsRules::PhysicsRules(const PhysicsScene& scene) : m_scene(scene) { m_layerMasks.fill(~0u); }

// Writes both directions so LayersCollide gives the same answer in either order: ignoring 2 and 5
// clears bit 5 of entry 2 and bit 2 of entry 5. The layers serve directly as index and shift
// count, so they must be in 0..31.
void PhysicsRules::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    auto set = [&](int x, int y) {
        if (ignore)
            m_layerMasks[size_t(x)] &= ~(1u << y);
        else
            m_layerMasks[size_t(x)] |= 1u << y;
    };
    set(layerA, layerB);
    set(layerB, layerA);
}

void PhysicsRules::IgnorePair(uint64_t a, uint64_t b, bool ignore) {
    const PairKey key(a, b);
    const bool present = m_ignoredPairs.count(key) > 0;
    // A repeated request must leave the counts alone, or they would no longer match the set.
    if (ignore == present) return;
    if (ignore) {
        m_ignoredPairs.insert(key);
        ++m_ignoreCounts[key.a];
        ++m_ignoreCounts[key.b];
    } else {
        m_ignoredPairs.erase(key);
        for (uint64_t id : {key.a, key.b})
            if (--m_ignoreCounts[id] <= 0) m_ignoreCounts.erase(id);
    }
}

void PhysicsRules::ForgetCollider(uint64_t id) {
    // Colliders without ignored pairs leave here, which spares them the walk over the whole set.
    // The id's own count is already erased, so the loop only lowers its partners' counts.
    if (m_ignoreCounts.erase(id) == 0) return;
    for (auto it = m_ignoredPairs.begin(); it != m_ignoredPairs.end();) {
        if (!it->Involves(id)) {
            ++it;
            continue;
        }
        const uint64_t other = it->a == id ? it->b : it->a;
        if (--m_ignoreCounts[other] <= 0) m_ignoreCounts.erase(other);
        it = m_ignoredPairs.erase(it);
    }
}

bool PhysicsRules::PairIgnored(uint64_t a, uint64_t b) const {
    if (m_ignoredPairs.empty()) return false;
    return m_ignoredPairs.count(PairKey(a, b)) > 0;
}

bool PhysicsRules::DetectsCollisions(const ColliderRecord& r) const {
    if (r.body && !r.body->rigidbody->detectCollisions()) return false;
    if (r.isController && !AsController(r).detectCollisions()) return false;
    return true;
}

// A body without solids contributes no members, so the loops find nothing and the answer is false.
bool PhysicsRules::SimulatedPairAllowed(const SimObject& a, const SimObject& b) const {
    auto members = [](const SimObject& s, const ColliderRecord* const*& first, size_t& count) {
        if (s.collider) {
            first = &s.collider;
            count = 1;
        } else {
            first = s.body->solids.data();
            count = s.body->solids.size();
        }
    };
    const ColliderRecord* const* first0 = nullptr;
    const ColliderRecord* const* first1 = nullptr;
    size_t n0 = 0, n1 = 0;
    members(a, first0, n0);
    members(b, first1, n1);
    for (size_t i = 0; i < n0; ++i) {
        const ColliderRecord& x = *first0[i];
        if (!DetectsCollisions(x)) continue;
        for (size_t k = 0; k < n1; ++k) {
            const ColliderRecord& y = *first1[k];
            if (!DetectsCollisions(y)) continue;
            if (!LayersCollide(LayerOf(x), LayerOf(y))) continue;
            if (PairIgnored(x.id, y.id)) continue;
            return true;
        }
    }
    return false;
}

bool PhysicsRules::TriggerPairAllowed(const ColliderRecord& trigger, const ColliderRecord& other) const {
    if (&trigger == &other) return false;
    if (trigger.body && trigger.body == other.body) return false;
    // Two colliders that neither belong to a body nor are controllers make no trigger pair.
    if (!trigger.moves() && !other.moves()) return false;
    if (trigger.body && !trigger.body->rigidbody->detectCollisions()) return false;
    if (other.body && !other.body->rigidbody->detectCollisions()) return false;
    if (!LayersCollide(LayerOf(trigger), LayerOf(other))) return false;
    return !PairIgnored(trigger.id, other.id);
}

bool PhysicsRules::BlocksController(const ColliderRecord& controller, const ColliderRecord& other) const {
    if (&controller == &other || other.isTrigger || !other.shape) return false;
    if (!DetectsCollisions(other)) return false;
    if (!LayersCollide(LayerOf(controller), LayerOf(other))) return false;
    return !PairIgnored(controller.id, other.id);
}

bool PhysicsRules::Accepts(const ColliderRecord& r, const QueryFilter& filter) const {
    const unsigned layer = static_cast<unsigned>(LayerOf(r)) & 31u;
    if (!((filter.mask >> layer) & 1u)) return false;
    if (r.isTrigger && !filter.hitTriggers) return false;
    // Only a controller's detectCollisions hides it from queries; a Rigidbody's flag is not
    // consulted.
    if (r.isController && !AsController(r).detectCollisions()) return false;
    return true;
}

QueryFilter PhysicsRules::MakeFilter(int layerMask, QueryTriggerInteraction triggers) const {
    QueryFilter filter;
    filter.mask = static_cast<unsigned>(layerMask);
    filter.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                         (triggers == QueryTriggerInteraction::UseGlobal && m_scene.config.queriesHitTriggers);
    return filter;
}

ColliderRecord* PhysicsRules::RecordOf(const btCollisionObject* object, int index) {
    if (!object) return nullptr;
    const auto* sim = static_cast<const SimObject*>(object->getUserPointer());
    if (!sim) return nullptr;
    if (sim->collider) return sim->collider;
    const auto& solids = sim->body->solids;
    if (solids.empty()) return nullptr;
    // An index outside the children, such as -1, falls back to the first solid.
    if (index >= 0 && static_cast<size_t>(index) < solids.size()) return solids[size_t(index)];
    return solids.front();
}

}  // namespace engine
