/*
 * Turns boxes, meshes and single triangles into one shared list of world-space vertices and
 * indices. Each adder notes the vertex count before it appends and offsets its indices by that
 * base, so shapes can be added in any order. Vertices are not merged between shapes. The winding
 * is kept or corrected so that front faces point out, as the builder decides from the winding
 * which faces can be walked on.
 */
#include "engine/navigation/NavMeshBuildSource.h"

#include <utility>

namespace engine {

void NavMeshBuildSource::AddTriangle(Vector3 a, Vector3 b, Vector3 c) {
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.push_back(base);
    indices.push_back(base + 1);
    indices.push_back(base + 2);
}

void NavMeshBuildSource::AddBox(Vector3 center, Vector3 size, Quaternion rotation) {
    const Vector3 half = size * 0.5f;
    const int base = static_cast<int>(vertices.size());
    // Corner i has the sign of x from bit 0, y from bit 1, z from bit 2.
    auto local = [&](int i) {
        return Vector3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
    };
    for (int i = 0; i < 8; ++i) vertices.push_back(center + rotation * local(i));

    // Each axis gives two opposite faces; u and v are the corner bits of the other two axes.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = 1 << ((axis + 1) % 3);
        const int v = 1 << ((axis + 2) % 3);
        for (int side = 0; side < 2; ++side) {
            const int fixed = side ? (1 << axis) : 0;
            // Goes around the face so that neighbours differ in one bit. For axis 0, side 1 the
            // corners are 1, 3, 7, 5.
            int quad[4] = {fixed, fixed | u, fixed | u | v, fixed | v};
            Vector3 outward = Vector3::zero();
            outward[axis] = side ? 1.0f : -1.0f;
            const Vector3 p0 = local(quad[0]);
            const Vector3 n = Vector3::Cross(local(quad[1]) - p0, local(quad[2]) - p0);
            // Swapping the second and fourth corners reverses the winding. For axis 0, side 0 the
            // order 0, 2, 6, 4 faces inward and becomes 0, 4, 6, 2. The test runs before rotation,
            // which does not change the winding.
            if (Vector3::Dot(n, outward) < 0.0f) std::swap(quad[1], quad[3]);
            const int tris[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
            for (int t : tris) indices.push_back(base + t);
        }
    }
}

void NavMeshBuildSource::AddMesh(const std::vector<Vector3>& localVertices, const std::vector<int>& meshIndices,
                                 const Matrix4x4& localToWorld) {
    const int base = static_cast<int>(vertices.size());
    for (const Vector3& p : localVertices) vertices.push_back(localToWorld.MultiplyPoint3x4(p));
    const bool mirrored = localToWorld.determinant() < 0.0f;
    // Out-of-range indices stay out of range, and a trailing partial triangle stays: Build reports them.
    auto map = [&](int i) { return i < 0 ? i : base + i; };
    // With 7 indices, whole is 6; the seventh is copied alone, as reading a full triangle there
    // would run past the end.
    const size_t whole = meshIndices.size() - meshIndices.size() % 3;
    for (size_t i = 0; i < meshIndices.size(); i += 3) {
        if (i >= whole) {
            for (size_t j = i; j < meshIndices.size(); ++j) indices.push_back(map(meshIndices[j]));
            break;
        }
        const int a = meshIndices[i], b = meshIndices[i + 1], c = meshIndices[i + 2];
        indices.push_back(map(a));
        // A mirroring placement reverses the winding, so b and c trade places to undo it.
        indices.push_back(map(mirrored ? c : b));
        indices.push_back(map(mirrored ? b : c));
    }
}

NavMeshBuildSource NavMeshBuildSource::Box(Vector3 center, Vector3 size, Quaternion rotation, int areaIndex) {
    NavMeshBuildSource source(areaIndex);
    source.AddBox(center, size, rotation);
    return source;
}

}  // namespace engine
