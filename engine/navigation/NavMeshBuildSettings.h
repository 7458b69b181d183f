#pragma once
#include <string>
#include <vector>

namespace engine {

/// How a navigation mesh is built from triangles. The mesh is tiled: the ground plan is cut into square tiles
/// of tileSize cells, built one by one and stitched together. One single mesh would run into the 65535-vertex
/// and polygon-reference limits on large maps; tiles stay within them and can later be stored or rebuilt one
/// at a time. A tileSize covering the whole map gives a single tile.
struct NavMeshBuildSettings {
    float agentRadius = 0.4f;           // m, walkable area keeps this far from walls and edges
    float agentHeight = 2.0f;           // m, clearance needed above the floor
    float agentMaxClimb = 0.4f;         // m, highest step walked up or down
    float agentMaxSlope = 45.0f;        // degrees, steepest walkable surface, [0, 90)
    float cellSize = 0.2f;              // m, horizontal voxel size
    float cellHeight = 0.1f;            // m, vertical voxel size
    int tileSize = 64;                  // cells along a tile's side (64 x 0.2 m = 12.8 m), [8, 1024]
    int regionMinSize = 8;              // cells, side of the smallest isolated island kept (area = size^2)
    int regionMergeSize = 20;           // cells, regions smaller than size^2 are merged into neighbours
    float edgeMaxLength = 12.0f;        // m, longest polygon border edge (0: unlimited)
    float edgeMaxError = 1.3f;          // cells, how far a simplified border may stray from the voxels
    int vertsPerPoly = 6;               // vertices per polygon, [3, 6]
    float detailSampleDistance = 1.2f;  // m, height detail sampling (0: none, else >= 0.9)
    float detailSampleMaxError = 0.1f;  // m, how far the detail surface may stray from the voxels

    /// Each problem as "field: value (rule)"; empty when the settings can be built with.
    std::vector<std::string> Validate() const;
};

}  // namespace engine
