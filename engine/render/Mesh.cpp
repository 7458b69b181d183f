/*
 * Stores indexed triangle geometry and generates the built-in shapes. The setters keep the arrays
 * consistent: normals and texture coordinates are empty or match the vertex count, and each index
 * points at an existing vertex. Vertices therefore have to be set before the other arrays, which
 * are checked against them. For a built-in shape, CreatePrimitive fills a MeshBuilder through one
 * of the Build functions or directly, and Finish passes the result through those same setters.
 */
#include "engine/render/Mesh.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"

namespace engine {

const char* ToString(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
    }
    // Reached only by a value cast from outside the enumerators.
    return "Unknown";
}

void Mesh::setVertices(std::vector<Vector3> vertices) {
    m_vertices = std::move(vertices);
    // Arrays of the old length are dropped because they could no longer be matched to vertices.
    // When the count is unchanged they stay, so moving the vertices of a deforming mesh keeps its
    // old normals until RecalculateNormals or setNormals is called.
    if (!m_normals.empty() && m_normals.size() != m_vertices.size()) m_normals.clear();
    if (!m_uv.empty() && m_uv.size() != m_vertices.size()) m_uv.clear();
    std::vector<uint32_t> kept;
    kept.reserve(m_triangles.size());
    // Keeps a triangle only if all three corners still exist. With 4 vertices left, (0, 1, 2)
    // stays and (2, 3, 4) goes. Writing i + 2 < size rather than i < size - 2 avoids unsigned
    // wrap-around on an empty list.
    for (size_t i = 0; i + 2 < m_triangles.size(); i += 3)
        if (m_triangles[i] < m_vertices.size() && m_triangles[i + 1] < m_vertices.size() &&
            m_triangles[i + 2] < m_vertices.size())
            kept.insert(kept.end(), {m_triangles[i], m_triangles[i + 1], m_triangles[i + 2]});
    m_triangles = std::move(kept);
    RecalculateBounds();
    ++m_version;
}

bool Mesh::setNormals(std::vector<Vector3> normals) {
    // An empty list passes, which is how normals are removed.
    if (!normals.empty() && normals.size() != m_vertices.size()) {
        Debug::LogErrorFormat("Mesh '{}': {} normals for {} vertices", m_name, normals.size(), m_vertices.size());
        return false;
    }
    m_normals = std::move(normals);
    ++m_version;
    return true;
}

bool Mesh::setUv(std::vector<Vector2> uv) {
    if (!uv.empty() && uv.size() != m_vertices.size()) {
        Debug::LogErrorFormat("Mesh '{}': {} texture coordinates for {} vertices", m_name, uv.size(),
                              m_vertices.size());
        return false;
    }
    m_uv = std::move(uv);
    ++m_version;
    return true;
}

bool Mesh::setTriangles(std::vector<uint32_t> triangles) {
    if (triangles.size() % 3 != 0) {
        Debug::LogErrorFormat("Mesh '{}': {} triangle indices is not a multiple of 3", m_name, triangles.size());
        return false;
    }
    // All indices are checked before anything is stored, so a refused list leaves the old
    // triangles in place.
    for (uint32_t index : triangles)
        if (index >= m_vertices.size()) {
            Debug::LogErrorFormat("Mesh '{}': triangle index {} out of range ({} vertices)", m_name, index,
                                  m_vertices.size());
            return false;
        }
    m_triangles = std::move(triangles);
    ++m_version;
    return true;
}

void Mesh::RecalculateBounds() {
    if (m_vertices.empty()) {
        m_bounds = Bounds();
        return;
    }
    // Starting from a real vertex instead of zero keeps the origin out of the box when the mesh
    // lies away from it.
    Vector3 lo = m_vertices.front(), hi = m_vertices.front();
    for (const Vector3& v : m_vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    m_bounds.SetMinMax(lo, hi);
}

// Adds each triangle's unnormalised cross product to its three corners, then normalises the sums.
// Smoothing follows shared indices, not shared positions: two vertices at the same point with
// different indices keep separate normals, which is how hard edges survive.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> normals(m_vertices.size(), Vector3::zero());
    for (size_t i = 0; i + 2 < m_triangles.size(); i += 3) {
        const Vector3 a = m_vertices[m_triangles[i]], b = m_vertices[m_triangles[i + 1]],
                      c = m_vertices[m_triangles[i + 2]];
        const Vector3 face = Vector3::Cross(b - a, c - a);  // length = twice the area
        // Leaving the face vector unnormalised does the weighting: a triangle of area 2 adds a
        // vector of length 4, one of area 0.5 a vector of length 1.
        for (int k = 0; k < 3; ++k) normals[m_triangles[i + k]] += face;
    }
    for (Vector3& n : normals) n.Normalize();
    m_normals = std::move(normals);
    ++m_version;
}

