/*
 * Tests point sampling, path finding and raycasts on small built meshes. Most tests use a fixture
 * that builds the shared floor, wall, ramp and boxes into a fresh world; the area tests build
 * their own floor with Jump or non-walkable boxes on it. Queries go through static NavMesh
 * functions, which work on the mesh built beforehand and fill a NavMeshHit or NavMeshPath. Return
 * values differ in meaning: SamplePosition and CalculatePath return true when they found
 * something, while Raycast returns true when it was blocked.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/navigation/Navigation.h"
#include "tests/engine/navigation/NavFixture.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

class NavMeshQuery : public ::testing::Test {
protected:
    void SetUp() override {
        // The build has to succeed before a query makes sense; the ASSERT in SetUp keeps the test
        // body from running after a failed one.
        const NavMeshBuildResult result = tw->System<NavigationSystem>().Build(navtest::FixtureSources());
        ASSERT_TRUE(result.ok) << result.error;
    }
    // Declared below SetUp but constructed before it runs, since members are built with the
    // fixture object.
    hvtest::TestWorld tw;
};

}  // namespace

TEST_F(NavMeshQuery, SamplePositionSnapsAPointAboveTheFloor) {
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({-8.0f, 0.7f, -2.0f}, hit, 1.0f, NavMesh::AllAreas));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.x, -8.0f, 0.05f);
    EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
    EXPECT_NEAR(hit.position.z, -2.0f, 0.05f);
    // The distance is measured from the query point to the snapped point, so here it is about the
    // 0.7 m of height.
    EXPECT_NEAR(hit.distance, Vector3::Distance({-8.0f, 0.7f, -2.0f}, hit.position), 1e-4f);
    EXPECT_GT(hit.normal.y, 0.99f);
    // The mask is a bit and not an area index: Walkable has index 0, so the expected value is 1.
    EXPECT_EQ(hit.mask, 1 << NavMeshAreas::Walkable);
}

TEST_F(NavMeshQuery, SamplePositionFailsBeyondTheDistance) {
    NavMeshHit hit;
    // 0.7 m above the floor, but only 0.5 m allowed.
    EXPECT_FALSE(NavMesh::SamplePosition({-8.0f, 0.7f, -2.0f}, hit, 0.5f, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
    // After a miss the position is not finite, so callers must look at the result before using it.
    EXPECT_FALSE(hit.position.isFinite());
    // Far outside the map, and with a zero or non-finite radius.
    EXPECT_FALSE(NavMesh::SamplePosition({0.0f, 0.0f, 40.0f}, hit, 20.0f, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::SamplePosition({-8.0f, 0.2f, -2.0f}, hit, 0.0f, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::SamplePosition({NAN, 0.0f, 0.0f}, hit, 5.0f, NavMesh::AllAreas));
    // Walkable ground exists, but not in the areas asked for.
    EXPECT_FALSE(NavMesh::SamplePosition({-8.0f, 0.2f, -2.0f}, hit, 1.0f, 1 << NavMeshAreas::Jump));
}

TEST_F(NavMeshQuery, SamplePositionFindsTheNearestEdgeFromBesideTheMap) {
    NavMeshHit hit;
    // The nearest mesh point is about 2.4 m away (from -12 to -9.6), inside the 3 m limit. The
    // mask 1 is the Walkable bit.
    ASSERT_TRUE(NavMesh::SamplePosition({-12.0f, 0.0f, -2.0f}, hit, 3.0f, 1));
    EXPECT_NEAR(hit.position.x, -9.6f, 0.25f);  // the floor edge minus the agent radius
}

TEST_F(NavMeshQuery, PathAroundTheWallGoesThroughTheGap) {
    const Vector3 from{2.0f, 0.0f, -5.0f}, to{4.0f, 0.0f, 5.0f};
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_LT(Vector3::Distance(path.corners.front(), from), 0.2f);
    EXPECT_LT(Vector3::Distance(path.corners.back(), to), 0.2f);
    // The straight line is about 10.2 m long, so the path must exceed 11.2 m, which rules out a
    // route straight through the wall.
    EXPECT_GT(path.length(), Vector3::Distance(from, to) + 1.0f);
    // Every crossing of the wall line lies in the gap.
    int crossings = 0;
    for (size_t i = 1; i < path.corners.size(); ++i) {
        const Vector3 a = path.corners[i - 1], b = path.corners[i];
        // Segments that stay on one side are skipped. A corner exactly on z = 0 counts as the
        // positive side, so a path through it is still counted once. The differing signs also keep
        // b.z - a.z from being zero below.
        if ((a.z < 0.0f) == (b.z < 0.0f)) continue;
        // Interpolates x at z = 0. The direct line from (2, -5) to (4, 5) would give 2 + 2 * 5 /
        // 10 = 3.
        const float x = a.x + (b.x - a.x) * (0.0f - a.z) / (b.z - a.z);
        EXPECT_GT(x, navtest::GapMinX);
        EXPECT_LT(x, navtest::GapMaxX);
        ++crossings;
    }
    EXPECT_EQ(crossings, 1);
}

TEST_F(NavMeshQuery, PathUpTheRampReachesThePlatform) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({8.0f, 0.0f, 8.0f}, navtest::PlatformTop, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.corners.back().y, navtest::PlatformTop.y, 0.2f);
}

TEST_F(NavMeshQuery, PathToTheTopOfATallBoxIsPartial) {
    NavMeshPath path;
    const bool found = NavMesh::CalculatePath({5.0f, 0.0f, -5.0f}, navtest::TallBoxTop, NavMesh::AllAreas, path);
    // Both outcomes are accepted: a partial path to the foot of the box, or no path at all. What
    // must not happen is a complete path.
    if (found) {
        EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
        ASSERT_FALSE(path.corners.empty());
        const Vector3 end = path.corners.back();
        EXPECT_LT(end.y, 1.0f);  // ends on the floor next to the box (its sides are 2 m from the centre)
        // Measured flat, ignoring height. A box corner is 2.83 m from the centre, so the limit
        // leaves room for the agent radius even there.
        EXPECT_LT(std::hypot(end.x - navtest::TallBoxTop.x, end.z - navtest::TallBoxTop.z), 3.6f);
    } else {
        EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    }
}

TEST_F(NavMeshQuery, PathToNowhereIsInvalid) {
    NavMeshPath path;
    // A stale corner is put in first to prove that a failed call clears the old path.
    path.corners.push_back({1, 2, 3});
    EXPECT_FALSE(NavMesh::CalculatePath({5.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 40.0f}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());
    // The same must hold when the start, not the end, is off the mesh.
    EXPECT_FALSE(NavMesh::CalculatePath({0.0f, 0.0f, 40.0f}, {5.0f, 0.0f, -5.0f}, NavMesh::AllAreas, path));
}

TEST_F(NavMeshQuery, RaycastIsBlockedByTheWall) {
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::Raycast({2.0f, 0.0f, -3.0f}, {2.0f, 0.0f, 3.0f}, hit, NavMesh::AllAreas));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.z, -0.6f, 0.25f);  // wall face at -0.2, minus the agent radius
    EXPECT_NEAR(hit.position.x, 2.0f, 0.05f);
    // The normal points back towards the start of the ray, away from the wall.
    EXPECT_NEAR(hit.normal.z, -1.0f, 0.05f);
    EXPECT_NEAR(hit.distance, Vector3::Distance({2.0f, 0.0f, -3.0f}, hit.position), 0.2f);
}

TEST_F(NavMeshQuery, RaycastOverOpenFloorIsClear) {
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::Raycast({-8.0f, 0.0f, -2.0f}, {4.0f, 0.0f, -2.0f}, hit, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
    // With nothing in the way, the hit still reports the end point of the ray, although hit.hit is
    // false.
    EXPECT_NEAR(hit.position.x, 4.0f, 0.01f);
    EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
    // Through the gap it is clear too.
    EXPECT_FALSE(NavMesh::Raycast({7.25f, 0.0f, -3.0f}, {7.25f, 0.0f, 3.0f}, hit, NavMesh::AllAreas));
}

TEST(NavMeshAreas, NamesMapToTheirIndices) {
    struct Case {
        const char* name;
        int area;
    };
    // Names match exactly and by case, so "walkable" is unknown; unknown and empty names give -1.
    const Case cases[] = {{"Walkable", 0}, {"Not Walkable", 1}, {"Jump", 2}, {"walkable", -1}, {"", -1}, {"Water", -1}};
    for (const Case& c : cases) EXPECT_EQ(NavMesh::GetAreaFromName(c.name), c.area) << c.name;
}

TEST(NavMeshAreas, AreasAndMasksFilterQueries) {
    hvtest::TestWorld tw;
    std::vector<NavMeshBuildSource> sources;
    // The arguments are centre and full size, so this floor has its top at y = 0 and spans -5 to 5
    // in x and z. The strip below covers z from 1 to 3 over the whole width, leaving no way round
    // it.
    sources.push_back(NavMeshBuildSource::Box({0, -0.25f, 0}, {10, 0.5f, 10}));
    // A low strip across the floor in the Jump area and a low pad that is not walkable.
    sources.push_back(
            NavMeshBuildSource::Box({0, 0.025f, 2}, {10, 0.05f, 2}, Quaternion::identity(), NavMeshAreas::Jump));
    sources.push_back(NavMeshBuildSource::Box({0, 0.05f, -2.5f}, {2, 0.1f, 2}, Quaternion::identity(),
                                              NavMeshAreas::NotWalkable));
    const NavMeshBuildResult result = tw->System<NavigationSystem>().Build(sources);
    ASSERT_TRUE(result.ok) << result.error;

    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0.2f, 2}, hit, 0.5f, 1 << NavMeshAreas::Jump));
    EXPECT_EQ(hit.mask, 1 << NavMeshAreas::Jump);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0.2f, 2}, hit, 0.5f, 1 << NavMeshAreas::Walkable));
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0.2f, 2}, hit, 0.5f, NavMesh::AllAreas));
    EXPECT_EQ(hit.mask, 1 << NavMeshAreas::Jump);
    // The not-walkable pad is a hole in the mesh.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0.2f, -2.5f}, hit, 0.8f, NavMesh::AllAreas));

    // Walking only the walkable area, the strip cuts the map in two.
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, 0}, {0, 0, 4}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // The call returns true even though the goal is not reached, so callers must read the status
    // to tell a partial path from a complete one.
    EXPECT_TRUE(NavMesh::CalculatePath({0, 0, 0}, {0, 0, 4}, 1 << NavMeshAreas::Walkable, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
}

TEST(NavMeshAreas, CostsSteerPathsAroundExpensiveAreas) {
    hvtest::TestWorld tw;
    std::vector<NavMeshBuildSource> sources;
    sources.push_back(NavMeshBuildSource::Box({0, -0.25f, 0}, {10, 0.5f, 10}));
    // A Jump patch in the middle of a straight route, with room to pass either side.
    sources.push_back(
            NavMeshBuildSource::Box({0, 0.025f, 0}, {2, 0.05f, 2}, Quaternion::identity(), NavMeshAreas::Jump));
    ASSERT_TRUE(tw->System<NavigationSystem>().Build(sources).ok);
    EXPECT_FLOAT_EQ(NavMesh::GetAreaCost(NavMeshAreas::Jump), 2.0f);

    // Tests 21 points on each segment against the patch. The limit of 0.9 lies just inside its
    // half width of 1, so a path that grazes the edge does not count. On a straight 8 m segment
    // the points are 0.4 m apart, too close to step over a patch 2 m wide.
    auto passesPatch = [](const NavMeshPath& p) {
        for (size_t i = 1; i < p.corners.size(); ++i)
            for (int k = 0; k <= 20; ++k) {
                const Vector3 c = Vector3::Lerp(p.corners[i - 1], p.corners[i], static_cast<float>(k) / 20.0f);
                if (std::fabs(c.x) < 0.9f && std::fabs(c.z) < 0.9f) return true;
            }
        return false;
    };
    NavMesh::SetAreaCost(NavMeshAreas::Jump, 1.0f);
    NavMeshPath cheap;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, NavMesh::AllAreas, cheap));
    EXPECT_TRUE(passesPatch(cheap));
    // No rebuild follows the change, so the new cost has to take effect at query time on the same
    // mesh.
    NavMesh::SetAreaCost(NavMeshAreas::Jump, 50.0f);
    NavMeshPath dear;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, NavMesh::AllAreas, dear));
    EXPECT_FALSE(passesPatch(dear));
    EXPECT_GT(dear.length(), cheap.length());
}

TEST(NavMeshQueries, FailWithoutAMesh) {
    // No mesh is built in this world; the queries must report failure and reset their outputs.
    hvtest::TestWorld tw;
    NavMeshHit hit;
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 5.0f, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_FALSE(NavMesh::Raycast({0, 0, 0}, {1, 0, 1}, hit, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
}
