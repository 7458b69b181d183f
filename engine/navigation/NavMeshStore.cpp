/*
 * Answers navigation queries against a shared mesh that it only reads, through a Detour query
 * object of its own. Load has to succeed first; until then searches fail and the polygon helpers
 * return neutral values. Positions are snapped to a polygon by FindNearest, and the reference it
 * yields drives the path search, the raycast and the height and normal lookups. Some const methods
 * write to shared scratch buffers, so one store must not serve two threads at once.
 */
#include "engine/navigation/NavMeshStore.h"

#include <cfloat>
#include <cmath>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavVectors.h"

namespace engine {

// Vectors of NavPolyRef are passed straight to Detour as dtPolyRef arrays, which a build with
// 64-bit references would break.
static_assert(std::is_same_v<dtPolyRef, NavPolyRef>, "the mesh library must use 32-bit polygon references");

namespace {
// Limits the nodes a search may open; a long search that uses them up can end in a partial path.
constexpr int QueryNodes = 4096;
}  // namespace

NavMeshStore::NavMeshStore() {
    m_areaCosts.fill(1.0f);
    // Costs multiply distance, so 10 m across Jump weighs as much as 20 m at the default cost.
    m_areaCosts[NavMeshAreas::Jump] = 2.0f;
}

NavMeshStore::~NavMeshStore() { Clear(); }

// The query points into the mesh, so it is freed before the shared reference is let go. Area costs
// survive, and therefore carry over to the next Load.
void NavMeshStore::Clear() {
    dtFreeNavMeshQuery(m_query);
    m_query = nullptr;
    m_mesh = nullptr;
    m_data.reset();
    m_tileCount = 0;
    m_polygonCount = 0;
}

// Clears first, so a failed load leaves the store empty rather than on its former mesh.
bool NavMeshStore::Load(std::shared_ptr<const NavMeshData> data, std::string& error) {
    Clear();
    if (!data) {
        error = "no navigation mesh";
        return false;
    }
    m_query = dtAllocNavMeshQuery();
    if (!m_query || dtStatusFailed(m_query->init(&data->mesh(), QueryNodes))) {
        error = "could not set up navigation mesh queries";
        Clear();
        return false;
    }
    // Empties the parameter, so the lines below read through m_data.
    m_data = std::move(data);
    m_mesh = &m_data->mesh();
    m_tileCount = m_data->tileCount();
    m_polygonCount = m_data->polygonCount();
    return true;
}

void NavMeshStore::SetAreaCost(int area, float cost) {
    if (area < 0 || area >= NavMeshAreas::MaxAreas) return;
    m_areaCosts[static_cast<size_t>(area)] = cost;
}

float NavMeshStore::GetAreaCost(int area) const {
    if (area < 0 || area >= NavMeshAreas::MaxAreas) return 0.0f;
    return m_areaCosts[static_cast<size_t>(area)];
}

// Built afresh for each query, so a changed area cost applies from the next one. The mask decides
// which polygons may be used at all, while the costs only steer between them.
void NavMeshStore::MakeFilter(int areaMask, dtQueryFilter& filter) const {
    filter.setIncludeFlags(AreaMaskBits(areaMask));
    filter.setExcludeFlags(0);
    for (int i = 0; i < NavMeshAreas::MaxAreas; ++i) filter.setAreaCost(i, m_areaCosts[static_cast<size_t>(i)]);
}

bool NavMeshStore::FindNearest(Vector3 center, Vector3 halfExtents, int areaMask, NavPolyRef& ref,
                               Vector3& nearest) const {
    ref = 0;
    if (!m_query || !center.isFinite()) return false;
    dtQueryFilter filter;
    MakeFilter(areaMask, filter);
    float c[3], e[3], p[3];
    ToArray(center, c);
    ToArray(halfExtents, e);
    dtPolyRef found = 0;
    // Detour reports success with a zero reference when the box holds no matching polygon, hence
    // the second test.
    if (dtStatusFailed(m_query->findNearestPoly(c, e, &filter, &found, p)) || !found) return false;
    ref = found;
    nearest = FromArray(p);
    return true;
}

// Finds the corridor of polygons between two snapped points. When the goal cannot be reached,
// Detour returns the route to the polygon nearest to it, and a route longer than MaxPathPolys is
// cut at the far end. Both show as a last polygon other than endRef and are reported as partial.
bool NavMeshStore::FindPath(NavPolyRef startRef, Vector3 start, NavPolyRef endRef, Vector3 end, int areaMask,
                            std::vector<NavPolyRef>& polys, Vector3& reachedEnd, bool& partial) {
    polys.clear();
    if (!m_query || !startRef || !endRef) return false;
    dtQueryFilter filter;
    MakeFilter(areaMask, filter);
    float s[3], e[3];
    ToArray(start, s);
    ToArray(end, e);
    polys.resize(MaxPathPolys);
    int count = 0;
    ++m_pathSearches;
    const dtStatus status = m_query->findPath(startRef, endRef, s, e, &filter, polys.data(), &count, MaxPathPolys);
    if (dtStatusFailed(status) || count <= 0) {
        polys.clear();
        return false;
    }
    polys.resize(static_cast<size_t>(count));
    partial = polys.back() != endRef;
    // A partial corridor does not contain the goal, so the end is moved onto its last polygon for
    // StraightPath to aim at.
    reachedEnd = partial ? ClosestPointOn(polys.back(), end) : end;
    return true;
}

bool NavMeshStore::StraightPath(Vector3 start, Vector3 end, const NavPolyRef* polys, int count,
                                std::vector<Vector3>& corners, int maxCorners, bool& reachesEnd) const {
    corners.clear();
    reachesEnd = false;
    if (!m_query || count <= 0 || maxCorners <= 0) return false;
    float s[3], e[3];
    ToArray(start, s);
    ToArray(end, e);
    std::vector<float>& verts = m_scratchVerts;
    std::vector<unsigned char>& flags = m_scratchFlags;
    // Three floats a corner: maxCorners of 4 needs 12, and corner 2 starts at index 6.
    verts.resize(static_cast<size_t>(maxCorners) * 3);
    flags.resize(static_cast<size_t>(maxCorners));
    int n = 0;
    if (dtStatusFailed(
                m_query->findStraightPath(s, e, polys, count, verts.data(), flags.data(), nullptr, &n, maxCorners)) ||
        n <= 0)
        return false;
    for (int i = 0; i < n; ++i) corners.push_back(FromArray(&verts[static_cast<size_t>(i) * 3]));
    // Detour puts the end flag on the final point only, so it is missing when maxCorners ran out
    // first.
    reachesEnd = (flags[static_cast<size_t>(n - 1)] & DT_STRAIGHTPATH_END) != 0;
    return true;
}

// Falls back to the given height when the polygon has none at this point, so the result can be
// used without a check.
float NavMeshStore::HeightOn(NavPolyRef ref, Vector3 p) const {
    if (!m_query || !ref) return p.y;
    float pos[3], h = p.y;
    ToArray(p, pos);
    if (dtStatusFailed(m_query->getPolyHeight(ref, pos, &h))) return p.y;
    return h;
}

Vector3 NavMeshStore::ClosestPointOn(NavPolyRef ref, Vector3 p) const {
    if (!m_query || !ref) return p;
    float pos[3], out[3];
    ToArray(p, pos);
    if (dtStatusFailed(m_query->closestPointOnPoly(ref, pos, out, nullptr))) return p;
    return FromArray(out);
}

Vector3 NavMeshStore::PolyNormal(NavPolyRef ref) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (!m_mesh || dtStatusFailed(m_mesh->getTileAndPolyByRef(ref, &tile, &poly))) return Vector3::up();
    // Newell's method over the polygon's corners.
    Vector3 n = Vector3::zero();
    for (int i = 0; i < poly->vertCount; ++i) {
        const Vector3 a = FromArray(&tile->verts[poly->verts[i] * 3]);
        const Vector3 b = FromArray(&tile->verts[poly->verts[(i + 1) % poly->vertCount] * 3]);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    // The sign depends on the winding. A flat unit square sums to (0, 2, 0) one way round and (0,
    // -2, 0) the other; both end as (0, 1, 0).
    if (n.y < 0.0f) n = -n;
    const Vector3 unit = n.normalized();
    // Corners that enclose no area give no direction, so up stands in.
    return unit == Vector3::zero() ? Vector3::up() : unit;
}

int NavMeshStore::PolyMask(NavPolyRef ref) const {
    unsigned char area = 0;
    if (!m_mesh || dtStatusFailed(m_mesh->getPolyArea(ref, &area))) return 0;
    // Area 3 gives 8, the form the area masks take.
    return 1 << area;
}

bool NavMeshStore::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) const {
    hit = NavMeshHit{};
    // Written as a negated comparison so that NaN is turned away too.
    if (!m_query || !source.isFinite() || !(maxDistance > 0.0f)) return false;
    // An infinite reach would make the search box infinite, so a large finite one replaces it.
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    NavPolyRef ref = 0;
    Vector3 nearest;
    if (!FindNearest(source, Vector3(reach, reach, reach), areaMask, ref, nearest)) return false;
    const float distance = Vector3::Distance(source, nearest);
    // The search covers a box but the limit is a radius: with a reach of 2, a point 1.5 away along
    // both x and z lies in the box, yet is about 2.12 away.
    if (distance > reach) return false;
    hit.position = nearest;
    hit.normal = PolyNormal(ref);
    hit.distance = distance;
    hit.mask = PolyMask(ref);
    hit.hit = true;
    return true;
}