void Mesh::Clear() {
    m_vertices.clear();
    m_normals.clear();
    m_uv.clear();
    m_triangles.clear();
    m_bounds = Bounds();
    ++m_version;
}

namespace {

/// Collects geometry, winding each triangle so its face normal agrees with the vertex normals.
struct MeshBuilder {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<uint32_t> triangles;

    // Appends to three arrays in step, so one index addresses the position, normal and texture
    // coordinate alike.
    uint32_t Vertex(Vector3 position, Vector3 normal, Vector2 texture) {
        vertices.push_back(position);
        normals.push_back(normal);
        uv.push_back(texture);
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        const Vector3 face = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        if (face.sqrMagnitude() < 1e-14f) return;  // degenerate (sphere poles)
        const Vector3 expected = normals[a] + normals[b] + normals[c];
        // Swapping two corners reverses the winding, so the Build functions may pass corners in
        // either direction. This relies on the vertex normals being right.
        if (Vector3::Dot(face, expected) < 0.0f) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
    // Corners must follow the outline of the face, in either direction, because the split runs
    // along the a-c diagonal.
    void QuadFace(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Moves the collected arrays out, so a builder can be finished only once.
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto mesh = std::make_shared<Mesh>(name);
        // Vertices go first because the following setters compare their sizes and indices with
        // them.
        mesh->setVertices(std::move(vertices));
        mesh->setNormals(std::move(normals));
        mesh->setUv(std::move(uv));
        mesh->setTriangles(std::move(triangles));
        return mesh;
    }
};

void BuildCube(MeshBuilder& b) {
    const Vector3 axes[6] = {Vector3::right(), Vector3::left(),    Vector3::up(),
                             Vector3::down(),  Vector3::forward(), Vector3::back()};
    // Each face gets four vertices of its own, 24 in all, because a shared corner could hold only
    // one normal and the edges would look rounded.
    for (const Vector3& n : axes) {
        // Two axes spanning the face.
        const Vector3 u = std::fabs(n.y) > 0.5f ? Vector3::right() : Vector3::up();
        const Vector3 v = Vector3::Cross(n, u);
        const Vector3 centre = n * 0.5f;
        const uint32_t i0 = b.Vertex(centre - u * 0.5f - v * 0.5f, n, {0, 0});
        const uint32_t i1 = b.Vertex(centre + u * 0.5f - v * 0.5f, n, {1, 0});
        const uint32_t i2 = b.Vertex(centre + u * 0.5f + v * 0.5f, n, {1, 1});
        const uint32_t i3 = b.Vertex(centre - u * 0.5f + v * 0.5f, n, {0, 1});
        b.QuadFace(i0, i1, i2, i3);
    }
}

/// Latitude rings from the top pole to the bottom pole; `stretch` splits the sphere at the equator and
/// moves the halves apart by +-stretch (a capsule).
void BuildRoundBody(MeshBuilder& b, float radius, float stretch, int segments, int rings) {
    // The row at this index is the equator only when rings is even; with 16 rings it is row 8, at
    // theta = PI / 2.
    const int half = rings / 2;
    std::vector<uint32_t> rowStart;
    for (int ring = 0; ring <= rings + (stretch > 0.0f ? 1 : 0); ++ring) {
        // With a stretch the equator ring is emitted twice (top half and bottom half).
        int latIndex = ring;
        float offset = 0.0f;
        if (stretch > 0.0f) {
            // For 16 rings, rows 8 and 9 both use latitude 8, one raised and one lowered by
            // stretch. The quads between them form the capsule's straight wall, and later rows are
            // shifted back by one latitude.
            latIndex = ring <= half ? ring : ring - 1;
            offset = ring <= half ? stretch : -stretch;
        }
        const float theta = Mathf::PI * static_cast<float>(latIndex) / static_cast<float>(rings);
        const float y = std::cos(theta), r = std::sin(theta);
        rowStart.push_back(static_cast<uint32_t>(b.vertices.size()));
        // The last column repeats the position of the first but has u = 1 instead of 0. Sharing
        // the vertices would squeeze the whole texture backwards into the final segment.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            const Vector3 n{r * std::sin(phi), y, r * std::cos(phi)};
            // Total height including the stretch, so v runs from 0 at the bottom to 1 at the top.
            // A capsule with radius 0.5 and stretch 0.5 is 2 high.
            const float height = radius * 2.0f + stretch * 2.0f;
            const Vector3 p = n * radius + Vector3{0.0f, offset, 0.0f};
            b.Vertex(p, n, {static_cast<float>(s) / segments, (p.y + height * 0.5f) / height});
        }
    }
    for (size_t row = 0; row + 1 < rowStart.size(); ++row)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = rowStart[row] + s, c = rowStart[row + 1] + s;
            // At a pole row neighbouring vertices coincide, so one half of each quad has no area
            // and Triangle drops it.
            b.QuadFace(a, a + 1, c + 1, c);
        }
}

