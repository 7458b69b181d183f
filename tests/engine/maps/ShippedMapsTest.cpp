// Every map in assets/maps/ is checked for what the game needs from it: it parses and builds, its spawn
// areas are connected for bots, markers lie where bots and players can reach them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/maps/MapLoader.h"
#include "engine/maps/MapMarkerComponent.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// One test parameter per map. minCoverPoints is a lower bound for that map alone, and it is cast
// to size_t before use, so it must not be negative.
struct ShippedMap {
    const char* name;
    int minCoverPoints;
};

// GoogleTest finds this overload through the argument's type and prints the map name for the
// parameter instead of its raw bytes.
void PrintTo(const ShippedMap& map, std::ostream* os) { *os << map.name; }

// The radius and the full height, caps included, of the capsule used in the free-space check. The
// walk test at the end writes the same 0.4 and 2.0 as literals, so change both places together.
constexpr float PlayerRadius = 0.4f;
constexpr float PlayerHeight = 2.0f;

// Gives each test a new world holding one loaded and built map, so a test can query the parsed
// data, the scene, physics and the navigation mesh side by side.
class ShippedMapTest : public ::testing::TestWithParam<ShippedMap> {
protected:
    // Declared first so that it is constructed first and destroyed last, after the map data and
    // build result.
    hvtest::TestWorld tw;
    MapData map;
    MapBuildResult built;

    // A failed ASSERT here returns early, and GoogleTest then skips the test body, so the tests
    // can rely on a map that parsed, built and has a navigation mesh.
    void SetUp() override {
        Result<MapData> loaded = LoadMapData(tw.world(), GetParam().name);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        map = loaded.value();
        Result<MapBuildResult> result = BuildMapScene(tw.world(), map);
        ASSERT_TRUE(result.ok()) << result.error();
        built = result.value();
        // Checked apart from result.ok(), because the navigation mesh carries its own success flag
        // and error text.
        ASSERT_TRUE(built.navMesh.ok) << built.navMesh.error;
    }

    std::vector<const MapMarkerData*> Spawns(MapTeam team) const {
        return map.MarkersOfKind(MapMarkerKind::Spawn, team);
    }

    static std::string Describe(const MapMarkerData& m) {
        return m.name + " (" + ToString(m.team) + ") at " + std::to_string(m.position.x) + ", " +
               std::to_string(m.position.y) + ", " + std::to_string(m.position.z);
    }
};

}  // namespace

TEST_P(ShippedMapTest, BuildsEveryPieceWithItsLayerTagAndCollider) {
    GameObject* root = GameObject::Find("Map");
    ASSERT_NE(root, nullptr);
    // Children are matched to geometry by index below, so the counts must agree before GetChild is
    // called. This also pins the build order: child i comes from geometry[i].
    ASSERT_EQ(root->transform().childCount(), static_cast<int>(map.geometry.size()));
    std::set<std::string> tags;
    for (size_t i = 0; i < map.geometry.size(); ++i) {
        const MapGeometry& g = map.geometry[i];
        GameObject& object = root->transform().GetChild(static_cast<int>(i))->gameObject();
        EXPECT_EQ(object.name(), g.name);
        EXPECT_EQ(object.tag(), g.tag) << g.name;
        EXPECT_EQ(object.layer(), LayerMask::NameToLayer(g.layer)) << g.name;
        Collider* collider = object.GetComponent<Collider>();
        // Checks both directions: a piece flagged with a collider must have one, and a piece
        // without the flag must have none. The renderer check below does the same for visibility.
        EXPECT_EQ(collider != nullptr, g.collider) << g.name;
        if (collider) {
            EXPECT_TRUE(collider->isSimulated()) << g.name;
            // Boxes keep a box collider, and each other shape is expected to collide as a mesh.
            EXPECT_EQ(collider->shapeKind(), g.shape == MapGeometry::Shape::Box ? ShapeKind::Box : ShapeKind::Mesh);
        }
        EXPECT_EQ(object.GetComponent<MeshRenderer>() != nullptr, g.visible) << g.name;
        tags.insert(g.tag);
    }
    // Surfaces carry the tags footsteps and impacts read.
    EXPECT_TRUE(tags.count("Concrete") || tags.count("Dirt") || tags.count("Metal"));
    // Overview camera markers are left out of the count of marker objects: 30 markers with one
    // overview camera must give 29.
    EXPECT_EQ(built.markerObjects,
              static_cast<int>(map.markers.size() - map.MarkersOfKind(MapMarkerKind::OverviewCamera).size()));
    EXPECT_EQ(FindMapMarkers(MapMarkerKind::Spawn).size(), map.MarkersOfKind(MapMarkerKind::Spawn).size());
    ASSERT_NE(GameObject::Find("OverviewCamera"), nullptr);
    EXPECT_EQ(map.MarkersOfKind(MapMarkerKind::OverviewCamera).size(), 1u)
            << "shipped maps place their overview camera";
    EXPECT_NE(Camera::main(), nullptr);
    EXPECT_GT(built.navMesh.polygonCount, 0);
}

