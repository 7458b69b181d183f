// The Bullet side of CharacterController: capsule sweeps and overlap recovery.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// Null when the proxy has no client object or that object has no user pointer; both needsCollision
// filters then leave it out. The cast is unchecked, so a user pointer that is set must point to a
// SimObject.
const SimObject* SimOf(const btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object ? static_cast<const SimObject*>(object->getUserPointer()) : nullptr;
}

// Tells whether anything on the object can block the controller. An object with its own collider
// is judged by that one, and the controller never blocks itself; otherwise `body` must be set, and
// one blocking solid is enough to admit the whole body. The solid really hit may be a different
// one, which is why both addSingleResult methods ask BlocksController again.
bool AnyBlocks(const PhysicsScene& scene, const ColliderRecord& self, const SimObject& sim) {
    if (sim.collider) return sim.collider != &self && scene.BlocksController(self, *sim.collider);
    for (const ColliderRecord* c : sim.body->solids)
        if (scene.BlocksController(self, *c)) return true;
    return false;
}

// Keeps the nearest blocking hit of a capsule sweep. m_closestHitFraction is the running limit,
// from 0 at the start of the sweep to 1 at its end, and shrinks only when a hit is accepted.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const PhysicsScene& s, const ColliderRecord& c, Vector3 d) : scene(s), self(c), direction(d) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const SimObject* sim = SimOf(proxy);
        return sim && AnyBlocks(scene, self, *sim);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        // -1 stands for no triangle, when Bullet gives no shape info with the hit.
        const int index = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderRecord* r = scene.RecordOf(result.m_hitCollisionObject, index);
        // A rejected hit returns the unchanged fraction, so the sweep goes on looking as far as
        // before and can still find a blocker behind it.
        if (!r || !scene.BlocksController(self, *r)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? result.m_hitNormalLocal
                          : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // A normal shorter than about 1e-6 has no usable direction, and normalizing it would
        // divide by almost zero.
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        n.normalize();
        const Vector3 normal = FromBt(n);
        // Surfaces the capsule moves away from or along do not stop it.
        if (Vector3::Dot(normal, direction) >= -1e-4f) return m_closestHitFraction;
        if (result.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        hit.hit = true;
        hit.normal = normal;
        hit.point = FromBt(result.m_hitPointLocal);
        hit.collider = Ref<Collider>(r->collider);
        return m_closestHitFraction;
    }

    const PhysicsScene& scene;
    const ColliderRecord& self;
    Vector3 direction;
    PhysicsWorld::SweepHit hit;
};

// Keeps the deepest overlap among the contact points that Bullet reports for the controller's
// object.
struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const PhysicsScene& s, const ColliderRecord& c) : scene(s), self(c) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const SimObject* sim = SimOf(proxy);
        return sim && AnyBlocks(scene, self, *sim);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        const float distance = point.getDistance();
        // Bullet's distance is negative while shapes overlap; separated points and overlaps of up
        // to 0.0001 are ignored.
        if (distance >= -1e-4f) return 0;
        // The controller can be either of the two objects, so the other side's record and the sign
        // of the direction both depend on this.
        const bool selfFirst = w0->getCollisionObject() == self.object.get();
        const ColliderRecord* r = selfFirst ? scene.RecordOf(w1->getCollisionObject(), index1)
                                            : scene.RecordOf(w0->getCollisionObject(), index0);
        if (!r || !scene.BlocksController(self, *r)) return 0;
        // Only a deeper point replaces the result: after a depth of 0.05, a point at distance
        // -0.03 is skipped.
        if (-distance <= result.depth) return 0;
        // The normal on the second object points towards the first.
        const Vector3 towardsFirst = FromBt(point.m_normalWorldOnB).normalized();
        result.found = true;
        result.depth = -distance;
        // Points from the obstacle towards the controller in both cases, which is the way out of
        // the overlap.
        result.direction = selfFirst ? towardsFirst : -towardsFirst;
        result.collider = Ref<Collider>(r->collider);
        return 0;
    }

    const PhysicsScene& scene;
    const ColliderRecord& self;
    PhysicsWorld::Penetration result;
};

} // namespace

// Sweeps the unrotated capsule from `fromCenter`. The end point is `direction * distance`, so
// `distance` is a true length only when `direction` has unit length.
PhysicsWorld::SweepHit PhysicsWorld::SweepController(const CharacterController& controller, const Vector3& fromCenter,
                                                     const Vector3& direction, float distance) {
    const ColliderRecord* self = controller.m_record;
    // Written as a negated comparison so that a NaN distance is turned away along with zero and
    // negative ones.
    if (!self || !self->shape || !(distance > 0.0f)) return {};
    SweepCallback callback(*m_scene, *self, direction);
    const btTransform from = MakeTransform(fromCenter, Quaternion::identity());
    const btTransform to = MakeTransform(fromCenter + direction * distance, Quaternion::identity());
    m_scene->dynamics->convexSweepTest(static_cast<const btConvexShape*>(self->shape.get()), from, to, callback, 0.0f);
    SweepHit hit = callback.hit;
    // The fraction covers the whole sweep: a hit at 0.25 of a distance of 2 gives 0.5.
    if (hit.hit) hit.distance = callback.m_closestHitFraction * distance;
    return hit;
}

// Measures the overlap at `center`. Unlike the sweep, contactTest takes the pose from the object
// itself, so the object is moved there first and is still there on return.
PhysicsWorld::Penetration PhysicsWorld::ControllerPenetration(const CharacterController& controller,
                                                              const Vector3& center) {
    ColliderRecord* self = controller.m_record;
    if (!self || !self->object) return {};
    self->object->setWorldTransform(MakeTransform(center, Quaternion::identity()));
    PenetrationCallback callback(*m_scene, *self);
    m_scene->dynamics->contactTest(self->object.get(), callback);
    return callback.result;
}

void PhysicsWorld::PlaceController(const CharacterController& controller) {
    ColliderRecord* self = controller.m_record;
    if (!self) return;
    // Overwrites the remembered version with the largest 64-bit value, so the sync below does not
    // find the version of the last sync there.
    self->syncedVersion = ~uint64_t(0);
    m_scene->SyncCollider(*self);
}

} // namespace engine
