#pragma once
#include <string_view>

#include "engine/math/Vector3.h"
#include "engine/navigation/NavMeshTypes.h"

namespace engine {

/// Queries on the current world's navigation mesh. Without a mesh SamplePosition and CalculatePath fail and
/// Raycast reports no hit (false, hit.hit false).
struct NavMesh {
    static constexpr int AllAreas = NavMeshAreas::AllAreas;

    /// The mesh point nearest `sourcePosition` within `maxDistance` metres (a sphere), on a polygon whose area
    /// is in `areaMask`. On failure `hit.hit` is false and `hit.position` is infinite.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
    /// The path between the mesh points nearest the two positions; true for a complete or partial path.
    static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
    /// Walks a straight line over the mesh surface from the mesh point nearest `sourcePosition` toward
    /// `targetPosition`; true when an edge of the mesh blocks it (hit at the edge, normal along the ground).
    /// A source off the mesh counts as blocked where it starts.
    static bool Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask);

    /// "Walkable" 0, "Not Walkable" 1, "Jump" 2; -1 for any other name.
    static int GetAreaFromName(std::string_view name);
    /// Cost per metre of walking an area (at least 1).
    static void SetAreaCost(int areaIndex, float cost);
    static float GetAreaCost(int areaIndex);
};

}  // namespace engine
