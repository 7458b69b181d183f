#pragma once
// Internal to engine/navigation: a loaded navigation mesh, immutable once made, shared by every world that
// navigates the same map. Queries and crowds (NavMeshStore, NavCrowd) stay per world and only read it.
#include <cstdint>
#include <memory>
#include <string>

class dtNavMesh;

namespace engine {

struct NavMeshTileSet;

class NavMeshData {
public:
    /// Loads the tiles into a new mesh; null (with `error` saying why) when the mesh library refuses them.
    static std::shared_ptr<const NavMeshData> Create(const NavMeshTileSet& tiles, uint64_t contentHash,
                                                     std::string& error);
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    const dtNavMesh& mesh() const { return *m_mesh; }
    /// Hash of the sources and settings the mesh was built from.
    uint64_t contentHash() const { return m_contentHash; }
    int tileCount() const { return m_tileCount; }
    int polygonCount() const { return m_polygonCount; }

private:
    NavMeshData() = default;

    dtNavMesh* m_mesh = nullptr;
    uint64_t m_contentHash = 0;
    int m_tileCount = 0;
    int m_polygonCount = 0;
};

}  // namespace engine