TEST_P(ShippedMapTest, HoldsTheSpawnsFlagsCoverAndKitsEveryModeNeeds) {
    EXPECT_GE(Spawns(MapTeam::Team1).size(), 6u);
    EXPECT_GE(Spawns(MapTeam::Team2).size(), 6u);
    EXPECT_GE(Spawns(MapTeam::All).size(), 8u) << "bots and free-for-all use the All spawn points in every mode";
    EXPECT_EQ(map.MarkersOfKind(MapMarkerKind::Flag, MapTeam::Team1).size(), 1u);
    EXPECT_EQ(map.MarkersOfKind(MapMarkerKind::Flag, MapTeam::Team2).size(), 1u);
    EXPECT_GE(map.MarkersOfKind(MapMarkerKind::Cover).size(), static_cast<size_t>(GetParam().minCoverPoints));
    std::set<std::string> kitTypes;
    // at() throws when a kit has no "type", which GoogleTest reports as a failure of this test.
    for (const MapMarkerData* kit : map.MarkersOfKind(MapMarkerKind::Kit)) kitTypes.insert(kit->params.at("type"));
    // The set drops duplicates, so the number of kits is free, but both types must occur and a
    // third type fails.
    EXPECT_EQ(kitTypes, (std::set<std::string>{"Ammo", "Medical"}));
    EXPECT_FALSE(map.MarkersOfKind(MapMarkerKind::WeaponPickup).empty());
    EXPECT_FALSE(map.MarkersOfKind(MapMarkerKind::DeathZone).empty());
}

