/*
 * Builds a tiled Detour mesh from triangle sources with Recast and computes a hash of the same
 * input. BuildNavMeshTiles validates the settings, merges the sources into one soup, lays a tile
 * grid over its bounds and sorts the triangles into the tiles they may affect. BuildTile then
 * takes one tile at a time from voxels through regions, contours and polygons to serialized bytes.
 * Build area ids are the source area plus one until the polygons exist, because Recast keeps 0 for
 * blocked ground. The first failure ends the build with a message in the output.
 */
#include "engine/navigation/NavMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "engine/navigation/Fnv1a64.h"

namespace engine {

namespace {

constexpr int MaxTileBits = 14;  // of the 22 bits a 32-bit polygon reference leaves beside its salt

/// Keeps the build library's error lines so a failed step can say why.
class BuildContext final : public rcContext {
public:
    // Logging has to stay on for doLog to be called; the timers are not needed.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // A later error replaces an earlier one. A negative length would turn into a huge size_t,
        // hence the clamp.
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

// These deleters let each build stage be held in a unique_ptr and released through Recast's own
// free function on every early return.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Rounds up to a power of two: 5 gives 8, and 8 stays 8. Values above 2^30 would overflow the
// shift.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Rounds down: 8 gives 3, and so does 15. Values below 2 give 0.
int Log2(int v) {
    int r = 0;
    while ((1 << (r + 1)) <= v) ++r;
    return r;
}

/// The triangle soup of every source, with one build area id per triangle (0 = blocks only).
struct Soup {
    // Three floats per vertex, with the vertices of all sources one after another.
    std::vector<float> verts;
    // Three vertex numbers per triangle; areas and blockers hold one entry per triangle, so
    // triangle t starts at t * 3 here and at t there.
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::vector<unsigned char> blockers;  // 1 for triangles of NotWalkable sources
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
};

// Checks and appends each source in turn and stops at the first bad one, leaving the soup half
// filled; the caller then drops it.
bool GatherSources(const std::vector<NavMeshBuildSource>& sources, const NavMeshBuildSettings& settings, Soup& soup,
                   std::string& error) {
    // The y of a unit normal is the cosine of the slope, so a 45 degree limit asks for more than
    // about 0.707. The comparison below is strict: a surface exactly at the limit is not walkable.
    const float walkableY = std::cos(settings.agentMaxSlope * Mathf::Deg2Rad);
    for (size_t si = 0; si < sources.size(); ++si) {
        const NavMeshBuildSource& source = sources[si];
        if (source.area < 0 || source.area >= NavMeshAreas::MaxAreas) {
            error = fmt::format("source {}: area {} (must be in [0, {}))", si, source.area, NavMeshAreas::MaxAreas);
            return false;
        }
        if (source.indices.size() % 3 != 0) {
            error = fmt::format("source {}: {} indices (must be a multiple of 3)", si, source.indices.size());
            return false;
        }
        // Source indices start at 0 for each source; adding the vertices gathered so far makes
        // them valid for the whole soup.
        const int base = static_cast<int>(soup.verts.size() / 3);
        const int count = static_cast<int>(source.vertices.size());
        for (int i = 0; i < count; ++i) {
            const Vector3& v = source.vertices[static_cast<size_t>(i)];
            if (!v.isFinite()) {
                error = fmt::format("source {}: vertex {} is not finite", si, i);
                return false;
            }
            soup.verts.insert(soup.verts.end(), {v.x, v.y, v.z});
        }
        for (size_t t = 0; t < source.triangleCount(); ++t) {
            int idx[3];
            for (int k = 0; k < 3; ++k) {
                idx[k] = source.indices[t * 3 + static_cast<size_t>(k)];
                // Checked against this source's own vertex count, since after the base is added a
                // bad index could land on a vertex of another source.
                if (idx[k] < 0 || idx[k] >= count) {
                    error = fmt::format("source {}: triangle {} has index {} (must be in [0, {}))", si, t, idx[k],
                                        count);
                    return false;
                }
            }
            const Vector3& a = source.vertices[static_cast<size_t>(idx[0])];
            const Vector3& b = source.vertices[static_cast<size_t>(idx[1])];
            const Vector3& c = source.vertices[static_cast<size_t>(idx[2])];
            // (b - a) x (c - a) points out of the front face in both handedness conventions, so the
            // triangles go to the voxeliser exactly as given.
            const Vector3 normal = Vector3::Cross(b - a, c - a).normalized();
            // Steep, downward and NotWalkable triangles keep the null area but still go into the
            // soup, because they block what lies around them.
            unsigned char area = RC_NULL_AREA;
            if (source.area != NavMeshAreas::NotWalkable && normal.y > walkableY)
                area = static_cast<unsigned char>(source.area + 1);
            soup.tris.insert(soup.tris.end(), {base + idx[0], base + idx[1], base + idx[2]});
            soup.areas.push_back(area);
            soup.blockers.push_back(source.area == NavMeshAreas::NotWalkable ? 1 : 0);
        }
    }
    // Must come before the bounds, which would stay infinite without triangles.
    if (soup.tris.empty()) {
        error = "no triangles to build from";
        return false;
    }
    // Bounds over the vertices that triangles use.
    for (int k = 0; k < 3; ++k) {
        // Inverted limits let the first vertex set both ends.
        soup.bmin[k] = Mathf::Infinity;
        soup.bmax[k] = -Mathf::Infinity;
    }
    for (int index : soup.tris)
        for (int k = 0; k < 3; ++k) {
            soup.bmin[k] = std::min(soup.bmin[k], soup.verts[static_cast<size_t>(index) * 3 + k]);
            soup.bmax[k] = std::max(soup.bmax[k], soup.verts[static_cast<size_t>(index) * 3 + k]);
        }
    return true;
}

/// Settings in voxel units, shared by every tile.
rcConfig MakeConfig(const NavMeshBuildSettings& s) {
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so rounding does not let an agent through
    // where it would not fit. With 0.2 m cells in both directions, 0.5 m becomes 3 cells of height
    // or radius but 2 of climb.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // 12 m at 0.2 m per cell gives 60; 0 switches the limit off.
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The settings give the side of a square while Recast wants an area: 8 becomes 64 cells and 20
    // becomes 400.
    cfg.minRegionArea = s.regionMinSize * s.regionMinSize;
    cfg.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
    cfg.maxVertsPerPoly = s.vertsPerPoly;
    cfg.tileSize = s.tileSize;
    // The margin lets a tile see the geometry past its edge, so that erosion and region borders
    // agree with its neighbours. A radius of 2 cells gives a border of 5, and a 64-cell tile is
    // voxelised as 74 x 74.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = s.detailSampleDistance;
    cfg.detailSampleMaxError = s.detailSampleMaxError;
    return cfg;
}

/// Surfaces whose top lies inside a NotWalkable object are not walked on, even where the voxeliser merged
/// them with walkable ground within climbing height (a low prop on a floor).
bool ApplyBlockers(BuildContext& ctx, const rcConfig& cfg, const Soup& soup, const std::vector<int>& tileTris,
                   std::vector<int>& trisScratch, std::vector<unsigned char>& areasScratch, rcHeightfield& solid) {
    // The scratch lists are reused, so this must run after the main rasterising has finished with
    // them.
    trisScratch.clear();
    areasScratch.clear();
    for (int t : tileTris) {
        if (!soup.blockers[static_cast<size_t>(t)]) continue;
        trisScratch.insert(trisScratch.end(), soup.tris.begin() + t * 3, soup.tris.begin() + t * 3 + 3);
        areasScratch.push_back(RC_NULL_AREA);
    }
    // Without blockers in this tile the second height field is not needed.
    if (areasScratch.empty()) return true;
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> blockers(rcAllocHeightfield());
    // Same size, bounds and cells as the solid field, so that column i means the same place in
    // both.
    if (!blockers || !rcCreateHeightfield(&ctx, *blockers, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), static_cast<int>(soup.verts.size() / 3), trisScratch.data(),
                              areasScratch.data(), static_cast<int>(areasScratch.size()), *blockers, 0))
        return false;
    // Compares all spans of the two fields column by column. A blocker from 10 to 14 clears
    // surfaces whose top is at 10 to 15; a floor topping out at 9 and a platform at 16 stay
    // walkable.
    for (int i = 0; i < cfg.width * cfg.height; ++i)
        for (const rcSpan* b = blockers->spans[i]; b; b = b->next)
            for (rcSpan* s = solid.spans[i]; s; s = s->next)
                if (s->area != RC_NULL_AREA && s->smax >= b->smin && s->smax <= b->smax + 1u) s->area = RC_NULL_AREA;
    return true;
}

/// Builds one tile; an empty tile (nothing walkable) gives no bytes and no error.
bool BuildTile(BuildContext& ctx, const rcConfig& base, const NavMeshBuildSettings& settings, const Soup& soup,
               const std::vector<int>& tileTris, int tx, int tz, const NavMeshTileSet& set,
               std::vector<int>& trisScratch, std::vector<unsigned char>& areasScratch, NavMeshTileData& out,
               int& polygons, std::string& error) {
    // A copy, since the bounds differ per tile while the rest of the configuration is shared.
    rcConfig cfg = base;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The bounds include the border: with origin 0, 12.8 m tiles and a 1 m border, tile 1 covers
    // 11.8 to 26.6.
    cfg.bmin[0] = set.origin.x + static_cast<float>(tx) * set.tileWorldSize - border;
    // All tiles take the full vertical range of the soup, so their height steps start at the same
    // level and their edges line up.
    cfg.bmin[1] = soup.bmin[1];
    cfg.bmin[2] = set.origin.z + static_cast<float>(tz) * set.tileWorldSize - border;
    cfg.bmax[0] = set.origin.x + static_cast<float>(tx + 1) * set.tileWorldSize + border;
    cfg.bmax[1] = soup.bmax[1];
    cfg.bmax[2] = set.origin.z + static_cast<float>(tz + 1) * set.tileWorldSize + border;

    // Adds the library's last error when there is one; the caller clears that text before each
    // tile.
    auto fail = [&](const char* step) {
        error = fmt::format("tile ({}, {}): {} failed{}{}", tx, tz, step, ctx.lastError.empty() ? "" : ": ",
                            ctx.lastError);
        return false;
    };

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("creating the height field");

    trisScratch.clear();
    areasScratch.clear();
    for (int t : tileTris) {
        trisScratch.insert(trisScratch.end(), soup.tris.begin() + t * 3, soup.tris.begin() + t * 3 + 3);
        areasScratch.push_back(soup.areas[static_cast<size_t>(t)]);
    }
    // The climb is passed as the merge limit: where spans with tops this close merge, the walkable
    // area wins over the null one.
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), static_cast<int>(soup.verts.size() / 3), trisScratch.data(),
                              areasScratch.data(), static_cast<int>(areasScratch.size()), *solid, cfg.walkableClimb))
        return fail("rasterising");

    // The order matters. This step makes low obstacles walkable again when they can be stepped
    // onto from walkable ground; the next two then take away ledges and places without enough
    // headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    // Comes after the filters, because the low obstacle filter could make a cleared prop top
    // walkable again.
    if (!ApplyBlockers(ctx, cfg, soup, tileTris, trisScratch, areasScratch, *solid))
        return fail("rasterising blockers");

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("compacting the height field");
    // The compact field replaces the voxel spans, so their memory is given back before the later
    // stages allocate theirs.
    solid.reset();
    // Shrinks the walkable area by the agent's radius, so that a path for the agent's centre keeps
    // its body clear of walls. A radius of 0 needs no step.
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return fail("eroding the walkable area");
    // The region step reads these distances, so they have to be built first.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("building the distance field");
    // Cells in the border get no walkable region, which keeps the tile's polygons inside its own
    // square.
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("building regions");

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("building contours");
    // Success with the output bytes left empty; the caller recognises an empty tile by that.
    if (cset->nconts == 0) return true;

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("building polygons");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    // Samples heights from the compact field, which therefore has to live until here.
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("building the height detail");
    if (pmesh->npolys == 0) return true;
    // Polygon vertex numbers are 16 bits wide and 0xffff marks an unused corner, so the count must
    // stay below it.
    if (pmesh->nverts >= 0xffff) return fail("vertex count (make tileSize smaller)");
    // A polygon's number has to fit the reference bits that the tile number leaves free.
    if (pmesh->npolys > set.maxPolysPerTile) {
        error = fmt::format("tile ({}, {}): {} polygons, more than the {} a tile can hold (make tileSize smaller)", tx,
                            tz, pmesh->npolys, set.maxPolysPerTile);
        return false;
    }

    // Build area ids are area + 1 (0 means "blocked"); the mesh stores the area and one flag bit per area.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Build id 3 becomes area 2 with flag 4 (bit 2). The clamp keeps id 0 from turning into a
        // negative shift.
        const int area = std::max(0, static_cast<int>(pmesh->areas[i]) - 1);
        pmesh->areas[i] = static_cast<unsigned char>(area);
        pmesh->flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams params;
    // Zeroing also leaves the off-mesh connection count at 0, so the tile has none.
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in metres, unlike the voxel counts in cfg.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentMaxClimb;
    params.tileX = tx;
    // Detour numbers the tile grid in x and y on the ground plane; its y is z here.
    params.tileY = tz;
    params.tileLayer = 0;
    // The polygon mesh has bounds with the border already removed; those in cfg would shift the
    // tile by the border width.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding volume tree lets queries find polygons by box without testing the whole tile.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return fail("creating the tile data");
    out.x = tx;
    out.z = tz;
    // Detour allocated the buffer, so it is copied into the vector and then released with dtFree.
    out.bytes.assign(data, data + size);
    dtFree(data);
    polygons = pmesh->npolys;
    return true;
}

}  // namespace

