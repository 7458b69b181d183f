#pragma once
// Internal to engine/navigation: the voxel build that turns triangles into navigation mesh tiles.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshBuildSource.h"

namespace engine {

/// One finished tile in the mesh library's binary tile format.
struct NavMeshTileData {
    int x = 0;  // tile column (along x)
    int z = 0;  // tile row (along z)
    std::vector<unsigned char> bytes;
};

/// Every non-empty tile of a build, plus the grid they sit on.
struct NavMeshTileSet {
    Vector3 origin;              // minimum corner of the tile grid, m
    float tileWorldSize = 0.0f;  // m
    int tilesX = 0;
    int tilesZ = 0;
    int maxPolysPerTile = 0;
    int polygonCount = 0;
    std::vector<NavMeshTileData> tiles;
};

struct NavMeshBuildOutput {
    bool ok = false;
    std::string error;
    NavMeshTileSet tileSet;
};

/// Runs the whole build. Fails (with a message naming the source, triangle or field) on bad input.
NavMeshBuildOutput BuildNavMeshTiles(const std::vector<NavMeshBuildSource>& sources,
                                     const NavMeshBuildSettings& settings);

/// FNV-1a 64 over the sources (vertices, indices, areas) and every build setting: equal inputs give equal
/// hashes across runs and machines of the same float format.
uint64_t NavMeshContentHash(const std::vector<NavMeshBuildSource>& sources, const NavMeshBuildSettings& settings);

}  // namespace engine