void BuildCylinder(MeshBuilder& b, int segments) {
    const float radius = 0.5f, halfHeight = 1.0f;
    const uint32_t sideStart = static_cast<uint32_t>(b.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        const Vector3 n{std::sin(phi), 0.0f, std::cos(phi)};
        const float u = static_cast<float>(s) / segments;
        b.Vertex(n * radius + Vector3{0.0f, halfHeight, 0.0f}, n, {u, 1.0f});
        b.Vertex(n * radius - Vector3{0.0f, halfHeight, 0.0f}, n, {u, 0.0f});
    }
    for (int s = 0; s < segments; ++s) {
        // Side vertices alternate top and bottom, so the next column starts two indices further
        // on.
        const uint32_t top = sideStart + s * 2, bottom = top + 1;
        b.QuadFace(top, top + 2, bottom + 2, bottom);
    }
    // The caps need their own vertices because their normals point along y while those of the wall
    // point outwards. Both caps pass corners in the same order, and Triangle flips the winding
    // where needed.
    for (float sign : {1.0f, -1.0f}) {
        const Vector3 n{0.0f, sign, 0.0f};
        const uint32_t centre = b.Vertex({0.0f, halfHeight * sign, 0.0f}, n, {0.5f, 0.5f});
        const uint32_t ringStart = static_cast<uint32_t>(b.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            const float x = std::sin(phi), z = std::cos(phi);
            b.Vertex({x * radius, halfHeight * sign, z * radius}, n, {x * 0.5f + 0.5f, z * 0.5f + 0.5f});
        }
        for (int s = 0; s < segments; ++s) b.Triangle(centre, ringStart + s, ringStart + s + 1);
    }
}

void BuildPlane(MeshBuilder& b, int cells, float size) {
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const float u = static_cast<float>(x) / cells, v = static_cast<float>(z) / cells;
            b.Vertex({(u - 0.5f) * size, 0.0f, (v - 0.5f) * size}, Vector3::up(), {u, v});
        }
    const uint32_t stride = static_cast<uint32_t>(cells + 1);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Vertices lie row by row along x. With 10 cells the stride is 11, so cell x = 2, z =
            // 1 starts at 13 and uses 13, 14, 25 and 24.
            const uint32_t a = z * stride + x;
            b.QuadFace(a, a + 1, a + 1 + stride, a + stride);
        }
}

}  // namespace

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
    MeshBuilder b;
    switch (type) {
    case PrimitiveType::Cube: BuildCube(b); break;
    case PrimitiveType::Sphere: BuildRoundBody(b, 0.5f, 0.0f, 24, 16); break;
    case PrimitiveType::Capsule: BuildRoundBody(b, 0.5f, 0.5f, 24, 16); break;
    case PrimitiveType::Cylinder: BuildCylinder(b, 24); break;
    case PrimitiveType::Plane: BuildPlane(b, 10, 10.0f); break;
    case PrimitiveType::Quad: {
        // These corners give a face vector along +z, against the normal, so Triangle stores (0, 2,
        // 1) and (0, 3, 2).
        const Vector3 n = Vector3::back();
        const uint32_t i0 = b.Vertex({-0.5f, -0.5f, 0.0f}, n, {0, 0});
        const uint32_t i1 = b.Vertex({0.5f, -0.5f, 0.0f}, n, {1, 0});
        const uint32_t i2 = b.Vertex({0.5f, 0.5f, 0.0f}, n, {1, 1});
        const uint32_t i3 = b.Vertex({-0.5f, 0.5f, 0.0f}, n, {0, 1});
        b.QuadFace(i0, i1, i2, i3);
        break;
    }
    }
    return b.Finish(ToString(type));
}

}  // namespace engine