// Each early return carries an error text, and ok is set at the very end. A late failure can leave
// finished tiles in the set, so callers must look at ok first.
NavMeshBuildOutput BuildNavMeshTiles(const std::vector<NavMeshBuildSource>& sources,
                                     const NavMeshBuildSettings& settings) {
    NavMeshBuildOutput out;
    const std::vector<std::string> problems = settings.Validate();
    if (!problems.empty()) {
        out.error = fmt::format("invalid build settings: {}", fmt::join(problems, "; "));
        return out;
    }
    Soup soup;
    if (!GatherSources(sources, settings, soup, out.error)) return out;

    const rcConfig base = MakeConfig(settings);
    NavMeshTileSet& set = out.tileSet;
    // The grid starts at the lowest corner of the used geometry, so moving the outermost vertex
    // shifts all tiles.
    set.origin = Vector3(soup.bmin[0], soup.bmin[1], soup.bmin[2]);
    set.tileWorldSize = static_cast<float>(settings.tileSize) * settings.cellSize;
    // Rounds up to cover the far edge: 30 m with 12.8 m tiles needs 3. The minimum of 1 covers
    // geometry without extent along an axis.
    set.tilesX = std::max(1, static_cast<int>(std::ceil((soup.bmax[0] - soup.bmin[0]) / set.tileWorldSize)));
    set.tilesZ = std::max(1, static_cast<int>(std::ceil((soup.bmax[2] - soup.bmin[2]) / set.tileWorldSize)));
    // Multiplied as 64-bit, since two large int counts could overflow before the limit is checked.
    const long long tileCount = static_cast<long long>(set.tilesX) * set.tilesZ;
    if (tileCount > (1LL << MaxTileBits)) {
        out.error = fmt::format("{} x {} tiles, more than {} (make tileSize or cellSize larger)", set.tilesX,
                                set.tilesZ, 1 << MaxTileBits);
        return out;
    }
    // Span heights have a fixed number of bits. The agent's height is added so that there is room
    // above the highest surface.
    const float verticalCells =
            (soup.bmax[1] - soup.bmin[1]) / settings.cellHeight + static_cast<float>(base.walkableHeight);
    if (verticalCells >= static_cast<float>(RC_SPAN_MAX_HEIGHT)) {
        out.error = fmt::format("geometry spans {} m vertically, more than {} cell heights",
                                soup.bmax[1] - soup.bmin[1], RC_SPAN_MAX_HEIGHT);
        return out;
    }
    // Tile and polygon numbers share 22 bits. A 3 x 2 grid rounds up to 8 tiles and takes 3 bits,
    // leaving 19, or 524288 polygons per tile; at the limit of 14 tile bits 256 remain.
    const int tileBits = std::min(Log2(NextPow2(static_cast<int>(tileCount))), MaxTileBits);
    set.maxPolysPerTile = 1 << (22 - tileBits);

    // Each triangle goes to every tile its bounds (grown by the tile border) overlap.
    std::vector<std::vector<int>> tileTris(static_cast<size_t>(tileCount));
    const float border = static_cast<float>(base.borderSize) * base.cs;
    const size_t triCount = soup.areas.size();
    for (size_t t = 0; t < triCount; ++t) {
        float lo[2] = {Mathf::Infinity, Mathf::Infinity}, hi[2] = {-Mathf::Infinity, -Mathf::Infinity};
        for (int k = 0; k < 3; ++k) {
            const size_t v = static_cast<size_t>(soup.tris[t * 3 + static_cast<size_t>(k)]) * 3;
            lo[0] = std::min(lo[0], soup.verts[v]);
            hi[0] = std::max(hi[0], soup.verts[v]);
            lo[1] = std::min(lo[1], soup.verts[v + 2]);
            hi[1] = std::max(hi[1], soup.verts[v + 2]);
        }
        // The clamp is needed because the border pushes outer triangles past the grid. With origin
        // 0, 12.8 m tiles and a 1 m border, a triangle from x 13 to 20 is widened to 12 and 21 and
        // lands in tiles 0 and 1.
        auto cell = [&](float value, float origin, int count) {
            return std::clamp(static_cast<int>(std::floor((value - origin) / set.tileWorldSize)), 0, count - 1);
        };
        const int x0 = cell(lo[0] - border, set.origin.x, set.tilesX),
                  x1 = cell(hi[0] + border, set.origin.x, set.tilesX);
        const int z0 = cell(lo[1] - border, set.origin.z, set.tilesZ),
                  z1 = cell(hi[1] + border, set.origin.z, set.tilesZ);
        // Tiles are stored row by row, z * tilesX + x; the build loop below has to use the same
        // formula.
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                tileTris[static_cast<size_t>(z) * static_cast<size_t>(set.tilesX) + static_cast<size_t>(x)].push_back(
                        static_cast<int>(t));
    }

    BuildContext ctx;
    // Shared by all tiles so that their memory is reused; BuildTile clears them before filling.
    std::vector<int> trisScratch;
    std::vector<unsigned char> areasScratch;
    for (int z = 0; z < set.tilesZ; ++z) {
        for (int x = 0; x < set.tilesX; ++x) {
            const std::vector<int>& list =
                    tileTris[static_cast<size_t>(z) * static_cast<size_t>(set.tilesX) + static_cast<size_t>(x)];
            if (list.empty()) continue;
            NavMeshTileData tile;
            int polygons = 0;
            // Otherwise a failure here could quote an error from an earlier tile.
            ctx.lastError.clear();
            if (!BuildTile(ctx, base, settings, soup, list, x, z, set, trisScratch, areasScratch, tile, polygons,
                           out.error))
                return out;
            // Tiles without walkable ground are left out, so the list can be shorter than the grid
            // and each tile carries its own x and z.
            if (tile.bytes.empty()) continue;
            set.polygonCount += polygons;
            set.tiles.push_back(std::move(tile));
        }
    }
    // Reached when all faces point down, are too steep, or were blocked or eroded away.
    if (set.tiles.empty()) {
        out.error = "the geometry has no walkable surface (floors must face up: clockwise seen from above)";
        return out;
    }
    out.ok = true;
    return out;
}

