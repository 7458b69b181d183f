/*
 * Answers ray casts, sphere casts and shape overlaps, and gives the character controller its sweep
 * and penetration tests. Casts and sphere overlaps take candidates from Bullet's broadphase and
 * decide each one with shapemath or the triangles of its mesh; box and capsule overlaps and the
 * controller tests use Bullet's own contact and sweep tests, with callbacks that filter what they
 * report. A candidate is either one collider or a body with several solids, so filters run per
 * collider record. The casts and overlaps call registry.Sync before they search, while the two
 * controller tests do not. Lists of hits are sorted by distance, then by record order.
 */
#include "engine/physics/QueryEngine.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Debug.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"

namespace engine {

namespace {

// A SimObject stands either for one collider or for a body, whose solids are then visited in turn.
// The body pointer is read without a check, so a SimObject with neither set must not reach this.
template <class F>
void ForEachMember(const SimObject& sim, F&& visit) {
    if (sim.collider) {
        visit(*sim.collider);
        return;
    }
    for (ColliderRecord* c : sim.body->solids) visit(*c);
}

// One accepted hit in world space. The record must be set before the hit is compared or converted,
// since both read through it; triangle stays -1 for shapes that are not meshes.
struct CastHit {
    const ColliderRecord* record = nullptr;
    float distance = 0.0f;
    Vector3 point;
    Vector3 normal;
    int triangle = -1;
};

// Strict ordering, nearest first, with the record's order number breaking ties. Two hits at
// distance 2.0 with orders 7 and 3 come out as 3, then 7, whichever the broadphase found first.
bool Before(const CastHit& x, const CastHit& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.record->order < y.record->order;
}

// Triangles of a mesh against a ray or a moving sphere, in the mesh's local space.
struct MeshCastCallback final : btTriangleCallback {
    // The caller fills origin, direction, limit and radius before the walk. The limit shrinks as
    // hits are found, while hit, t, normal and triangle always describe the nearest one so far.
    Vector3 origin, direction;
    float limit = 0.0f;
    float radius = 0.0f;
    bool hit = false;
    float t = 0.0f;
    Vector3 normal;
    int triangle = -1;

