/*
 * Static entry points that forward to the physics of the current world. Settings, ignore rules and
 * transform syncing go to its PhysicsWorld, and spatial queries go to the QueryEngine which that
 * world owns. Nothing is kept here between calls, so the same call made under another current
 * world works on that world's scene. The little work done here is to reduce overloads to one form:
 * rays are split into origin and direction, line segments become rays of limited length, and two
 * of the checks become overlap queries tested for emptiness.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/QueryEngine.h"

namespace engine {

namespace {
// Looked up anew on each call; a stored reference would go on pointing at the old world after the
// current one changes.
PhysicsWorld& Current() { return World::current().System<PhysicsWorld>(); }
QueryEngine& Queries() { return Current().queries(); }
}  // namespace

Vector3 Physics::gravity() { return Current().gravity(); }
void Physics::setGravity(const Vector3& value) { Current().setGravity(value); }
bool Physics::queriesHitTriggers() { return Current().queriesHitTriggers(); }
void Physics::setQueriesHitTriggers(bool value) { Current().setQueriesHitTriggers(value); }

// The overloads without a RaycastHit pass a null pointer in its place, so the engine's Racyast has
// to accept one.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Queries().Raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    return Queries().Raycast(origin, direction, &hit, maxDistance, layerMask, triggers);
}
bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return Queries().Raycast(ray.origin, ray.direction, nullptr, maxDistance, layerMask, triggers);
}
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Queries().Raycast(ray.origin, ray.direction, &hit, maxDistance, layerMask, triggers);
}
// Returns a list of hits by value, where Raycast reports through a single RaycastHit.
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    return Queries().RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}
std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    return Queries().RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

// Casts along the segment and no farther than its length. From (0, 0, 0) to (3, 0, 4) the
// direction is (3, 0, 4) and the distance limit is 5, so an obstacle beyond `end` is not reported.
// The direction is passed on without being normalized. If both points are equal, direction and
// limit are both zero.
bool Physics::Linecast(const Vector3& start, const Vector3& end, int layerMask, QueryTriggerInteraction triggers) {
    const Vector3 segment = end - start;
    return Queries().Raycast(start, segment, nullptr, segment.magnitude(), layerMask, triggers);
}
// Same segment cast as above, but with the details of the hit written to `hit`.
bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
    const Vector3 segment = end - start;
    return Queries().Raycast(start, segment, &hit, segment.magnitude(), layerMask, triggers);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return Queries().SphereCast(origin, radius, direction, &hit, maxDistance, layerMask, triggers);
}
// The only sphere cast here without a hit result; it passes null and gives just the yes or no.
bool Physics::SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask,
                         QueryTriggerInteraction triggers) {
    return Queries().SphereCast(ray.origin, radius, ray.direction, nullptr, maxDistance, layerMask, triggers);
}
bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                         QueryTriggerInteraction triggers) {
    return Queries().SphereCast(ray.origin, radius, ray.direction, &hit, maxDistance, layerMask, triggers);
}
std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return Queries().SphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers);
}

// The overlap queries return plain Collider pointers that own nothing, so a caller that keeps them
// must not outlive the colliders.
std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    return Queries().OverlapSphere(position, radius, layerMask, triggers);
}
// Uses the engine's own check, while CheckBox and CheckCapsule go through the overlap lists.
bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    return Queries().CheckSphere(position, radius, layerMask, triggers);
}
std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, int layerMask,
                                           QueryTriggerInteraction triggers) {
    return Queries().OverlapBox(center, halfExtents, orientation, layerMask, triggers);
}
// Builds the full overlap list and only asks whether it is empty, so it costs as much as
// OverlapBox and agrees with it for the same arguments.
bool Physics::CheckBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation, int layerMask,
                       QueryTriggerInteraction triggers) {
    return !Queries().OverlapBox(center, halfExtents, orientation, layerMask, triggers).empty();
}
std::vector<Collider*> Physics::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                               int layerMask, QueryTriggerInteraction triggers) {
    return Queries().OverlapCapsule(point0, point1, radius, layerMask, triggers);
}
// Answers from the OverlapCapsule list in the same way, with the same cost as that query.
bool Physics::CheckCapsule(const Vector3& point0, const Vector3& point1, float radius, int layerMask,
                           QueryTriggerInteraction triggers) {
    return !Queries().OverlapCapsule(point0, point1, radius, layerMask, triggers).empty();
}

// Works on a pair of layer indices, not on masks: a result of LayerMask::GetMask does not fit
// here, but one of LayerMask::NameToLayer does, once -1 has been ruled out.
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    Current().IgnoreLayerCollision(layerA, layerB, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    return Current().GetIgnoreLayerCollision(layerA, layerB);
}
// Concerns one pair of colliders, whatever their layers, and needs both to exist since they are
// taken by reference.
void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) { Current().IgnoreCollision(a, b, ignore); }
bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) { return Current().GetIgnoreCollision(a, b); }
void Physics::SyncTransforms() { Current().SyncTransforms(); }

}  // namespace engine
