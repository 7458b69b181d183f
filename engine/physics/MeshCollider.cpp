/*
 * Holds a triangle mesh in local space and answers closest-point, ray and bounds queries on it in
 * world space. SetMesh filters the input once, so the queries index the vertices without checks.
 * They go through the triangles one by one and transform the corners on each call, so they follow
 * the current transform and their cost grows with the triangle count.
 */
#include "engine/physics/MeshCollider.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"

namespace engine {

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    if (indices.size() % 3 != 0) {
        Debug::LogWarningFormat("MeshCollider '{}': {} indices is not a whole number of triangles; the rest is dropped",
                                gameObject().name(), indices.size());
        // Makes the size a multiple of three, as the loop below reads three indices at a time: 8
        // indices become 6.
        indices.resize(indices.size() - indices.size() % 3);
    }
    std::vector<int> kept;
    kept.reserve(indices.size());
    size_t dropped = 0;
    const int count = static_cast<int>(vertices.size());
    for (size_t i = 0; i < indices.size(); i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // The index range is tested first, since the isFinite calls read the vertices at those
        // indices.
        const bool valid = a >= 0 && b >= 0 && c >= 0 && a < count && b < count && c < count &&
                           vertices[size_t(a)].isFinite() && vertices[size_t(b)].isFinite() &&
                           vertices[size_t(c)].isFinite();
        if (!valid) {
            ++dropped;
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    if (dropped > 0)
        Debug::LogWarningFormat("MeshCollider '{}': dropped {} triangles with bad indices or vertices",
                                gameObject().name(), dropped);
    m_vertices = std::move(vertices);
    m_indices = std::move(kept);
    // The mesh and its version are in place before the notification, so whoever reacts to it sees
    // the new state.
    ++m_meshVersion;
    NotifyShapeChanged();
}

ShapeGeometry MeshCollider::geometry() const {
    const Transform& t = transform();
    ShapeGeometry g;
    g.kind = ShapeKind::Mesh;
    g.center = t.position();
    g.rotation = t.rotation();
    g.meshScale = t.lossyScale();
    return g;
}

// `index` must be in 0..triangleCount()-1; it is not checked here.
void MeshCollider::WorldTriangle(int index, Vector3& a, Vector3& b, Vector3& c) const {
    const Transform& t = transform();
    const size_t i = static_cast<size_t>(index) * 3;
    a = t.TransformPoint(m_vertices[size_t(m_indices[i])]);
    b = t.TransformPoint(m_vertices[size_t(m_indices[i + 1])]);
    c = t.TransformPoint(m_vertices[size_t(m_indices[i + 2])]);
}

// Starts from a real vertex, not the origin, so the box does not stretch to a point outside the
// mesh. Vertices that no triangle uses are not counted, and an empty mesh gives a zero-size box at
// the transform's position.
Bounds MeshCollider::bounds() const {
    if (m_indices.empty()) return Bounds(transform().position(), Vector3::zero());
    const Transform& t = transform();
    Bounds b(t.TransformPoint(m_vertices[size_t(m_indices[0])]), Vector3::zero());
    for (int index : m_indices) b.Encapsulate(t.TransformPoint(m_vertices[size_t(index)]));
    return b;
}

// Returns `position` itself when the mesh has no triangles.
Vector3 MeshCollider::ClosestPoint(const Vector3& position) const {
    Vector3 best = position;
    float bestSq = Mathf::Infinity;
    for (int i = 0; i < triangleCount(); ++i) {
        Vector3 a, b, c;
        WorldTriangle(i, a, b, c);
        const Vector3 p = shapemath::ClosestPointOnTriangle(position, a, b, c);
        const float sq = Vector3::SqrDistance(p, position);
        if (sq < bestSq) {
            bestSq = sq;
            best = p;
        }
    }
    return best;
}

// Finds the nearest triangle along the ray within `maxDistance`; `hit` is left untouched when
// there is none.
bool MeshCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    const Vector3 direction = ray.direction.normalized();
    // A normalized direction has length 1, so a squared length below 0.5 means that the given one
    // had no usable direction.
    if (direction.sqrMagnitude() < 0.5f || !ray.origin.isFinite() || !(maxDistance > 0.0f)) return false;
    bool found = false;
    float best = maxDistance;
    for (int i = 0; i < triangleCount(); ++i) {
        Vector3 a, b, c;
        WorldTriangle(i, a, b, c);
        float t = 0.0f;
        // `best` is passed as the limit, so each hit shortens the reach for the triangles that
        // follow.
        if (!shapemath::RayTriangle(ray.origin, direction, a, b, c, best, t)) continue;
        Vector3 normal = Vector3::Cross(b - a, c - a).normalized();
        // The normal is turned to face the ray's origin, whichever side of the triangle is struck.
        if (Vector3::Dot(normal, direction) > 0.0f) normal = -normal;
        // A triangle too thin for a cross product has no normal of its own and gets the reversed
        // ray direction.
        if (normal.sqrMagnitude() < 0.5f) normal = -direction;
        found = true;
        best = t;
        // Clears what an earlier, farther triangle or the caller left in the fields that are not
        // set below.
        hit = RaycastHit{};
        hit.point = ray.origin + direction * t;
        hit.normal = normal;
        hit.distance = t;
        hit.triangleIndex = i;
        hit.m_collider = Ref<Collider>(const_cast<MeshCollider*>(this));
    }
    return found;
}

}  // namespace engine