    void processTriangle(btVector3* corners, int, int triangleIndex) override {
        const Vector3 a = FromBt(corners[0]), b = FromBt(corners[1]), c = FromBt(corners[2]);
        float at = 0.0f;
        Vector3 n;
        if (radius <= 0.0f) {
            if (!shapemath::RayTriangle(origin, direction, a, b, c, limit, at)) return;
            // The winding of the triangle decides which way the cross product points, so it is
            // flipped to face the ray. With a ray going (0,-1,0) and a computed normal of (0,-1,0)
            // the dot product is 1, and the reported normal becomes (0,1,0). Both sides of a
            // triangle can therefore be hit.
            n = Vector3::Cross(b - a, c - a).normalized();
            if (Vector3::Dot(n, direction) > 0.0f) n = -n;
            // A unit normal has squared length 1, so a value under 0.5 means the triangle has no
            // usable area. The reversed ray direction stands in, which keeps the normal unit
            // length.
            if (n.sqrMagnitude() < 0.5f) n = -direction;
        } else if (!shapemath::CastSphereTriangle(origin, direction, radius, a, b, c, limit, at, n)) {
            return;
        }
        // On equal distances the triangle visited first is kept.
        if (hit && at >= t) return;
        hit = true;
        t = at;
        normal = n;
        triangle = triangleIndex;
        // Later triangles are only searched up to this distance, so a hit at 3 on a cast of length
        // 10 cuts the remaining tests to 3.
        limit = at;
    }
};

// Keeps the smallest squared distance from the centre to the visited triangles, all in the mesh's
// local space. It starts at infinity, which is also the result when no triangle is visited.
struct MeshOverlapCallback final : btTriangleCallback {
    Vector3 center;
    float radius = 0.0f;
    float bestSq = Mathf::Infinity;
    void processTriangle(btVector3* corners, int, int) override {
        const Vector3 p =
                shapemath::ClosestPointOnTriangle(center, FromBt(corners[0]), FromBt(corners[1]), FromBt(corners[2]));
        bestSq = std::min(bestSq, Vector3::SqrDistance(p, center));
    }
};

// Casts against a mesh by moving the ray into its local space, so the triangles need no
// transforming. Only rotation and translation are undone, which keeps lengths the same: the
// distance found locally is valid in world space too. `out` is written only on a hit.
bool CastMesh(const ColliderRecord& r, Vector3 origin, Vector3 direction, float radius, float limit, CastHit& out) {
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(r.shape.get());
    if (!mesh) return false;
    const Quaternion inverse = Quaternion::Inverse(r.geometry.rotation);
    MeshCastCallback callback;
    callback.origin = inverse * (origin - r.geometry.center);
    callback.direction = inverse * direction;
    callback.limit = limit;
    callback.radius = radius;
    const btVector3 from = ToBt(callback.origin);
    const btVector3 to = ToBt(callback.origin + callback.direction * limit);
    // Bullet only picks the triangles here. For a sphere it sweeps a box of half size `radius`,
    // which encloses the sphere and so may offer triangles the sphere misses; the callback makes
    // the exact decision.
    if (radius <= 0.0f)
        mesh->performRaycast(&callback, from, to);
    else
        mesh->performConvexcast(&callback, from, to, btVector3(-radius, -radius, -radius),
                                btVector3(radius, radius, radius));
    if (!callback.hit) return false;
    out.record = &r;
    out.distance = callback.t;
    out.normal = r.geometry.rotation * callback.normal;
    // At the hit the sphere's centre is at origin + direction * t, and the contact lies one radius
    // back along the normal. Example: a sphere of radius 0.5 falling from y = 5 onto a floor at y
    // = 0 stops at t = 4.5 with its centre at 0.5, and the point comes out at y = 0. For a ray the
    // last term is zero.
    out.point = origin + direction * callback.t - out.normal * radius;
    out.triangle = callback.triangle;
    return true;
}

// Distance from a point to a collider when within `radius`; false beyond.
bool WithinRadius(const ColliderRecord& r, Vector3 center, float radius, float& distance) {
    // Primitives have a direct distance function; a mesh needs its triangles searched. `distance`
    // is meaningful only when the result is true.
    if (r.kind != ShapeKind::Mesh) {
        distance = shapemath::Distance(r.geometry, center);
        return distance <= radius;
    }
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(r.shape.get());
    if (!mesh) return false;
    MeshOverlapCallback callback;
    callback.center = Quaternion::Inverse(r.geometry.rotation) * (center - r.geometry.center);
    callback.radius = radius;
    const btVector3 extent(radius, radius, radius);
    // The box around the sphere limits which triangles are visited. Its corners can hold triangles
    // beyond the radius, hence the distance check that follows.
    mesh->processAllTriangles(&callback, ToBt(callback.center) - extent, ToBt(callback.center) + extent);
    // Written as a negated <= so that a NaN is rejected along with the untouched infinity of a
    // walk that met no triangle. Comparing squares leaves the root to the accepted case.
    if (!(callback.bestSq <= radius * radius)) return false;
    distance = std::sqrt(callback.bestSq);
    return true;
}

// Walks the broadphase along a ray (grown by `radius` for sphere casts) and tests each candidate collider.
struct CastVisitor final : btBroadphaseRayCallback {
    // `d` must be unit length, because distances along the ray are measured in multiples of it.
    // With everyHit false only the best hit is kept, otherwise each accepted one goes into `hits`.
    CastVisitor(const PhysicsScene& s, Vector3 o, Vector3 d, float length, float r, QueryFilter f, bool everyHit)
            : scene(s), origin(o), direction(d), maxDistance(length), radius(r), filter(f), all(everyHit) {
        const btVector3 dir = ToBt(direction);
        for (int i = 0; i < 3; ++i) {
            // Bullet's slab test against bounding boxes reads these base class members, so they
            // have to be ready before rayTest. An axis with no movement gets a huge value in place
            // of a division by zero. Direction (0,-1,0) gives (large, -1, large) with signs 0, 1,
            // 0.
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // The direction is unit length, so the largest ray parameter equals the cast's length in
        // world units.
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        const SimObject* sim = SimOf(proxy);
        if (sim) ForEachMember(*sim, [&](const ColliderRecord& r) { Test(r); });
        return true;
    }

    void Test(const ColliderRecord& r) {
        if (!r.shape || !scene.rules.Accepts(r, filter)) return;
        // When only the nearest hit is wanted, each hit shortens the search for the colliders
        // after it. When all are wanted, every collider is tested over the full length.
        const float limit = all || !found ? maxDistance : best.distance;
        CastHit hit;
        // Each branch fills `hit` completely or returns, so the code after them can store it
        // without further checks.
        if (r.kind == ShapeKind::Mesh) {
            if (!CastMesh(r, origin, direction, radius, limit, hit)) return;
        } else {
            // A collider that holds the start is not reported.
            if (radius <= 0.0f ? shapemath::Contains(r.geometry, origin)
                               : shapemath::Distance(r.geometry, origin) <= radius)
                return;
            float t = 0.0f;
            Vector3 normal;
            if (!shapemath::Cast(r.geometry, origin, direction, radius, limit, t, normal)) return;
            hit.record = &r;
            hit.distance = t;
            hit.normal = normal;
            hit.point = origin + direction * t - normal * radius;
        }
        if (all) {
            // Hits arrive in broadphase order here; SphereCastAll sorts them once the walk is
            // over.
            hits.push_back(hit);
        } else if (!found || Before(hit, best)) {
            best = hit;
            found = true;
        }
    }

    const PhysicsScene& scene;
    Vector3 origin, direction;
    float maxDistance;
    float radius;
    QueryFilter filter;
    bool all;
    bool found = false;
    CastHit best;
    std::vector<CastHit> hits;
};

// Only collects the candidates whose bounding boxes meet the query box. Exact tests follow after
// the walk, so a listed object need not touch the query shape.
struct AabbVisitor final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        if (const SimObject* sim = SimOf(proxy)) found.push_back(sim);
        return true;
    }
    std::vector<const SimObject*> found;
};

// Colliders a temporary shape touches, through Bullet's discrete contact test.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsScene& s, const btCollisionObject& q, QueryFilter f) : scene(s), query(q), filter(f) {}
    // Replaces Bullet's default group and mask check with the engine's filter. A body passes as
    // soon as one of its solids is accepted; its other solids can still produce contacts, which is
    // why addSingleResult filters again.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const SimObject* sim = SimOf(proxy);
        if (!sim) return false;
        bool any = false;
        ForEachMember(*sim, [&](const ColliderRecord& r) { any = any || scene.rules.Accepts(r, filter); });
        return any;
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points where the shapes are close but still apart. A positive
        // distance is such a gap, while zero or less means touching or overlapping.
        if (point.getDistance() > 0.0f) return 0;
        // Bullet may pass the pair in either order, so the side that is not the query object is
        // looked up, together with the index that belongs to that side.
        const bool firstIsQuery = w0->getCollisionObject() == &query;
        ColliderRecord* r = firstIsQuery ? scene.rules.RecordOf(w1->getCollisionObject(), index1)
                                         : scene.rules.RecordOf(w0->getCollisionObject(), index0);
        if (!r || !scene.rules.Accepts(*r, filter)) return 0;
        // One collider can yield several contact points, but must be listed once.
        if (std::find(found.begin(), found.end(), r) == found.end()) found.push_back(r);
        return 0;
    }
    const PhysicsScene& scene;
    const btCollisionObject& query;
    QueryFilter filter;
    std::vector<const ColliderRecord*> found;
};

