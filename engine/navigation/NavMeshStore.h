#pragma once
// Internal to engine/navigation: the loaded mesh and the queries on it. The mesh library's own types are
// only forward-declared here; its headers stay in the .cpp files of this folder.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/navigation/NavMeshTypes.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavMeshData;

/// The mesh library's 32-bit polygon reference (0 = none).
using NavPolyRef = std::uint32_t;

/// One world's view of a navigation mesh: the (shared, read-only) mesh, this world's query object on it and
/// the travel cost of each area.
class NavMeshStore {
public:
    /// Search box around an agent's position when it is put on the mesh (half sizes, m).
    static constexpr Vector3 PlacementHalfExtents{1.0f, 2.0f, 1.0f};
    /// Search box around a destination or path end (half sizes, m).
    static constexpr Vector3 TargetHalfExtents{2.0f, 4.0f, 2.0f};
    static constexpr int MaxPathPolys = 2048;
    static constexpr int MaxCorners = 256;

    NavMeshStore();
    ~NavMeshStore();
    NavMeshStore(const NavMeshStore&) = delete;
    NavMeshStore& operator=(const NavMeshStore&) = delete;

    /// Puts queries on the given mesh; on failure the store is empty and `error` says why.
    bool Load(std::shared_ptr<const NavMeshData> data, std::string& error);
    void Clear();
    bool loaded() const { return m_mesh != nullptr; }
    int tileCount() const { return m_tileCount; }
    int polygonCount() const { return m_polygonCount; }

    void SetAreaCost(int area, float cost);
    float GetAreaCost(int area) const;
    /// Lets through polygons whose area is in `areaMask`, with the current costs.
    void MakeFilter(int areaMask, dtQueryFilter& filter) const;

    /// Nearest polygon within the box; false when there is none.
    bool FindNearest(Vector3 center, Vector3 halfExtents, int areaMask, NavPolyRef& ref, Vector3& nearest) const;
    /// A* over the polygons from start to end (one path search). `reachedEnd` is `end`, or the point nearest
    /// to it on the last polygon when the path is partial.
    bool FindPath(NavPolyRef startRef, Vector3 start, NavPolyRef endRef, Vector3 end, int areaMask,
                  std::vector<NavPolyRef>& polys, Vector3& reachedEnd, bool& partial);
    /// Corners of the shortest line through the polygons, start and end included (at most maxCorners).
    /// `reachesEnd` tells whether the last corner is the end.
    bool StraightPath(Vector3 start, Vector3 end, const NavPolyRef* polys, int count, std::vector<Vector3>& corners,
                      int maxCorners, bool& reachesEnd) const;
    /// Surface height of the polygon under p, or p.y when p is not over it.
    float HeightOn(NavPolyRef ref, Vector3 p) const;
    /// The point of the polygon nearest to p.
    Vector3 ClosestPointOn(NavPolyRef ref, Vector3 p) const;

    bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) const;
    bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
    bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask) const;

    /// Path searches so far (every FindPath, including those of CalculatePath and agents).
    int64_t pathSearchCount() const { return m_pathSearches; }

    const dtNavMesh* navMesh() const { return m_mesh; }
    dtNavMeshQuery* query() const { return m_query; }
    const std::shared_ptr<const NavMeshData>& data() const { return m_data; }

private:
    Vector3 PolyNormal(NavPolyRef ref) const;
    int PolyMask(NavPolyRef ref) const;

    std::shared_ptr<const NavMeshData> m_data;
    const dtNavMesh* m_mesh = nullptr;  // m_data's mesh
    dtNavMeshQuery* m_query = nullptr;
    std::array<float, NavMeshAreas::MaxAreas> m_areaCosts{};
    int m_tileCount = 0;
    int m_polygonCount = 0;
    int64_t m_pathSearches = 0;
    std::vector<NavPolyRef> m_scratchPolys;
    // Query buffers, reused between calls (queries run on the world's thread only).
    mutable std::vector<float> m_scratchVerts;
    mutable std::vector<unsigned char> m_scratchFlags;
    mutable std::vector<NavPolyRef> m_scratchRay;
};

/// The low 16 bits of an area mask, the form polygon flags are kept in.
inline unsigned short AreaMaskBits(int areaMask) { return static_cast<unsigned short>(areaMask & 0xffff); }

}  // namespace engine
