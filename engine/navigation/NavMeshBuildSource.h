#pragma once
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/navigation/NavMeshTypes.h"

namespace engine {

/// World-space triangles that go into a navigation mesh build, all in one area.
/// A triangle's front face is the side it is seen clockwise from (this engine's left-handed convention); put
/// differently, (b - a) x (c - a) points out of the front. Only front faces that point up (within the
/// build's maximum slope) are walked on; every triangle blocks, whichever way it faces.
struct NavMeshBuildSource {
    std::vector<Vector3> vertices;      // world space, metres
    std::vector<int> indices;           // three per triangle, into vertices
    int area = NavMeshAreas::Walkable;  // 0..NavMeshAreas::MaxAreas-1; NotWalkable makes pure obstacles

    NavMeshBuildSource() = default;
    explicit NavMeshBuildSource(int areaIndex) : area(areaIndex) {}

    /// Adds a solid box (12 triangles, faces out) of full size `size` centred on `center`, turned by `rotation`.
    void AddBox(Vector3 center, Vector3 size, Quaternion rotation = Quaternion::identity());
    /// Adds a triangle mesh given in local coordinates, placed by `localToWorld`. A mirroring transform
    /// (negative determinant) keeps the faces pointing the way they point in the placed mesh.
    void AddMesh(const std::vector<Vector3>& localVertices, const std::vector<int>& meshIndices,
                 const Matrix4x4& localToWorld = Matrix4x4::identity());
    /// Adds one triangle, front face clockwise.
    void AddTriangle(Vector3 a, Vector3 b, Vector3 c);

    size_t triangleCount() const { return indices.size() / 3; }

    /// A source holding one box.
    static NavMeshBuildSource Box(Vector3 center, Vector3 size, Quaternion rotation = Quaternion::identity(),
                                  int areaIndex = NavMeshAreas::Walkable);
};

}  // namespace engine