RaycastHit ToRaycastHit(const CastHit& h) {
    RaycastHit hit;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    hit.triangleIndex = h.triangle;
    hit.m_collider = Ref<Collider>(h.record->collider);
    return hit;
}

// Rejects unusable input with a logged error that starts with `what`. An infinite maxDistance
// passes, since Cast cuts it down to the configured maximum; only NaN is refused. A zero direction
// passes as well and is handled in Cast.
bool ValidCast(const Vector3& origin, const Vector3& direction, float maxDistance, float radius, const char* what) {
    if (!origin.isFinite() || !direction.isFinite() || std::isnan(maxDistance) || !std::isfinite(radius) ||
        radius < 0.0f) {
        Debug::LogErrorFormat("{}: origin, direction and radius must be finite (radius >= 0)", what);
        return false;
    }
    return true;
}

// Sorts in place by the paired distance, then by record order, so the same set of colliders gives
// the same list whatever order it was found in.
std::vector<Collider*> SortedColliders(std::vector<std::pair<float, const ColliderRecord*>>& found) {
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first < y.first : x.second->order < y.second->order;
    });
    std::vector<Collider*> out;
    out.reserve(found.size());
    for (const auto& entry : found) out.push_back(entry.second->collider);
    return out;
}

// Tells whether an object holds at least one collider that blocks the controller. The controller's
// own record is excluded, otherwise its capsule would collide with itself.
bool AnyBlocks(const PhysicsScene& scene, const ColliderRecord& self, const SimObject& sim) {
    if (sim.collider) return sim.collider != &self && scene.rules.BlocksController(self, *sim.collider);
    for (const ColliderRecord* c : sim.body->solids)
        if (scene.rules.BlocksController(self, *c)) return true;
    return false;
}

