#pragma once
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {

/// Navigation areas: each polygon of the mesh belongs to one area (0..MaxAreas-1); an area mask has one bit
/// per area (bit 0 = Walkable, so mask 1 means "walkable only").
struct NavMeshAreas {
    static constexpr int Walkable = 0;
    static constexpr int NotWalkable = 1;  // triangles of this area block and are never walked on
    static constexpr int Jump = 2;
    static constexpr int MaxAreas = 16;  // area masks use the low 16 bits
    static constexpr int AllAreas = -1;
};

/// How far a computed path gets.
enum class NavMeshPathStatus {
    PathComplete,  // reaches the (snapped) destination
    PathPartial,   // ends at the reachable point nearest the destination
    PathInvalid,   // no path (start or destination not on the mesh, or no mesh)
};
const char* ToString(NavMeshPathStatus status);

/// Quality of the local avoidance between agents (None: agents only collide).
enum class ObstacleAvoidanceType { None, LowQuality, MedQuality, GoodQuality, HighQuality };
const char* ToString(ObstacleAvoidanceType type);

/// Result of NavMesh::SamplePosition and NavMesh::Raycast.
struct NavMeshHit {
    Vector3 position = Vector3::positiveInfinity();  // infinite when nothing was found
    Vector3 normal = Vector3::zero();
    float distance = Mathf::Infinity;  // metres from the query's source
    int mask = 0;                      // area mask of the polygon at position (1 << area)
    bool hit = false;
};

/// A path as its corners (the straight path from the start to the end, both included).
struct NavMeshPath {
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    /// Sum of the corner-to-corner distances, metres.
    float length() const;
};

}  // namespace engine
