/*
 * Turns a tile set into a loaded Detour mesh: it lays out the grid, hands over a copy of each
 * tile, then records the hash and counts. On an early failure return the shared pointer destroys
 * the half-filled object, whose destructor frees the mesh and the tiles added so far.
 */
#include "engine/navigation/NavMeshData.h"

#include <cstring>

#include <fmt/format.h>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavVectors.h"

namespace engine {

std::shared_ptr<const NavMeshData> NavMeshData::Create(const NavMeshTileSet& set, uint64_t contentHash,
                                                       std::string& error) {
    std::shared_ptr<NavMeshData> data(new NavMeshData());
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    ToArray(set.origin, params.orig);
    params.tileWidth = set.tileWorldSize;
    params.tileHeight = set.tileWorldSize;
    // Room for the full grid, even though empty tiles are absent from the set.
    params.maxTiles = set.tilesX * set.tilesZ;
    params.maxPolys = set.maxPolysPerTile;
    data->m_mesh = dtAllocNavMesh();
    if (!data->m_mesh || dtStatusFailed(data->m_mesh->init(&params))) {
        error = "could not set up the navigation mesh";
        return nullptr;
    }
    for (const NavMeshTileData& tile : set.tiles) {
        const int size = static_cast<int>(tile.bytes.size());
        // DT_TILE_FREE_DATA makes the mesh release this block with dtFree, so it must come from
        // dtAlloc and not from the vector.
        auto* bytes = static_cast<unsigned char*>(dtAlloc(tile.bytes.size(), DT_ALLOC_PERM));
        if (!bytes) {
            error = "out of memory loading navigation mesh tiles";
            return nullptr;
        }
        std::memcpy(bytes, tile.bytes.data(), tile.bytes.size());
        if (dtStatusFailed(data->m_mesh->addTile(bytes, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            // A refused tile still belongs to the caller.
            dtFree(bytes);
            error = fmt::format("could not add navigation mesh tile ({}, {})", tile.x, tile.z);
            return nullptr;
        }
    }
    data->m_contentHash = contentHash;
    data->m_tileCount = static_cast<int>(set.tiles.size());
    data->m_polygonCount = set.polygonCount;
    return data;
}

NavMeshData::~NavMeshData() { dtFreeNavMesh(m_mesh); }

}  // namespace engine