// Keeps the nearest blocking surface of a capsule sweep. A rejected result returns the current
// closest fraction unchanged, so it does not shorten the sweep and obstacles behind it can still
// be found.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const PhysicsScene& s, const ColliderRecord& c, Vector3 d) : scene(s), self(c), direction(d) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const SimObject* sim = SimOf(proxy);
        return sim && AnyBlocks(scene, self, *sim);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        // The index tells RecordOf which part of the object was struck; -1 is passed when Bullet
        // supplies no shape details.
        const int index = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderRecord* r = scene.rules.RecordOf(result.m_hitCollisionObject, index);
        if (!r || !scene.rules.BlocksController(self, *r)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                              ? result.m_hitNormalLocal
                              : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // A vanishing normal cannot be normalized and gives no direction to test against, so the
        // result is dropped.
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
    QueryEngine::SweepHit hit;
};

// Finds the deepest blocking contact of the controller's capsule. Bullet gives overlap as a
// negative distance, so -0.03 is a depth of 0.03; depths up to 0.0001 are ignored, which lets a
// capsule rest against a surface.
struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const PhysicsScene& s, const ColliderRecord& c) : scene(s), self(c) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const SimObject* sim = SimOf(proxy);
        return sim && AnyBlocks(scene, self, *sim);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        const float distance = point.getDistance();
        if (distance >= -1e-4f) return 0;
        const bool selfFirst = w0->getCollisionObject() == self.object.get();
        const ColliderRecord* r = selfFirst ? scene.rules.RecordOf(w1->getCollisionObject(), index1)
                                            : scene.rules.RecordOf(w0->getCollisionObject(), index0);
        if (!r || !scene.rules.BlocksController(self, *r)) return 0;
        if (-distance <= result.depth) return 0;
        // The normal on the second object points towards the first.
        const Vector3 towardsFirst = FromBt(point.m_normalWorldOnB).normalized();
        result.found = true;
        result.depth = -distance;
        // The way out has to point towards the controller. If the controller is the first object
        // the normal already does; if it is the second, the normal points at the obstacle and is
        // reversed.
        result.direction = selfFirst ? towardsFirst : -towardsFirst;
        result.collider = Ref<Collider>(r->collider);
        return 0;
    }

    const PhysicsScene& scene;
    const ColliderRecord& self;
    QueryEngine::Penetration result;
};

}  // namespace

// ---------------------------------------------------------------------------------------------- casts