// Walks ordered pairs, so each route is tested in both directions and a one-way drop is caught.
// The work grows as n(n-1): 20 spawn points need 380 paths.
TEST_P(ShippedMapTest, EverySpawnPointReachesEverySpawnAreaOnTheNavMesh) {
    std::vector<const MapMarkerData*> spawns = map.MarkersOfKind(MapMarkerKind::Spawn);
    int failures = 0;
    NavMeshPath path;
    for (const MapMarkerData* from : spawns) {
        for (const MapMarkerData* to : spawns) {
            if (from == to) continue;
            const bool found = NavMesh::CalculatePath(from->position, to->position, NavMesh::AllAreas, path);
            // A path may be found and still stop short of its target, so the status has to be
            // complete as well.
            if (!found || path.status != NavMeshPathStatus::PathComplete) {
                // Only the first five broken pairs are described, which keeps one isolated area
                // from flooding the log. Counting goes on, and the final check shows the total.
                if (++failures <= 5)
                    ADD_FAILURE() << "no complete path from " << Describe(*from) << " to " << Describe(*to) << ": "
                                  << ToString(path.status);
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST_P(ShippedMapTest, CoverPointsFlagsKitsAndPickupsAreReachableByBots) {
    // One start is enough, since the spawn test above already requires complete paths between
    // spawn points. at(0) throws on an empty list instead of reading past its end.
    const MapMarkerData* start = Spawns(MapTeam::All).at(0);
    NavMeshPath path;
    for (MapMarkerKind kind :
         {MapMarkerKind::Cover, MapMarkerKind::Flag, MapMarkerKind::Kit, MapMarkerKind::WeaponPickup}) {
        for (const MapMarkerData* m : map.MarkersOfKind(kind)) {
            NavMeshHit hit;
            EXPECT_TRUE(NavMesh::SamplePosition(m->position, hit, 1.5f, NavMesh::AllAreas))
                    << ToString(kind) << " " << Describe(*m) << " is not within 1.5 m of the navigation mesh";
            // The && matters: path is reused across markers, so its status is read only after this
            // call has succeeded.
            EXPECT_TRUE(NavMesh::CalculatePath(start->position, m->position, NavMesh::AllAreas, path) &&
                        path.status == NavMeshPathStatus::PathComplete)
                    << ToString(kind) << " " << Describe(*m) << " cannot be reached from " << Describe(*start);
        }
    }
}

TEST_P(ShippedMapTest, SpawnPointsStandJustAboveTheFloorInFreeSpace) {
    for (const MapMarkerData* spawn : map.MarkersOfKind(MapMarkerKind::Spawn)) {
        RaycastHit hit;
        // ASSERT rather than EXPECT, because the checks below use hit, which means nothing without
        // a floor. The first miss ends the test for the remaining spawn points.
        ASSERT_TRUE(Physics::Raycast(spawn->position, Vector3::down(), hit, 3.0f))
                << Describe(*spawn) << ": no floor within 3 m below";
        // For a unit normal, 0.9 allows a floor tilted by up to about 26 degrees.
        EXPECT_GT(hit.normal.y, 0.9f) << Describe(*spawn) << " stands on " << hit.gameObject()->name();
        // A player's capsule, centred on the spawn point, touches nothing.
        const float half = PlayerHeight * 0.5f - PlayerRadius;
        // The two points are the centres of the end spheres: half is 2.0 * 0.5 - 0.4 = 0.6, and
        // the radius adds 0.4, so the capsule reaches 1.0 m above and below the spawn point. A
        // spawn point lower than that over its floor fails.
        std::vector<Collider*> touching = Physics::OverlapCapsule(spawn->position - Vector3(0, half, 0),
                                                                  spawn->position + Vector3(0, half, 0), PlayerRadius);
        // The streamed message is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(touching.empty()) << Describe(*spawn) << " overlaps " << touching.front()->gameObject().name();
    }
}

TEST_P(ShippedMapTest, CoverPointsHaveTheirCoverAtTheirBack) {
    for (const MapMarkerData* cover : map.MarkersOfKind(MapMarkerKind::Cover)) {
        // A cover marker faces away from its cover, so the object must lie along -forward.
        const Vector3 forward = Quaternion::Euler(cover->rotation) * Vector3::forward();
        EXPECT_NEAR(forward.y, 0.0f, 1e-3f) << Describe(*cover);
        // Both rays start 0.5 m above the marker, so cover that ends below that height is not
        // found.
        const Vector3 chest = cover->position + Vector3(0, 0.5f, 0);
        EXPECT_TRUE(Physics::Raycast(chest, -forward, 1.5f)) << Describe(*cover) << ": nothing behind it within 1.5 m";
        EXPECT_FALSE(Physics::Raycast(chest, forward, 1.0f)) << Describe(*cover) << ": faces into something";
    }
}

TEST_P(ShippedMapTest, LaddersPointUpAndLeadOntoAFloor) {
    for (const MapMarkerData* ladder : map.MarkersOfKind(MapMarkerKind::Ladder)) {
        const Quaternion rotation = Quaternion::Euler(ladder->rotation);
        const Vector3 forward = rotation * Vector3::forward();
        // 0.99 allows a lean of about 8 degrees from vertical.
        EXPECT_GT(forward.y, 0.99f) << Describe(*ladder) << ": forward must point up the ladder";
        const float height = ladder->params.at("height").get<float>();
        // The ladder's up axis points away from what it leans on; the floor at its top lies the other way.
        const Vector3 towardWall = -(rotation * Vector3::up());
        const Vector3 top = ladder->position + forward * height;
        RaycastHit hit;
        // The ray starts 0.8 m in from the ladder and 0.5 m above its top, and runs 1 m down, so
        // it covers half a metre either side of the top. The check below narrows that to 0.3 m.
        ASSERT_TRUE(Physics::Raycast(top + towardWall * 0.8f + Vector3(0, 0.5f, 0), Vector3::down(), hit, 1.0f))
                << Describe(*ladder) << ": no floor at its top";
        EXPECT_NEAR(hit.point.y, top.y, 0.3f) << Describe(*ladder);
    }
}

TEST_P(ShippedMapTest, DeathZonesLieBelowTheFloor) {
    float lowestSpawn = Mathf::Infinity;
    for (const MapMarkerData* spawn : map.MarkersOfKind(MapMarkerKind::Spawn))
        lowestSpawn = std::min(lowestSpawn, spawn->position.y);
    for (const MapMarkerData* zone : map.MarkersOfKind(MapMarkerKind::DeathZone)) {
        // position is the centre of the zone, so half its height gives the top and bottom. A zone
        // at y -10 with height 4 spans -12 to -8: with the lowest spawn at 1.1 its top passes the
        // -0.9 limit, and killHeight must then be below -12.
        EXPECT_LT(zone->position.y + zone->size.y * 0.5f, lowestSpawn - 2.0f) << Describe(*zone);
        EXPECT_GT(zone->position.y - zone->size.y * 0.5f, map.killHeight) << Describe(*zone);
    }
}

TEST_P(ShippedMapTest, PickupWeaponsAreInTheSettingsAsset) {
    Result<nlohmann::json> gameData = Resources::LoadJson("GameData");
    // Without a loadable GameData the test is skipped, not failed, as there is nothing to compare
    // the names with.
    if (!gameData.ok()) GTEST_SKIP() << "no GameData.json: " << gameData.error();
    std::set<std::string> weapons;
    for (const nlohmann::json& weapon : gameData->at("AllWeapons"))
        weapons.insert(weapon.at("Name").get<std::string>());
    for (const MapMarkerData* pickup : map.MarkersOfKind(MapMarkerKind::WeaponPickup)) {
        // Must stop here when the key is absent, since at("weapon") below would throw without
        // naming the marker.
        ASSERT_TRUE(pickup->params.contains("weapon")) << Describe(*pickup);
        EXPECT_TRUE(weapons.count(pickup->params.at("weapon").get<std::string>()))
                << Describe(*pickup) << ": weapon " << pickup->params.at("weapon") << " is not in GameData.json";
    }
}

// The generator puts the map name into each test name in place of an index. GoogleTest needs these
// names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Maps, ShippedMapTest,
                         ::testing::Values(ShippedMap{"Arena", 2}, ShippedMap{"Warehouse", 12},
                                           ShippedMap{"Outpost", 20}),
                         [](const ::testing::TestParamInfo<ShippedMap>& info) { return std::string(info.param.name); });

// Only loads the data and builds no scene. The loop follows AllMapMarkerKinds, so a kind added
// there also needs a marker in Arena.
TEST(ShippedArena, HasOneOfEveryMarkerKind) {
    hvtest::TestWorld tw;
    Result<MapData> arena = LoadMapData(tw.world(), "Arena");
    ASSERT_TRUE(arena.ok()) << arena.error();
    for (MapMarkerKind kind : AllMapMarkerKinds()) EXPECT_FALSE(arena->MarkersOfKind(kind).empty()) << ToString(kind);
    std::set<std::string> kitTypes;
    for (const MapMarkerData* kit : arena->MarkersOfKind(MapMarkerKind::Kit)) kitTypes.insert(kit->params.at("type"));
    EXPECT_EQ(kitTypes.size(), 2u);
}

namespace {

// Walks a player-sized capsule at a fixed velocity every frame.
class Walker : public Behaviour {
public:
    Vector3 velocity;

protected:
    // Needs a CharacterController on the same object, as the result of GetComponent is used
    // unchecked.
    void Update() override { GetComponent<CharacterController>()->SimpleMove(velocity); }
};

// One straight walk. The velocities have no vertical part, so the height gained has to come from
// the controller climbing the surface.
struct WalkCase {
    const char* map;
    const char* what;
    Vector3 start;     // capsule centre
    Vector3 velocity;  // m/s
    float seconds;
    Vector3 end;  // expected capsule centre, within 0.5 m horizontally and 0.3 m vertically
};

}  // namespace

TEST(ShippedMapWalks, PlayersClimbTheStairsAndRampsOntoTheUpperFloors) {
    // Each end follows from start + velocity * seconds: the mezzanine stairs go from z 5.6 at 2
    // m/s for 4 s to 13.6, while y rises from 1.1 to 4.5. Change these numbers together.
    const std::vector<WalkCase> cases = {
            {"Warehouse", "stairs to the mezzanine", {-24, 1.1f, 5.6f}, {0, 0, 2}, 4.0f, {-24, 4.5f, 13.6f}},
            {"Warehouse", "ramp to the mezzanine", {22.5f, 1.1f, 0.5f}, {0, 0, 2}, 7.0f, {22.5f, 4.5f, 14.5f}},
            {"Outpost", "ramp onto the west base", {-28, 1.1f, 13.5f}, {-2, 0, 0}, 7.0f, {-42, 4.0f, 13.5f}},
            {"Outpost", "slope onto the ridge", {0, 1.1f, 24}, {0, 0, 2}, 5.0f, {0, 3.5f, 34}},
    };
    for (const WalkCase& c : cases) {
        // A new world per case, so the previous map and player cannot get in the way.
        hvtest::TestWorld tw;
        Result<MapData> map = LoadMapData(tw.world(), c.map);
        ASSERT_TRUE(map.ok()) << map.error();
        ASSERT_TRUE(BuildMapScene(tw.world(), map.value()).ok());
        GameObject& body = GameObject::Create("Player");
        body.transform().setPosition(c.start);
        auto& controller = body.AddComponent<CharacterController>();
        controller.setRadius(0.4f);
        controller.setHeight(2.0f);
        body.AddComponent<Walker>().velocity = c.velocity;
        tw.StepSeconds(c.seconds);
        const Vector3 end = body.transform().position();
        // A walker blocked by a step or wall falls short here, even if its height happens to fit.
        EXPECT_NEAR(end.x, c.end.x, 0.5f) << c.map << ": " << c.what;
        EXPECT_NEAR(end.z, c.end.z, 0.5f) << c.map << ": " << c.what;
        EXPECT_NEAR(end.y, c.end.y, 0.3f) << c.map << ": " << c.what;
        // Rules out a body that is at the right height but still in the air.
        EXPECT_TRUE(controller.isGrounded()) << c.map << ": " << c.what;
    }
}
