#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Bounds.h"

namespace engine {

/// Built-in shapes, in metres: Cube 1 x 1 x 1; Sphere diameter 1; Capsule and Cylinder height 2 and
/// diameter 1 along y; Plane 10 x 10 in xz facing +y; Quad 1 x 1 in xy facing -z. All centred on the origin.
enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };
const char* ToString(PrimitiveType type);

/// Triangle geometry. Triangles are index triples wound clockwise when seen from the side their normal
/// points to (Cross(b - a, c - a) points along the normal in this left-handed frame).
class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : m_name(std::move(name)) {}
    /// A new mesh with the built-in shape.
    static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    const std::vector<Vector3>& vertices() const { return m_vertices; }
    /// Replaces the vertices (and recalculates the bounds). Triangles that now point past the end are dropped.
    void setVertices(std::vector<Vector3> vertices);
    const std::vector<Vector3>& normals() const { return m_normals; }
    /// Either empty or one per vertex; anything else is refused with an error.
    bool setNormals(std::vector<Vector3> normals);
    const std::vector<Vector2>& uv() const { return m_uv; }
    bool setUv(std::vector<Vector2> uv);
    const std::vector<uint32_t>& triangles() const { return m_triangles; }
    /// Index triples into vertices(). Refused (with an error, mesh unchanged) when the count is not a
    /// multiple of 3 or an index is out of range.
    bool setTriangles(std::vector<uint32_t> triangles);
    int vertexCount() const { return static_cast<int>(m_vertices.size()); }
    int triangleCount() const { return static_cast<int>(m_triangles.size() / 3); }

    /// Local-space box around the vertices.
    const Bounds& bounds() const { return m_bounds; }
    void RecalculateBounds();
    /// Smooth normals: the area-weighted average of the faces around each vertex.
    void RecalculateNormals();
    void Clear();
    /// Bumped on every change.
    uint64_t version() const { return m_version; }

private:
    std::string m_name;
    std::vector<Vector3> m_vertices;
    std::vector<Vector3> m_normals;
    std::vector<Vector2> m_uv;
    std::vector<uint32_t> m_triangles;
    Bounds m_bounds;
    uint64_t m_version = 0;
};

}  // namespace engine