bool QueryEngine::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                          int layerMask, QueryTriggerInteraction triggers) {
    // A ray is a sphere of radius zero; the visitor switches to the ray tests when the radius is
    // not above zero.
    return SphereCast(origin, 0.0f, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> QueryEngine::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                int layerMask, QueryTriggerInteraction triggers) {
    return SphereCastAll(origin, 0.0f, direction, maxDistance, layerMask, triggers);
}

// Shared path of all casts: check, normalize, clamp, sync, walk, then hand over the visitor.
// `done` is not called when the cast is refused, so callers must set up their "nothing found"
// result beforehand.
template <class Done>
void QueryEngine::Cast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                       QueryFilter filter, bool all, Done&& done) {
    if (!ValidCast(origin, direction, maxDistance, radius, "Physics cast")) return;
    const Vector3 dir = direction.normalized();
    const float length = std::min(maxDistance, m_scene.config.maxQueryDistance);
    // A normalized direction has squared length near 1, so less than 0.5 means the input had no
    // direction. The negated comparison turns away zero and negative lengths.
    if (dir.sqrMagnitude() < 0.5f || !(length > 0.0f)) return;
    m_scene.registry.Sync(true);
    CastVisitor visitor(m_scene, origin, dir, length, radius, filter, all);
    const btVector3 extent(radius, radius, radius);
    // The extents grow the boxes in the broadphase by the radius, so a sphere passing beside a
    // collider still gets it as a candidate.
    m_scene.broadphase->rayTest(ToBt(origin), ToBt(origin + dir * length), visitor, -extent, extent);
    done(visitor);
}

bool QueryEngine::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit* hit,
                             float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    bool found = false;
    Cast(origin, radius, direction, maxDistance, m_scene.rules.MakeFilter(layerMask, triggers), false,
         [&](const CastVisitor& visitor) {
             found = visitor.found;
             // `hit` may be null when only the yes or no matters, and it is left untouched when
             // nothing was found.
             if (found && hit) *hit = ToRaycastHit(visitor.best);
         });
    return found;
}

std::vector<RaycastHit> QueryEngine::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                                   float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    Cast(origin, radius, direction, maxDistance, m_scene.rules.MakeFilter(layerMask, triggers), true,
         [&](CastVisitor& visitor) {
             std::sort(visitor.hits.begin(), visitor.hits.end(), Before);
             out.reserve(visitor.hits.size());
             for (const CastHit& h : visitor.hits) out.push_back(ToRaycastHit(h));
         });
    return out;
}

// ---------------------------------------------------------------------------------------------- overlaps

std::vector<Collider*> QueryEngine::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                                  QueryTriggerInteraction triggers) {
    // The up vector and the zero distance only fill the arguments this query has no use for; the
    // check is really about the centre and the radius.
    if (!ValidCast(center, Vector3::up(), 0.0f, radius, "OverlapSphere")) return {};
    m_scene.registry.Sync(true);
    const QueryFilter filter = m_scene.rules.MakeFilter(layerMask, triggers);
    AabbVisitor visitor;
    const btVector3 extent(radius, radius, radius);
    m_scene.broadphase->aabbTest(ToBt(center) - extent, ToBt(center) + extent, visitor);
    std::vector<std::pair<float, const ColliderRecord*>> found;
    for (const SimObject* sim : visitor.found)
        ForEachMember(*sim, [&](const ColliderRecord& r) {
            float distance = 0.0f;
            if (r.shape && m_scene.rules.Accepts(r, filter) && WithinRadius(r, center, radius, distance))
                found.emplace_back(distance, &r);
        });
    return SortedColliders(found);
}

bool QueryEngine::CheckSphere(const Vector3& center, float radius, int layerMask, QueryTriggerInteraction triggers) {
    // Runs the full overlap and drops the list, so it costs as much as OverlapSphere.
    return !OverlapSphere(center, radius, layerMask, triggers).empty();
}

namespace {
std::vector<Collider*> OverlapShape(PhysicsScene& scene, btCollisionShape& shape, const Vector3& center,
                                    const Quaternion& rotation, QueryFilter filter) {
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(MakeTransform(center, rotation));
    OverlapCallback callback(scene, query, filter);
    scene.dynamics->contactTest(&query, callback);
    std::vector<std::pair<float, const ColliderRecord*>> found;
    // Meshes are given distance 0 and so sort ahead of any collider farther from the centre; the
    // others use their distance to the centre of the query shape.
    for (const ColliderRecord* r : callback.found)
        found.emplace_back(r->kind == ShapeKind::Mesh ? 0.0f : shapemath::Distance(r->geometry, center), r);
    return SortedColliders(found);
}
}  // namespace