// Snaps both ends, finds the corridor, then pulls it into corners. The status is set only after
// every step has succeeded, so callers should check the return value first.
bool NavMeshStore::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    path.ClearCorners();
    NavPolyRef startRef = 0, endRef = 0;
    Vector3 start, end;
    if (!FindNearest(from, PlacementHalfExtents, areaMask, startRef, start)) return false;
    if (!FindNearest(to, TargetHalfExtents, areaMask, endRef, end)) return false;
    Vector3 reached;
    bool partial = false;
    if (!FindPath(startRef, start, endRef, end, areaMask, m_scratchPolys, reached, partial)) return false;
    bool reachesEnd = false;
    if (!StraightPath(start, reached, m_scratchPolys.data(), static_cast<int>(m_scratchPolys.size()), path.corners,
                      MaxCorners, reachesEnd))
        return false;
    path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

// Returns true when the way is blocked. The ray starts from the snapped point, and the distance is
// measured from there, not from the position passed in.
bool NavMeshStore::Raycast(Vector3 from, Vector3 to, NavMeshHit& hit, int areaMask) const {
    hit = NavMeshHit{};
    if (!m_query || !from.isFinite() || !to.isFinite()) return false;
    NavPolyRef startRef = 0;
    Vector3 start;
    if (!FindNearest(from, PlacementHalfExtents, areaMask, startRef, start)) {
        // Off the mesh: blocked where it starts.
        hit.position = from;
        hit.distance = 0.0f;
        hit.hit = true;
        return true;
    }
    dtQueryFilter filter;
    MakeFilter(areaMask, filter);
    float s[3], e[3], normal[3] = {0, 0, 0};
    ToArray(start, s);
    ToArray(to, e);
    float t = 0.0f;
    std::vector<dtPolyRef>& visited = m_scratchRay;
    visited.resize(MaxPathPolys);
    int visitedCount = 0;
    if (dtStatusFailed(
                m_query->raycast(startRef, s, e, &filter, &t, normal, visited.data(), &visitedCount, MaxPathPolys))) {
        hit.position = start;
        hit.distance = 0.0f;
        hit.hit = true;
        return true;
    }
    const dtPolyRef last = visitedCount > 0 ? visited[static_cast<size_t>(visitedCount - 1)] : startRef;
    // Detour sets t to FLT_MAX when the ray meets no wall; otherwise t is the fraction covered.
    // From x = 0 to x = 10, a t of 0.25 puts the hit at x = 2.5.
    const bool blocked = t != FLT_MAX;
    Vector3 point = blocked ? Vector3::LerpUnclamped(start, to, t) : to;
    // The ray is traced in the xz plane, so the height is taken from the last polygon it visited.
    point.y = HeightOn(last, point);
    hit.position = point;
    hit.normal = blocked ? Vector3(normal[0], normal[1], normal[2]) : Vector3::zero();
    hit.distance = Vector3::Distance(start, point);
    hit.mask = PolyMask(last);
    hit.hit = blocked;
    return blocked;
}

}  // namespace engine
