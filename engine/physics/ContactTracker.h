#pragma once
// Internal to engine/physics: trigger and collision messages.
#include <map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/PhysicsRecords.h"

namespace engine {

struct ContactData {
    Vector3 point;
    Vector3 normal;  // from b towards a
    float separation = 0.0f;
};

/// A pair in contact or overlap; `a` is the collider with the lower id.
struct PairState {
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    Vector3 relativeVelocity;  // b's velocity minus a's (m/s)
    std::vector<ContactData> contacts;
    bool announced = false;  // its Enter was delivered (only announced pairs get an Exit)
};

enum class PhysicsEventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
const char* ToString(PhysicsEventKind kind);

struct PhysicsEvent {
    PhysicsEventKind kind = PhysicsEventKind::TriggerEnter;
    PairKey key;
    PairState pair;
};

/// Trigger overlaps and contacts after each step, compared with the step before into Enter/Stay/Exit, and
/// delivered to the behaviours of both sides (see PhysicsWorld for the rules).
class ContactTracker {
public:
    explicit ContactTracker(PhysicsScene& scene);

    /// After a simulation step: finds the pairs, queues their messages in order and delivers them.
    void Update();
    /// Queues Exit for every pair of the collider and drops the pairs.
    void QueueExits(uint64_t colliderId);
    /// Delivers the queued messages (unless a delivery is running, which then delivers them).
    void Dispatch();

    int triggerPairCount() const { return static_cast<int>(m_triggerPairs.size()); }
    int collisionPairCount() const { return static_cast<int>(m_contactPairs.size()); }

private:
    void CollectTriggers(std::map<PairKey, PairState>& out);
    void CollectContacts(std::map<PairKey, PairState>& out);
    void DiffAndQueue(std::map<PairKey, PairState>& current, std::map<PairKey, PairState>& previous,
                      PhysicsEventKind enter, PhysicsEventKind stay, PhysicsEventKind exit);
    /// Exits first, then enters, then stays (each group in pair order, triggers before collisions).
    void OrderQueue();
    void Deliver(const PhysicsEvent& event);
    PairState MakePair(const ColliderRecord& x, const ColliderRecord& y) const;
    Vector3 VelocityOf(const ColliderRecord& record) const;

    PhysicsScene& m_scene;
    std::map<PairKey, PairState> m_triggerPairs;
    std::map<PairKey, PairState> m_contactPairs;
    std::vector<PhysicsEvent> m_queue;
    bool m_dispatching = false;
};

}  // namespace engine