std::vector<Collider*> QueryEngine::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                               const Quaternion& rotation, int layerMask,
                                               QueryTriggerInteraction triggers) {
    if (!center.isFinite() || !halfExtents.isFinite()) {
        Debug::LogError("OverlapBox: centre and half extents must be finite");
        return {};
    }
    m_scene.registry.Sync(true);
    // Negative sizes count as their absolute value, and flat boxes get a minimum thickness. Half
    // extents (-1, 0, 2) become (1, 0.0001, 2).
    const Vector3 half =
            Vector3::Max(Vector3(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)),
                         Vector3::one() * 1e-4f);
    btBoxShape box(ToBt(half));
    // Bullet takes the collision margin out of the box's size, so it must stay well below the
    // smallest half extent. A half extent of 0.02 gives a margin of 0.005, while from 0.16 upwards
    // the limit of 0.04 applies.
    box.setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
    return OverlapShape(m_scene, box, center, rotation, m_scene.rules.MakeFilter(layerMask, triggers));
}

std::vector<Collider*> QueryEngine::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                                   int layerMask, QueryTriggerInteraction triggers) {
    if (!point0.isFinite() || !point1.isFinite() || !std::isfinite(radius) || radius < 0.0f) {
        Debug::LogError("OverlapCapsule: points and radius must be finite (radius >= 0)");
        return {};
    }
    m_scene.registry.Sync(true);
    const Vector3 axis = point1 - point0;
    const float length = axis.magnitude();
    // Bullet's capsule stands along Y and is turned onto the line between the points. Coinciding
    // points give no axis, so the rotation stays identity and the shape is in effect a sphere.
    const Quaternion rotation =
            length > 1e-6f ? Quaternion::FromToRotation(Vector3::up(), axis / length) : Quaternion::identity();
    // The height is the distance between the two cap centres, without the caps. Points (0,0,0) and
    // (0,2,0) give height 2 centred at (0,1,0), and radius 0.5 makes it 3 tall overall.
    btCapsuleShape capsule(std::max(radius, 1e-4f), length);
    return OverlapShape(m_scene, capsule, (point0 + point1) * 0.5f, rotation,
                        m_scene.rules.MakeFilter(layerMask, triggers));
}

// The direction must be unit length for the returned distance to be in world units. The capsule is
// swept upright whatever the rotation of its object, and an empty result is returned when it has
// no shape or no way to go.
QueryEngine::SweepHit QueryEngine::SweepController(const CharacterController& controller, const Vector3& fromCenter,
                                                   const Vector3& direction, float distance) {
    const ColliderRecord* self = controller.m_record;
    if (!self || !self->shape || !(distance > 0.0f)) return {};
    SweepCallback callback(m_scene, *self, direction);
    const btTransform from = MakeTransform(fromCenter, Quaternion::identity());
    const btTransform to = MakeTransform(fromCenter + direction * distance, Quaternion::identity());
    m_scene.dynamics->convexSweepTest(static_cast<const btConvexShape*>(self->shape.get()), from, to, callback, 0.0f);
    SweepHit hit = callback.hit;
    // The fraction is relative to the whole sweep: 0.25 of a sweep of 2 units is a distance of
    // 0.5.
    if (hit.hit) hit.distance = callback.m_closestHitFraction * distance;
    return hit;
}

QueryEngine::Penetration QueryEngine::ControllerPenetration(const CharacterController& controller,
                                                            const Vector3& center) {
    ColliderRecord* self = controller.m_record;
    if (!self || !self->object) return {};
    // The test runs on the controller's real collision object, which is moved to `center` and
    // stays there on return. PhysicsWorld::PlaceController sets it back to the Transform.
    self->object->setWorldTransform(MakeTransform(center, Quaternion::identity()));
    PenetrationCallback callback(m_scene, *self);
    m_scene.dynamics->contactTest(self->object.get(), callback);
    return callback.result;
}

}  // namespace engine
