/*
 * Checks how the cover registry picks a marker for a position, and how the markers of a map get
 * into it. The first two tests place markers by hand and compare the answer with the pointer kept
 * at the same index; the last two go through real map data after InstallBotScene. Every world is
 * stepped after its objects are built and before the first query.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/maps/MapMarkerComponent.h"
#include "game/bots/AICoverPoint.h"
#include "game/bots/AICovertPointManager.h"
#include "game/bots/BotScene.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::Vector3;

namespace {

// A registry with markers at the given positions, registered in order.
struct Registry {
    // The raw pointers below refer to objects of this world, so they are good only while the
    // Registry lives.
    hvtest::TestWorld tw;
    hv_AICovertPointManager* registry = nullptr;
    std::vector<hv_AICoverPoint*> points;

    explicit Registry(const std::vector<Vector3>& at) {
        tw->BeginConstruction();
        registry = &engine::GameObject::Create("AIManager").AddComponent<hv_AICovertPointManager>();
        for (const Vector3& p : at) {
            engine::GameObject& marker = engine::GameObject::Create("cover");
            marker.transform().setPosition(p);
            // Index i here is the marker at at[i], so a test can name its expected answer by
            // position in the list.
            points.push_back(&marker.AddComponent<hv_AICoverPoint>());
        }
        tw->EndConstruction();
        tw.Step(1);
    }
};

}  // namespace

TEST(CoverPoints, NearestQueriesKeepTheirReachAndOrder) {
    struct Case {
        const char* what;
        std::vector<Vector3> markers;
        int expect;  // index of the answer, -1 for none
    };
    // The first two rows bracket the reach: a marker 50 m away is refused and one at 49.9 m is
    // accepted. In the tie both markers are 10 m from the origin, so a later marker at the same
    // distance must not replace the earlier one.
    const Case cases[] = {
            {"exactly at the reach is out", {{50, 0, 0}}, -1},
            {"just inside the reach", {{49.9f, 0, 0}}, 0},
            {"equal distance: first registered", {{0, 0, 10}, {10, 0, 0}}, 0},
            {"the nearer one", {{20, 0, 0}, {0, 0, 5}}, 1},
            {"empty registry", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r(c.markers);
        hv_AICoverPoint* got = r.registry->GetCloseCover(Vector3::zero());
        // The sign is tested first because -1 cast to size_t would be a huge index.
        EXPECT_EQ(got, c.expect < 0 ? nullptr : r.points[static_cast<size_t>(c.expect)]);
    }
}

TEST(CoverPoints, OtherThanCurrentForcedAndRadiusQueries) {
    // Seen from the origin, the marker at 5 m is in reach and the one at 80 m is not.
    Registry r({{5, 0, 0}, {80, 0, 0}});
    hv_AICovertPointManager& reg = *r.registry;
    // Only the current cover in reach: none; it does not lower the best distance for the others either.
    EXPECT_EQ(reg.GetCloseCover(Vector3::zero(), r.points[0]), nullptr);
    EXPECT_EQ(reg.GetCloseCover(Vector3::zero(), r.points[1]), r.points[0]);
    // From x = 200 the markers are 195 m and 120 m away, both past the normal reach; the forced
    // query still returns the nearer.
    EXPECT_EQ(reg.GetCloseCoverForced(Vector3(200, 0, 0)), r.points[1]);
    // Within 20 m inclusive, else any marker of the map.
    EXPECT_EQ(reg.GetCoverOnRadius(Vector3(25, 0, 0), 20.0f), r.points[0]);
    std::set<hv_AICoverPoint*> anywhere;
    // Both markers are about 302 m from here, so each call falls back to any marker. With an even
    // pick, 40 draws would miss one of the two about once in 2^39 runs.
    for (int i = 0; i < 40; ++i) anywhere.insert(reg.GetCoverOnRadius(Vector3(40, 0, 300), 20.0f));
    EXPECT_EQ(anywhere.size(), 2u);
    Registry empty({});
    EXPECT_EQ(empty.registry->GetCoverOnRadius(Vector3::zero(), 20.0f), nullptr);
    EXPECT_EQ(empty.registry->GetCloseCoverForced(Vector3::zero()), nullptr);
}

TEST(CoverPoints, EveryShippedMapRegistersItsCoverWithCrouchSpots) {
    struct Case {
        const char* map;
        size_t covers;
        size_t crouching;
    };
    for (const Case& c : {Case{"Arena", 10, 8}, Case{"Warehouse", 28, 4}, Case{"Outpost", 32, 16}}) {
        SCOPED_TRACE(c.map);
        hvtest::TestWorld tw;
        InstallBotScene(tw.world());
        auto map = engine::LoadMapData(tw.world(), c.map);
        ASSERT_TRUE(map.ok()) << map.error();
        ASSERT_TRUE(engine::BuildMapScene(tw.world(), map.value()).ok());
        tw.Step(1);
        auto* registry = engine::FindObjectOfType<hv_AICovertPointManager>(true);
        ASSERT_NE(registry, nullptr);
        const std::vector<hv_AICoverPoint*> covers = registry->AllCovers();
        // Comparing with the map data catches markers lost on the way to the registry; the fixed
        // number on the next line catches a change in the map itself.
        EXPECT_EQ(covers.size(), map.value().MarkersOfKind(engine::MapMarkerKind::Cover).size());
        EXPECT_EQ(covers.size(), c.covers);
        size_t crouching = 0;
        for (const hv_AICoverPoint* co : covers) crouching += co->Crouch;
        EXPECT_EQ(crouching, c.crouching);
        // The nearest cover to a marker's own spot is that marker.
        EXPECT_EQ(registry->GetCloseCover(covers.back()->transform().position()), covers.back());
    }
}

TEST(CoverPoints, TheNextMapKeepsNoMarkerOfTheLastOne) {
    hvtest::TestWorld tw;
    engine::RegisterMapScenes(tw.world());
    InstallBotScene(tw.world());
    std::vector<size_t> counts;
    for (const char* map : {"Arena", "Warehouse"}) {
        engine::SceneManager::LoadScene(map);
        tw.Step(2);
        auto* registry = engine::FindObjectOfType<hv_AICovertPointManager>(true);
        ASSERT_NE(registry, nullptr) << map;
        counts.push_back(registry->AllCovers().size());
    }
    // Markers left over from the first map would make the second count 38 instead of 28.
    EXPECT_EQ(counts, (std::vector<size_t>{10, 28}));
}
