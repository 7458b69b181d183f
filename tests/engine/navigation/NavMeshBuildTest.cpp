/*
 * Checks how a navigation mesh is built from triangles: which settings and sources are refused,
 * which faces count as walkable, when a build is reused and when the mesh goes away. Sources are
 * put together by hand or taken from the fixture map, handed to Build, and judged by the returned
 * result and by queries on the finished mesh. Triangle winding runs through several tests, because
 * it decides which side of a face is up. The content hash identifies a build by its input.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/LogHistory.h"
#include "engine/navigation/Navigation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "tests/engine/navigation/NavFixture.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Looks for a fragment in any of the reported problems, so a case still passes when one bad value
// triggers further messages.
bool HasProblem(const NavMeshBuildSettings& settings, const std::string& fragment) {
    for (const std::string& problem : settings.Validate())
        if (problem.find(fragment) != std::string::npos) return true;
    return false;
}

// A 10 m square whose winding alone decides which way it faces. For a, b, c the edges (0, 0, 10)
// and (10, 0, 10) have the cross product (0, 100, 0), which points up; swapping the last two
// corners points it down.
NavMeshBuildSource FloorQuad(bool faceUp) {
    NavMeshBuildSource source;
    const Vector3 a{-5, 0, -5}, b{-5, 0, 5}, c{5, 0, 5}, d{5, 0, -5};
    if (faceUp) {
        source.AddTriangle(a, b, c);
        source.AddTriangle(a, c, d);
    } else {
        source.AddTriangle(a, c, b);
        source.AddTriangle(a, d, c);
    }
    return source;
}

}  // namespace

TEST(NavMeshBuildSettings, DefaultsAreValid) {
    const NavMeshBuildSettings settings;
    EXPECT_TRUE(settings.Validate().empty());
    EXPECT_FLOAT_EQ(settings.agentRadius, 0.4f);
    EXPECT_FLOAT_EQ(settings.agentHeight, 2.0f);
    EXPECT_FLOAT_EQ(settings.agentMaxClimb, 0.4f);
    EXPECT_FLOAT_EQ(settings.agentMaxSlope, 45.0f);
    EXPECT_FLOAT_EQ(settings.cellSize, 0.2f);
    EXPECT_FLOAT_EQ(settings.cellHeight, 0.1f);
}

TEST(NavMeshBuildSettings, ValidateNamesFieldAndValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        // Spoils one field of otherwise default settings, so that the expected message can be tied
        // to it.
        std::function<void(NavMeshBuildSettings&)> change;
        std::string expected;
    };
    // Limits are checked from both sides where both exist, as with the tile size. The height of
    // 0.2 fails only in relation to another field: at the default cell height of 0.1 it is two
    // cells, one short of three.
    const Case cases[] = {
            {[](auto& s) { s.cellSize = 0.0f; }, "cellSize: 0"},
            {[&](auto& s) { s.cellSize = nan; }, "cellSize: nan"},
            {[](auto& s) { s.cellHeight = -0.1f; }, "cellHeight: -0.1"},
            {[](auto& s) { s.agentRadius = -1.0f; }, "agentRadius: -1"},
            {[](auto& s) { s.agentHeight = 0.2f; }, "agentHeight: 0.2 (must be at least 3 cell heights)"},
            {[](auto& s) { s.agentMaxClimb = -0.5f; }, "agentMaxClimb: -0.5"},
            {[](auto& s) { s.agentMaxSlope = 90.0f; }, "agentMaxSlope: 90"},
            {[](auto& s) { s.tileSize = 0; }, "tileSize: 0"},
            {[](auto& s) { s.tileSize = 5000; }, "tileSize: 5000"},
            {[](auto& s) { s.vertsPerPoly = 7; }, "vertsPerPoly: 7"},
            {[](auto& s) { s.regionMinSize = -1; }, "regionMinSize: -1"},
            {[](auto& s) { s.edgeMaxError = -1.0f; }, "edgeMaxError: -1"},
            {[](auto& s) { s.detailSampleDistance = 0.5f; }, "detailSampleDistance: 0.5"},
    };
    for (const Case& c : cases) {
        // Created anew for each case, so a bad value cannot leak into the next one.
        NavMeshBuildSettings settings;
        c.change(settings);
        EXPECT_TRUE(HasProblem(settings, c.expected)) << "expected a problem containing: " << c.expected;
    }
}

TEST(NavMeshBuild, RefusesInvalidSettingsAndKeepsTheMesh) {
    hvtest::TestWorld tw;
    NavigationSystem& nav = tw->System<NavigationSystem>();
    ASSERT_TRUE(nav.Build(navtest::FixtureSources()).ok);
    // Recorded before the failing build, to show afterwards that the earlier mesh is still the one
    // in use.
    const uint64_t hash = nav.contentHash();
    NavMeshBuildSettings bad;
    bad.cellSize = -1.0f;
    const NavMeshBuildResult result = nav.Build(navtest::FixtureSources(), bad);
    EXPECT_FALSE(result.ok);
    // The reason must reach both the caller, through the result, and the log.
    EXPECT_NE(result.error.find("cellSize: -1"), std::string::npos) << result.error;
    EXPECT_TRUE(tw->logHistory().Contains("cellSize", LogLevel::Error));
    EXPECT_TRUE(nav.hasNavMesh());
    EXPECT_EQ(nav.contentHash(), hash);
}

TEST(NavMeshBuild, RefusesBadInputNamingTheSource) {
    hvtest::TestWorld tw;
    NavigationSystem& nav = tw->System<NavigationSystem>();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        // Damages the list of sources in one way; the expected text must name the source and the
        // offending value.
        std::function<void(std::vector<NavMeshBuildSource>&)> change;
        std::string expected;
    };
    // Index 1 is the box added in the loop, as the fixture map is a single source at index 0. A
    // box has 12 triangles and so 36 indices; one more makes 37, which is not a multiple of three.
    const Case cases[] = {
            {[](auto& s) { s.clear(); }, "no triangles"},
            {[](auto& s) { s[1].indices[2] = 99; }, "source 1: triangle 0 has index 99"},
            {[](auto& s) { s[1].indices[0] = -3; }, "source 1: triangle 0 has index -3"},
            {[](auto& s) { s[1].indices.push_back(0); }, "source 1: 37 indices"},
            {[&](auto& s) { s[1].vertices[4].y = inf; }, "source 1: vertex 4 is not finite"},
            {[](auto& s) { s[1].area = 16; }, "source 1: area 16"},
    };
    for (const Case& c : cases) {
        std::vector<NavMeshBuildSource> sources = navtest::FixtureSources();
        sources.push_back(NavMeshBuildSource::Box({0, 5, 0}, {1, 1, 1}));
        c.change(sources);
        const NavMeshBuildResult result = nav.Build(sources);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
    }
    // None of the failed builds may leave a partial mesh behind.
    EXPECT_FALSE(nav.hasNavMesh());
}

TEST(NavMeshBuild, FloorFacingUpIsWalkableAndReversedIsNot) {
    hvtest::TestWorld tw;
    NavigationSystem& nav = tw->System<NavigationSystem>();
    const NavMeshBuildResult up = nav.Build({FloorQuad(true)});
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_GT(up.polygonCount, 0);
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0.5f, 0}, hit, 1.0f, NavMesh::AllAreas));

    // Clears the first mesh, since a failed build keeps the one before it and the second half
    // should start from nothing.
    nav.Clear();
    const NavMeshBuildResult down = nav.Build({FloorQuad(false)});
    EXPECT_FALSE(down.ok);
    EXPECT_NE(down.error.find("no walkable surface"), std::string::npos) << down.error;
}

TEST(NavMeshBuildSource, BoxFacesPointOutward) {
    // Tilted and upside-down boxes are included because the rotation must carry the faces along
    // without turning any of them inward.
    const Quaternion turns[] = {Quaternion::identity(), Quaternion::Euler(30, 45, 10), Quaternion::Euler(0, 0, 180)};
    for (const Quaternion& turn : turns) {
        NavMeshBuildSource box;
        const Vector3 center{1, 2, 3};
        box.AddBox(center, {2, 1, 3}, turn);
        // Six faces of two triangles each.
        ASSERT_EQ(box.triangleCount(), 12u);
        for (size_t t = 0; t < box.triangleCount(); ++t) {
            const Vector3 a = box.vertices[static_cast<size_t>(box.indices[t * 3])];
            const Vector3 b = box.vertices[static_cast<size_t>(box.indices[t * 3 + 1])];
            const Vector3 c = box.vertices[static_cast<size_t>(box.indices[t * 3 + 2])];
            const Vector3 n = Vector3::Cross(b - a, c - a);
            // From the box centre to the middle of the triangle. A box is convex, so a face points
            // outward exactly when its normal has a positive dot product with this vector.
            const Vector3 outward = (a + b + c) / 3.0f - center;
            EXPECT_GT(Vector3::Dot(n, outward), 0.0f) << "triangle " << t;
        }
    }
}

TEST(NavMeshBuildSource, MirroredMeshKeepsFacesOutward) {
    NavMeshBuildSource mesh;
    // One triangle facing up, placed with a mirroring scale: it must still face up.
    mesh.AddMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}, Matrix4x4::Scale({-1, 1, 1}));
    // Mirroring x turns the cross product from up to down unless the winding is reversed as well.
    // Corner 0 is read directly, so the check relies on it staying first and only the other two
    // indices being swapped.
    const Vector3 n = Vector3::Cross(mesh.vertices[static_cast<size_t>(mesh.indices[1])] - mesh.vertices[0],
                                     mesh.vertices[static_cast<size_t>(mesh.indices[2])] - mesh.vertices[0]);
    EXPECT_GT(n.y, 0.0f);
    // The vertices keep their order and are only transformed; any change of winding has to be in
    // the indices.
    EXPECT_FLOAT_EQ(mesh.vertices[2].x, -1.0f);
}

TEST(NavMeshBuild, ContentHashFollowsTheInput) {
    const std::vector<NavMeshBuildSource> sources = navtest::FixtureSources();
    const NavMeshBuildSettings settings;
    const uint64_t hash = NavigationSystem::ContentHash(sources, settings);
    // The sources are generated a second time, so equal hashes must come from equal content and
    // not from the same objects.
    EXPECT_EQ(hash, NavigationSystem::ContentHash(navtest::FixtureSources(), settings));

    std::vector<NavMeshBuildSource> moved = sources;
    // One vertex moved by a millimetre already counts as different input.
    moved[0].vertices[3].x += 0.001f;
    EXPECT_NE(hash, NavigationSystem::ContentHash(moved, settings));
    std::vector<NavMeshBuildSource> otherArea = sources;
    otherArea[0].area = NavMeshAreas::Jump;
    EXPECT_NE(hash, NavigationSystem::ContentHash(otherArea, settings));
    NavMeshBuildSettings wider;
    wider.agentRadius = 0.5f;
    EXPECT_NE(hash, NavigationSystem::ContentHash(sources, wider));
}

TEST(NavMeshBuild, SameInputReloadsTheLastBuild) {
    hvtest::TestWorld tw;
    NavigationSystem& nav = tw->System<NavigationSystem>();
    const NavMeshBuildResult first = nav.Build(navtest::FixtureSources());
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.reused);
    // 20 / 12.8 is about 1.6, rounded up to 2 tiles along each side, so 2 x 2 in all.
    EXPECT_EQ(first.tileCount, 4);  // 20 m at 12.8 m per tile
    EXPECT_EQ(nav.contentHash(), first.contentHash);

    nav.Clear();
    EXPECT_FALSE(nav.hasNavMesh());
    // With no mesh loaded the hash reads 0, although the last build can still be reused.
    EXPECT_EQ(nav.contentHash(), 0u);
    const NavMeshBuildResult second = nav.Build(navtest::FixtureSources());
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(second.reused);
    EXPECT_EQ(second.polygonCount, first.polygonCount);
    NavMeshPath path;
    // The start and end lie on opposite sides of the wall, so a complete path shows that the
    // reused mesh is connected through the gap and not merely present.
    EXPECT_TRUE(NavMesh::CalculatePath({2, 0, -5}, {4, 0, 5}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST(NavMeshBuild, TheMeshGoesWithItsScene) {
    hvtest::TestWorld tw;
    tw->scenes().Register("map",
                          [](World& world) { world.System<NavigationSystem>().Build(navtest::FixtureSources()); });
    tw->scenes().Register("menu", [](World&) {});
    // The agent is created before there is any mesh and has to wait for one, which makes the later
    // joins the work of the scene loads.
    GameObject& kept = GameObject::Create("kept agent");
    kept.transform().setPosition({-8, 0, -2});
    NavMeshAgent& agent = kept.AddComponent<NavMeshAgent>();
    // Keeps the object alive across the scene changes; without it the reference to the agent would
    // dangle after a load.
    DontDestroyOnLoad(kept);

    ASSERT_TRUE(tw->scenes().LoadNow("map"));
    NavigationSystem& nav = tw->System<NavigationSystem>();
    EXPECT_TRUE(nav.hasNavMesh());
    // No step has run, so the build inside the scene's setup must have picked up the waiting
    // agent.
    EXPECT_TRUE(agent.isOnNavMesh());

    ASSERT_TRUE(tw->scenes().LoadNow("menu"));
    EXPECT_FALSE(nav.hasNavMesh());
    EXPECT_FALSE(agent.isOnNavMesh());
    NavMeshHit hit;
    // Queries must find nothing either, at a spot that lies over the floor when the map is loaded.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0.5f, -3}, hit, 1.0f, NavMesh::AllAreas));

    ASSERT_TRUE(tw->scenes().LoadNow("map"));
    // Loading the map again must pick up the same agent a second time, so losing a mesh does not
    // drop it for good.
    EXPECT_TRUE(agent.isOnNavMesh());
}
