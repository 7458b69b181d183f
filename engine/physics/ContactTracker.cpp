/*
 * Turns the overlaps and contacts of the physics scene into enter, stay and exit callbacks. Update
 * collects the pairs that touch now, compares them with those of the last update, queues the
 * differences as events and dispatches them. The two pair maps are the memory between updates, and
 * their `announced` mark records whether behaviours were told of a pair, so that an exit is sent
 * only for those. Handlers can change the scene while events are delivered, so the queue may grow
 * during dispatch and every target is checked again before it is called.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

// Everything a trigger overlaps now, found with a discrete contact test of its object.
struct TriggerCallback final : btCollisionWorld::ContactResultCallback {
    TriggerCallback(const PhysicsScene& s, ColliderRecord& t) : scene(s), trigger(t) {}

    // A coarse filter on whole objects: a body made of several colliders passes if one of them may
    // pair with the trigger. addSingleResult then checks the exact collider.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const SimObject* sim = SimOf(proxy);
        if (!sim) return false;
        if (sim->collider) return scene.rules.TriggerPairAllowed(trigger, *sim->collider);
        for (const ColliderRecord* c : sim->body->solids)
            if (scene.rules.TriggerPairAllowed(trigger, *c)) return true;
        return false;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points with a gap still open; a positive distance means there is no
        // overlap yet.
        if (point.getDistance() > 0.0f) return 0;
        // The trigger can arrive on either side of the result, and the child index has to come
        // from the same side as the other object.
        const bool firstIsTrigger = w0->getCollisionObject() == trigger.object.get();
        ColliderRecord* other = firstIsTrigger ? scene.rules.RecordOf(w1->getCollisionObject(), index1)
                                               : scene.rules.RecordOf(w0->getCollisionObject(), index0);
        if (!other || other == &trigger || !scene.rules.TriggerPairAllowed(trigger, *other)) return 0;
        // Several contact points can belong to one collider, which is listed once.
        if (std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
        return 0;
    }

    const PhysicsScene& scene;
    ColliderRecord& trigger;
    std::vector<ColliderRecord*> found;
};

// Calls `send` on every active, enabled behaviour of the collider's object and of its body's object.
template <class F>
void SendToSide(Collider& self, Rigidbody* body, F&& send) {
    // The targets are gathered as Refs before the first call, because a handler may destroy or
    // disable behaviours that are still to come.
    std::vector<Ref<Behaviour>> targets;
    for (Behaviour* b : self.gameObject().GetComponents<Behaviour>()) targets.emplace_back(b);
    // A collider on the body's own object would otherwise have its behaviours called twice.
    if (body && &body->gameObject() != &self.gameObject())
        for (Behaviour* b : body->gameObject().GetComponents<Behaviour>()) targets.emplace_back(b);
    for (const Ref<Behaviour>& ref : targets) {
        Behaviour* b = ref.get();
        if (!b || b->isDestroying() || !b->isActiveAndEnabled()) continue;
        // `send` returns false once the other collider is gone, which ends the round for this
        // side.
        if (!send(*b)) return;
    }
}

// A pair is stored from the view of `a`: normals point towards it and the velocity is b's relative
// to a's. For `b` both are negated and the roles swapped, so each receiver sees the contact from
// its own side.
Collision MakeCollision(const PairState& pair, bool forA) {
    Collision c;
    c.m_collider = forA ? pair.b : pair.a;
    c.m_rigidbody = forA ? pair.bodyB : pair.bodyA;
    c.relativeVelocity = forA ? pair.relativeVelocity : -pair.relativeVelocity;
    c.contacts.reserve(pair.contacts.size());
    for (const ContactData& d : pair.contacts) {
        ContactPoint p;
        p.point = d.point;
        p.normal = forA ? d.normal : -d.normal;
        p.separation = d.separation;
        p.m_this = forA ? pair.a : pair.b;
        p.m_other = forA ? pair.b : pair.a;
        c.contacts.push_back(p);
    }
    return c;
}

}  // namespace

const char* ToString(PhysicsEventKind kind) {
    switch (kind) {
    case PhysicsEventKind::TriggerEnter: return "TriggerEnter";
    case PhysicsEventKind::TriggerStay: return "TriggerStay";
    case PhysicsEventKind::TriggerExit: return "TriggerExit";
    case PhysicsEventKind::CollisionEnter: return "CollisionEnter";
    case PhysicsEventKind::CollisionStay: return "CollisionStay";
    case PhysicsEventKind::CollisionExit: return "CollisionExit";
    }
    return "?";
}

ContactTracker::ContactTracker(PhysicsScene& scene) : m_scene(scene) {}

// The diffs have to replace both pair maps before Dispatch, because Deliver looks pairs up there
// to see whether they still exist.
void ContactTracker::Update() {
    std::map<PairKey, PairState> triggers;
    std::map<PairKey, PairState> contacts;
    CollectTriggers(triggers);
    CollectContacts(contacts);
    DiffAndQueue(triggers, m_triggerPairs, PhysicsEventKind::TriggerEnter, PhysicsEventKind::TriggerStay,
                 PhysicsEventKind::TriggerExit);
    DiffAndQueue(contacts, m_contactPairs, PhysicsEventKind::CollisionEnter, PhysicsEventKind::CollisionStay,
                 PhysicsEventKind::CollisionExit);
    OrderQueue();
    Dispatch();
}

// Bodies give the velocity stored before the step, since the solver has already changed the
// current one by the time contacts are read. Colliders with neither a body nor a controller count
// as standing still.
Vector3 ContactTracker::VelocityOf(const ColliderRecord& r) const {
    if (r.body) return r.body->preStepVelocity;
    if (r.isController) return static_cast<const CharacterController*>(r.collider)->velocity();
    return Vector3::zero();
}

// The collider with the lower id becomes `a`: ids 7 and 3 give a = 3 whichever is passed first.
// The sides thus stay the same from one update to the next.
PairState ContactTracker::MakePair(const ColliderRecord& x, const ColliderRecord& y) const {
    const bool xFirst = x.id < y.id;
    const ColliderRecord& a = xFirst ? x : y;
    const ColliderRecord& b = xFirst ? y : x;
    PairState p;
    p.a = Ref<Collider>(a.collider);
    p.b = Ref<Collider>(b.collider);
    if (a.body) p.bodyA = Ref<Rigidbody>(a.body->rigidbody);
    if (b.body) p.bodyB = Ref<Rigidbody>(b.body->rigidbody);
    p.relativeVelocity = VelocityOf(b) - VelocityOf(a);
    return p;
}

void ContactTracker::CollectTriggers(std::map<PairKey, PairState>& out) {
    for (size_t i = 0; i < m_scene.registry.colliders.size(); ++i) {
        ColliderRecord& t = *m_scene.registry.colliders[i];
        // A trigger without a broadphase handle is not in the collision world, so there is nothing
        // to test it against.
        if (!t.isTrigger || !t.object || !t.object->getBroadphaseHandle()) continue;
        TriggerCallback callback(m_scene, t);
        m_scene.dynamics->contactTest(t.object.get(), callback);
        for (ColliderRecord* other : callback.found) {
            const PairKey key(t.id, other->id);
            if (!out.count(key)) out.emplace(key, MakePair(t, *other));
        }
    }
}

void ContactTracker::CollectContacts(std::map<PairKey, PairState>& out) {
    const int manifolds = m_scene.dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = m_scene.dispatcher->getManifoldByIndexInternal(i);
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& point = m->getContactPoint(k);
            // A pair whose points are all farther apart than this never enters the map, and so
            // ends like one that separated.
            if (point.getDistance() > m_scene.config.contactReportDistance) continue;
            // The indices pick the child shape within a compound body, so a single manifold can
            // feed several collider pairs.
            ColliderRecord* r0 = m_scene.rules.RecordOf(m->getBody0(), point.m_index0);
            ColliderRecord* r1 = m_scene.rules.RecordOf(m->getBody1(), point.m_index1);
            if (!r0 || !r1 || r0 == r1) continue;
            const PairKey key(r0->id, r1->id);
            auto it = out.find(key);
            if (it == out.end()) it = out.emplace(key, MakePair(*r0, *r1)).first;
            ContactData d;
            // The points on the two surfaces differ by the gap or the penetration depth; the one
            // reported lies halfway between them.
            d.point = (FromBt(point.getPositionWorldOnA()) + FromBt(point.getPositionWorldOnB())) * 0.5f;
            d.separation = point.getDistance();
            // Bullet's normal points from body 1 to body 0. It is turned when `a` is body 1, so
            // that the stored normal always points towards `a`.
            const Vector3 towardsBody0 = FromBt(point.m_normalWorldOnB);
            d.normal = it->second.a.id() == r0->id ? towardsBody0 : -towardsBody0;
            it->second.contacts.push_back(d);
        }
    }
}

// Pairs missing from `current` get an exit, new ones an enter, and the rest a stay. `previous` is
// used up on the way and ends up holding the current pairs.
void ContactTracker::DiffAndQueue(std::map<PairKey, PairState>& current, std::map<PairKey, PairState>& previous,
                                  PhysicsEventKind enter, PhysicsEventKind stay, PhysicsEventKind exit) {
    for (auto& [key, pair] : previous)
        if (!current.count(key) && pair.announced) {
            // A finished pair has no contacts any more, so the exit does not carry the old ones.
            pair.contacts.clear();
            m_queue.push_back({exit, key, std::move(pair)});
        }
    for (auto& [key, pair] : current) {
        const auto before = previous.find(key);
        if (before == previous.end()) {
            m_queue.push_back({enter, key, pair});
        } else {
            pair.announced = before->second.announced;
            // If the earlier enter was never delivered, the pair is queued as an enter again, so
            // that no behaviour gets a stay first.
            m_queue.push_back({pair.announced ? stay : enter, key, pair});
        }
    }
    previous = std::move(current);
}

// Exits go before enters and enters before stays, so a behaviour that counts its contacts drops
// the old ones before it adds new ones. The stable sort keeps the order of queueing within each
// group.
void ContactTracker::OrderQueue() {
    auto rank = [](PhysicsEventKind kind) {
        switch (kind) {
        case PhysicsEventKind::TriggerExit:
        case PhysicsEventKind::CollisionExit: return 0;
        case PhysicsEventKind::TriggerEnter:
        case PhysicsEventKind::CollisionEnter: return 1;
        default: return 2;
        }
    };
    std::stable_sort(m_queue.begin(), m_queue.end(),
                     [&](const PhysicsEvent& x, const PhysicsEvent& y) { return rank(x.kind) < rank(y.kind); });
}

// Ends all pairs of one collider outside the normal comparison. Erasing the entries also cancels
// enters and stays still waiting in the queue, as Deliver no longer finds their pair. The exits
// are only queued here; Dispatch sends them.
void ContactTracker::QueueExits(uint64_t colliderId) {
    for (auto it = m_triggerPairs.begin(); it != m_triggerPairs.end();) {
        if (!it->first.Involves(colliderId)) {
            ++it;
            continue;
        }
        if (it->second.announced) m_queue.push_back({PhysicsEventKind::TriggerExit, it->first, std::move(it->second)});
        it = m_triggerPairs.erase(it);
    }
    for (auto it = m_contactPairs.begin(); it != m_contactPairs.end();) {
        if (!it->first.Involves(colliderId)) {
            ++it;
            continue;
        }
        if (it->second.announced) {
            PhysicsEvent event{PhysicsEventKind::CollisionExit, it->first, std::move(it->second)};
            event.pair.contacts.clear();
            m_queue.push_back(std::move(event));
        }
        it = m_contactPairs.erase(it);
    }
}

void ContactTracker::Dispatch() {
    // A nested call would deliver later events in the middle of the current one and then clear the
    // queue under the outer loop.
    if (m_dispatching) return;  // the running loop delivers what was queued meanwhile
    m_dispatching = true;
    // An index and a freshly read size are used because handlers can append events, which may
    // reallocate the vector. For the same reason the event is moved out before it is delivered.
    for (size_t i = 0; i < m_queue.size(); ++i) {
        const PhysicsEvent event = std::move(m_queue[i]);
        Deliver(event);
    }
    m_queue.clear();
    m_dispatching = false;
}

void ContactTracker::Deliver(const PhysicsEvent& event) {
    const bool trigger = event.kind == PhysicsEventKind::TriggerEnter || event.kind == PhysicsEventKind::TriggerStay ||
                         event.kind == PhysicsEventKind::TriggerExit;
    const bool exit = event.kind == PhysicsEventKind::TriggerExit || event.kind == PhysicsEventKind::CollisionExit;
    // Enter and Stay are dropped when the pair ended meanwhile (an announced pair's Exit is queued behind).
    if (!exit) {
        auto& pairs = trigger ? m_triggerPairs : m_contactPairs;
        const auto it = pairs.find(event.key);
        if (it == pairs.end()) return;
        // Marked before the handlers run: if one of them ends the pair, QueueExits already sees it
        // as announced and queues the matching exit.
        it->second.announced = true;
    }
    const PairState& pair = event.pair;
    for (int side = 0; side < 2; ++side) {
        const bool forA = side == 0;
        Collider* self = (forA ? pair.a : pair.b).get();
        const Ref<Collider>& otherRef = forA ? pair.b : pair.a;
        // Checked again for the second side, as the first side's handlers may have destroyed
        // either collider. A callback needs both, so exits too are dropped when one is gone.
        if (!self || !otherRef) return;
        Rigidbody* body = (forA ? pair.bodyA : pair.bodyB).get();
        if (trigger) {
            SendToSide(*self, body, [&](Behaviour& b) {
                // Read anew for each behaviour, because the one called before it may have
                // destroyed the other collider.
                Collider* other = otherRef.get();
                if (!other) return false;
                switch (event.kind) {
                case PhysicsEventKind::TriggerEnter: b.OnTriggerEnter(*other); break;
                case PhysicsEventKind::TriggerStay: b.OnTriggerStay(*other); break;
                default: b.OnTriggerExit(*other); break;
                }
                return true;
            });
        } else {
            // Built once per side and shared by all behaviours of that side.
            const Collision collision = MakeCollision(pair, forA);
            SendToSide(*self, body, [&](Behaviour& b) {
                if (!otherRef) return false;
                switch (event.kind) {
                case PhysicsEventKind::CollisionEnter: b.OnCollisionEnter(collision); break;
                case PhysicsEventKind::CollisionStay: b.OnCollisionStay(collision); break;
                default: b.OnCollisionExit(collision); break;
                }
                return true;
            });
        }
    }
}

}  // namespace engine
