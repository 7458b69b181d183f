#pragma once
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

/// A static triangle mesh (map geometry). Triangles are two-sided for queries. A mesh never takes part in a
/// rigid body's motion: under a Rigidbody it still follows its transform and reports the body as
/// attachedRigidbody, but does not collide as part of the body.
class MeshCollider final : public Collider {
public:
    /// Replaces the mesh: local vertex positions and three indices per triangle. Triangles with an index
    /// out of range are dropped with a warning.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
    const std::vector<Vector3>& vertices() const { return m_vertices; }
    const std::vector<int>& indices() const { return m_indices; }
    int triangleCount() const { return static_cast<int>(m_indices.size() / 3); }
    /// Changes each time the mesh is replaced.
    uint64_t meshVersion() const { return m_meshVersion; }

    ShapeKind shapeKind() const override { return ShapeKind::Mesh; }
    ShapeGeometry geometry() const override;
    Bounds bounds() const override;
    Vector3 ClosestPoint(const Vector3& position) const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;

    /// Corners of triangle `index` in world space.
    void WorldTriangle(int index, Vector3& a, Vector3& b, Vector3& c) const;

private:
    std::vector<Vector3> m_vertices;
    std::vector<int> m_indices;
    uint64_t m_meshVersion = 0;
};

}  // namespace engine