// Feeds the settings and then the sources into one hash in a fixed order. A new setting that
// affects the build must be added here, or changing it would leave the hash the same. Reordering
// sources or vertices changes the hash even if the shape is equal.
uint64_t NavMeshContentHash(const std::vector<NavMeshBuildSource>& sources, const NavMeshBuildSettings& settings) {
    Fnv1a64 hash;
    auto bytes = [&](const void* data, size_t size) { hash.Add(data, size); };
    auto f = [&](float v) {
        // Both zeros compare equal but differ in their bytes, so each is replaced by +0 before
        // hashing.
        if (v == 0.0f) v = 0.0f;  // -0 and +0 build the same mesh
        bytes(&v, sizeof(v));
    };
    auto integer = [&](int64_t v) {
        // Whole numbers are widened to 64 bits, so each one adds the same number of bytes.
        const int64_t value = v;
        bytes(&value, sizeof(value));
    };
    const uint32_t formatVersion = 1;  // bump when the build itself changes its output
    bytes(&formatVersion, sizeof(formatVersion));
    f(settings.agentRadius);
    f(settings.agentHeight);
    f(settings.agentMaxClimb);
    f(settings.agentMaxSlope);
    f(settings.cellSize);
    f(settings.cellHeight);
    integer(settings.tileSize);
    integer(settings.regionMinSize);
    integer(settings.regionMergeSize);
    f(settings.edgeMaxLength);
    f(settings.edgeMaxError);
    integer(settings.vertsPerPoly);
    f(settings.detailSampleDistance);
    f(settings.detailSampleMaxError);
    integer(static_cast<int64_t>(sources.size()));
    for (const NavMeshBuildSource& source : sources) {
        integer(source.area);
        // Counts go in before their data, so that values moving from one list or source to the
        // next change the hash.
        integer(static_cast<int64_t>(source.vertices.size()));
        for (const Vector3& v : source.vertices) {
            f(v.x);
            f(v.y);
            f(v.z);
        }
        integer(static_cast<int64_t>(source.indices.size()));
        for (int index : source.indices) integer(index);
    }
    return hash.value;
}

}  // namespace engine
