/*
 * Follows a map from JSON text to a built scene and checks what the game can see afterwards. The
 * first tests parse one shared document, build it in a fresh world and look at objects, markers,
 * camera, navigation mesh and build hooks. The later ones write map files into a temporary asset
 * folder and go through scene registration, loading and reloading. Failures are checked for two
 * things: the message names the file, and nothing half built stays behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/LogHistory.h"
#include "engine/maps/MapInfo.h"
#include "engine/maps/MapLoader.h"
#include "engine/maps/MapMarkerComponent.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A 20 x 20 m floor (top at 0) with: a 2 m cube obstacle at (-5, 1, 0), a walkable platform (top at 1) at
// (5, 0.5, 5), a decoration without collider across the middle, a wall on the "Water" layer, a mesh ramp
// and a few markers.
const char* TestMap = R"({
    "displayName": "Loader Test",
    "killHeight": -12,
    "geometry": [
        {"name": "Floor", "position": [0, -0.5, 0], "size": [20, 1, 20], "tag": "Concrete", "color": "#808080"},
        {"name": "Obstacle", "position": [-5, 1, 0], "size": [2, 2, 2], "tag": "Wood", "color": "red", "walkable": false},
        {"name": "Platform", "position": [5, 0.5, 5], "size": [4, 1, 4], "rotation": [0, 45, 0]},
        {"name": "Banner", "position": [0, 1, -5], "size": [20, 2, 0.2], "collider": false},
        {"name": "Glass", "position": [0, 1, 9], "size": [4, 2, 0.2], "layer": "Water", "visible": false, "walkable": false},
        {"type": "mesh", "name": "Wedge", "position": [-6, 0, -7],
         "vertices": [[0, 0, 0], [1, 0, 0], [0, 0.5, 1]], "triangles": [0, 2, 1]}
    ],
    "spawnPoints": [
        {"name": "SpawnA", "team": "Team1", "position": [-8, 1.1, -8], "rotation": [0, 90, 0], "radius": 2},
        {"name": "SpawnB", "team": "All", "position": [8, 1.1, -8]}
    ],
    "kits": [{"name": "Medkit", "position": [0, 0, 0], "params": {"type": "Medical", "amount": 25}}]
})";

MapData ParseTestMap(const std::string& text = TestMap) {
    // The name passed here becomes the map's name and the "maps/Test.json" prefix in errors. If
    // parsing fails, the test is marked as failed but goes on with an empty MapData, because this
    // helper returns a value and cannot use ASSERT.
    Result<MapData> parsed = ParseMap(json::parse(text), "Test");
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return parsed.ok() ? parsed.value() : MapData{};
}

class AwakeCounter : public Component {
public:
    // Set by the creator after AddComponent. That is early enough only while the world is
    // constructing and Awake is held back; an Awake that ran at once would find null and count
    // nothing.
    int* awakes = nullptr;

protected:
    void Awake() override {
        if (awakes) ++*awakes;
    }
};

}  // namespace

TEST(MapLoader, BuildsOneObjectPerGeometryPieceWithLayerTagColliderAndRenderer) {
    hvtest::TestWorld tw;
    Result<MapBuildResult> built = BuildMapScene(tw.world(), ParseTestMap());
    ASSERT_TRUE(built.ok()) << built.error();
    // Pieces without a collider (Banner) or without a renderer (Glass) still get an object, so all
    // six entries count.
    EXPECT_EQ(built->geometryObjects, 6);

    GameObject* root = GameObject::Find("Map");
    ASSERT_NE(root, nullptr);
    // Children keep the order of the file, which is why index 0 is the floor and index 5 the
    // wedge.
    ASSERT_EQ(root->transform().childCount(), 6);
    EXPECT_EQ(root->transform().GetChild(0)->gameObject().name(), "Floor");
    EXPECT_EQ(root->transform().GetChild(5)->gameObject().name(), "Wedge");
    ASSERT_NE(root->GetComponent<MapInfo>(), nullptr);
    EXPECT_EQ(root->GetComponent<MapInfo>()->displayName(), "Loader Test");
    EXPECT_FLOAT_EQ(root->GetComponent<MapInfo>()->killHeight(), -12.0f);

    GameObject* obstacle = GameObject::Find("Map/Obstacle");
    ASSERT_NE(obstacle, nullptr);
    EXPECT_EQ(obstacle->tag(), "Wood");
    EXPECT_EQ(obstacle->layer(), Layers::Default);
    EXPECT_EQ(obstacle->transform().position(), Vector3(-5, 1, 0));
    ASSERT_NE(obstacle->GetComponent<BoxCollider>(), nullptr);
    // The size sits in the collider and, further down, in the mesh's local bounds. If the
    // transform were scaled by it as well, the box would be 4 m wide and the raycast at the end
    // would not meet its top at 2 m.
    EXPECT_EQ(obstacle->GetComponent<BoxCollider>()->size(), Vector3(2, 2, 2));
    auto* renderer = obstacle->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->sharedMaterial(), nullptr);
    EXPECT_EQ(renderer->sharedMaterial()->color(), Color::red());
    EXPECT_EQ(renderer->localBounds().size(), Vector3(2, 2, 2));

    GameObject* platform = GameObject::Find("Map/Platform");
    ASSERT_NE(platform, nullptr);
    // Compared as an angle with a small tolerance, since a rotation built from Euler angles need
    // not match bit for bit.
    EXPECT_LT(Quaternion::Angle(platform->transform().rotation(), Quaternion::Euler(0, 45, 0)), 0.01f);

    // "collider": false removes only the collider; the piece is still drawn.
    GameObject* banner = GameObject::Find("Map/Banner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetComponent<Collider>(), nullptr);
    EXPECT_NE(banner->GetComponent<MeshRenderer>(), nullptr);

    // The opposite case to the banner: "visible": false drops the renderer, while the collider
    // stays and the piece still blocks.
    GameObject* glass = GameObject::Find("Map/Glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->layer(), Layers::Water);
    EXPECT_NE(glass->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(glass->GetComponent<MeshRenderer>(), nullptr);

    GameObject* wedge = GameObject::Find("Map/Wedge");
    ASSERT_NE(wedge, nullptr);
    ASSERT_NE(wedge->GetComponent<MeshCollider>(), nullptr);
    // The one triangle in the file must reach both the physics mesh and the drawn mesh.
    EXPECT_EQ(wedge->GetComponent<MeshCollider>()->triangleCount(), 1);
    ASSERT_NE(wedge->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(wedge->GetComponent<MeshRenderer>()->sharedMesh()->triangleCount(), 1);

    // The colliders take part in queries once the build is over.
    RaycastHit hit;
    // Straight down from y = 5 onto the obstacle: its centre is at 1 and half its height is 1, so
    // the ray meets the top at 2.
    ASSERT_TRUE(Physics::Raycast(Vector3(-5, 5, 0), Vector3::down(), hit, 10.0f));
    EXPECT_EQ(hit.gameObject(), obstacle);
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
}

TEST(MapLoader, BuildsPosedMarkerObjectsThatTheGameFindsByKind) {
    hvtest::TestWorld tw;
    ASSERT_TRUE(BuildMapScene(tw.world(), ParseTestMap()).ok());
    GameObject* markers = GameObject::Find("Markers");
    ASSERT_NE(markers, nullptr);
    // Two spawn points and one kit. The generated overview camera is not placed under this root.
    EXPECT_EQ(markers->transform().childCount(), 3);

    std::vector<MapMarker*> spawns = FindMapMarkers(MapMarkerKind::Spawn);
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0]->gameObject().name(), "SpawnA");
    EXPECT_EQ(spawns[0]->team(), MapTeam::Team1);
    EXPECT_FLOAT_EQ(spawns[0]->radius(), 2.0f);
    EXPECT_EQ(spawns[0]->transform().position(), Vector3(-8, 1.1f, -8));
    // A yaw of 90 degrees turns the forward axis from +Z to +X, which is Vector3::right().
    EXPECT_EQ(spawns[0]->transform().forward(), Vector3::right());
    // Asking for MapTeam::All is not a wildcard: it returns the markers whose own team is All, so
    // SpawnA of Team1 is left out.
    ASSERT_EQ(FindMapMarkers(MapMarkerKind::Spawn, MapTeam::All).size(), 1u);
    EXPECT_EQ(FindMapMarkers(MapMarkerKind::Spawn, MapTeam::All)[0]->gameObject().name(), "SpawnB");

    std::vector<MapMarker*> kits = FindMapMarkers(MapMarkerKind::Kit);
    ASSERT_EQ(kits.size(), 1u);
    EXPECT_EQ(kits[0]->ParamText("type"), "Medical");
    // The file holds the integer 25, which can be read both as a float and as an int.
    EXPECT_FLOAT_EQ(kits[0]->ParamFloat("amount"), 25.0f);
    EXPECT_EQ(kits[0]->ParamInt("amount"), 25);
    // The kit has no "respawnTime", so the caller's default comes back.
    EXPECT_EQ(kits[0]->ParamInt("respawnTime", 15), 15);
    // A number is not turned into text: asking for the wrong kind of value gives the default, just
    // like a missing key.
    EXPECT_EQ(kits[0]->ParamText("amount", "none"), "none");
    // Markers are plain data: no collider, the game adds its own triggers.
    EXPECT_EQ(kits[0]->GetComponent<Collider>(), nullptr);
}

TEST(MapLoader, OverviewCameraSitsAtItsMarkerAndIsTheMainCamera) {
    hvtest::TestWorld tw;
    json document = json::parse(TestMap);
    // Added to the parsed document and dumped to text again, so the extra marker passes through
    // the same parser as the rest.
    document["overviewCamera"] = {{"position", {0, 15, -20}}, {"rotation", {40, 0, 0}}};
    ASSERT_TRUE(BuildMapScene(tw.world(), ParseTestMap(document.dump())).ok());
    GameObject* object = GameObject::Find("OverviewCamera");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->tag(), "MainCamera");
    ASSERT_NE(object->GetComponent<Camera>(), nullptr);
    // Camera::main() has to return this camera, and the tag checked above is what makes it the
    // main one; the next test changes the tag and gets null.
    EXPECT_EQ(Camera::main(), object->GetComponent<Camera>());
    EXPECT_EQ(object->transform().position(), Vector3(0, 15, -20));
    EXPECT_EQ(object->transform().forward(), Quaternion::Euler(40, 0, 0) * Vector3::forward());
    ASSERT_NE(object->GetComponent<MapMarker>(), nullptr);
    // The camera object carries the marker itself, so code that searches by marker kind finds the
    // camera too.
    EXPECT_EQ(object->GetComponent<MapMarker>()->kind(), MapMarkerKind::OverviewCamera);

    // The document asks for no light; the build adds a directional one that points downwards.
    GameObject* sun = GameObject::Find("Sun");
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(sun->GetComponent<Light>(), nullptr);
    EXPECT_EQ(sun->GetComponent<Light>()->type(), LightType::Directional);
    EXPECT_LT(sun->transform().forward().y, 0.0f);
}

TEST(MapLoader, WithoutAMarkerTheOverviewCameraLooksDownOnTheMap) {
    hvtest::TestWorld tw;
    // The hooks belong to the world and are read during the build, so the tag must be changed
    // before BuildMapScene runs.
    tw->Static<MapSceneHooks>().overviewCameraTag = "Overview";
    ASSERT_TRUE(BuildMapScene(tw.world(), ParseTestMap()).ok());
    GameObject* object = GameObject::Find("OverviewCamera");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->tag(), "Overview");
    // No object has the main camera tag now, so the overview camera must not be picked up as a
    // fallback.
    EXPECT_EQ(Camera::main(), nullptr);
    // The tallest pieces end at y = 2, so the camera must stand above all of them.
    EXPECT_GT(object->transform().position().y, 2.0f);
    // Looking down and roughly at the middle of the map.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(object->transform().position(), object->transform().forward(), hit, 200.0f));
    // The floor is 20 m wide and centred on the origin, so a hit within 10 m on both axes lies
    // over the map.
    EXPECT_LT(std::abs(hit.point.x), 10.0f);
    EXPECT_LT(std::abs(hit.point.z), 10.0f);
}

TEST(MapLoader, BuildsTheNavigationMeshFromCollidableGeometry) {
    hvtest::TestWorld tw;
    Result<MapBuildResult> built = BuildMapScene(tw.world(), ParseTestMap());
    ASSERT_TRUE(built.ok());
    // Building the scene and building the navigation mesh report separately: built can be ok while
    // navMesh carries its own error.
    ASSERT_TRUE(built->navMesh.ok) << built->navMesh.error;
    NavigationSystem& navigation = tw->System<NavigationSystem>();
    ASSERT_TRUE(navigation.hasNavMesh());
    EXPECT_FLOAT_EQ(navigation.buildSettings().agentRadius, 0.4f);
    EXPECT_FLOAT_EQ(navigation.buildSettings().agentMaxClimb, 0.4f);

    NavMeshHit hit;
    // Walkable platform top is on the mesh; the non-walkable obstacle's top is not.
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(5, 1, 5), hit, 0.3f, NavMesh::AllAreas));
    // The search range of 0.5 m cannot reach the floor 2 m below, so a hit here could only come
    // from the obstacle's own top.
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(-5, 2, 0), hit, 0.5f, NavMesh::AllAreas));
    // The floor under the obstacle is blocked: a path past it goes round.
    NavMeshPath path;
    // The straight line from x = -8 to x = -2 crosses the obstacle, which fills x -6 to -4 and z
    // -1 to 1. More than two corners means the path bends around it.
    ASSERT_TRUE(NavMesh::CalculatePath(Vector3(-8, 0, 0), Vector3(-2, 0, 0), NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_GT(path.corners.size(), 2u);
    // The decoration without a collider blocks nothing: the path through it is straight.
    ASSERT_TRUE(NavMesh::CalculatePath(Vector3(0, 0, -8), Vector3(0, 0, -2), NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // Start and end are the only corners, although the line crosses the banner at z = -5.
    EXPECT_EQ(path.corners.size(), 2u);
}

TEST(MapLoader, NavigationSourcesSplitWalkableFromObstacles) {
    std::vector<NavMeshBuildSource> sources = MapNavMeshSources(ParseTestMap());
    // Pieces are merged into one source per area, so five collidable pieces give two sources. The
    // glass counts although it is invisible, because the collider decides and not the renderer.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].area, NavMeshAreas::Walkable);
    EXPECT_EQ(sources[0].triangleCount(), 12u + 12u + 1u);  // floor, platform, wedge
    EXPECT_EQ(sources[1].area, NavMeshAreas::NotWalkable);
    EXPECT_EQ(sources[1].triangleCount(), 12u + 12u);  // obstacle, glass; the banner has no collider
}

TEST(MapLoader, UnknownLayerIsRefusedBeforeAnythingIsBuilt) {
    hvtest::TestWorld tw;
    json document = json::parse(TestMap);
    // Index 3 is the banner. The parser accepts any layer name here, since ParseTestMap expects
    // success; the name is resolved against the world's layers only when the scene is built.
    document["geometry"][3]["layer"] = "Nope";
    // Compared with the count after the failed build, so that a piece created before the bad layer
    // was noticed would show up.
    const size_t objectsBefore = tw->objectCount();
    Result<MapBuildResult> built = BuildMapScene(tw.world(), ParseTestMap(document.dump()));
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.error().message.find("maps/Test.json: geometry[3].layer: \"Nope\" is not a named physics layer"),
              std::string::npos)
            << built.error();
    EXPECT_EQ(tw->objectCount(), objectsBefore);
    EXPECT_EQ(GameObject::Find("Map"), nullptr);
    EXPECT_FALSE(tw->System<NavigationSystem>().hasNavMesh());
}

TEST(MapLoader, LayersNamedByTheGameResolve) {
    hvtest::TestWorld tw;
    // The name has to be known before the build, which looks layers up by name and stores the
    // number.
    Layers::SetName(9, "Ground");
    json document = json::parse(TestMap);
    document["geometry"][0]["layer"] = "Ground";
    ASSERT_TRUE(BuildMapScene(tw.world(), ParseTestMap(document.dump())).ok());
    EXPECT_EQ(GameObject::Find("Map/Floor")->layer(), 9);
}

TEST(MapLoader, BuiltHooksRunInsideTheConstructionScopeAfterTheObjectsExist) {
    // Both variables are declared before the world because the hooks and the component refer to
    // them; they are then destroyed after it.
    int awakes = 0;
    std::vector<std::string> calls;
    hvtest::TestWorld tw;
    MapSceneHooks& hooks = tw->Static<MapSceneHooks>();
    hooks.AddOnBuilt([&](World& world, const MapData& map) {
        calls.push_back("first " + map.name);
        // Hooks run while the world is still constructing, when map objects, camera and navigation
        // mesh can already be found.
        EXPECT_TRUE(world.isConstructing());
        EXPECT_NE(GameObject::Find("Map/Floor"), nullptr);
        EXPECT_NE(GameObject::Find("OverviewCamera"), nullptr);
        EXPECT_TRUE(world.System<NavigationSystem>().hasNavMesh());
        GameObject& manager = world.CreateGameObject("GameManager");
        manager.AddComponent<AwakeCounter>().awakes = &awakes;
        EXPECT_EQ(awakes, 0);  // creation hooks wait for the end of the build
    });
    // AddOnBuilt returns a handle, and RemoveOnBuilt answers whether it still named a hook: true
    // the first time, false the second.
    const int removed = hooks.AddOnBuilt([&](World&, const MapData&) { calls.push_back("removed"); });
    hooks.AddOnBuilt([&](World&, const MapData&) { calls.push_back("second"); });
    EXPECT_TRUE(hooks.RemoveOnBuilt(removed));
    EXPECT_FALSE(hooks.RemoveOnBuilt(removed));
    EXPECT_EQ(hooks.onBuiltCount(), 2);

    ASSERT_TRUE(BuildMapScene(tw.world(), ParseTestMap()).ok());
    // Hooks run in the order they were added, and the removed one leaves no trace between its
    // neighbours.
    EXPECT_EQ(calls, (std::vector<std::string>{"first Test", "second"}));
    // The count was still 0 inside the hook and is 1 now: ending the construction scope ran Awake
    // exactly once.
    EXPECT_EQ(awakes, 1);
    EXPECT_NE(GameObject::Find("GameManager"), nullptr);
}

TEST(MapLoader, RegistersEveryShippedMapAsAScene) {
    hvtest::TestWorld tw;
    std::vector<std::string> names = RegisterMapScenes(tw.world());
    for (const char* name : {"Arena", "Warehouse", "Outpost"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_TRUE(tw->scenes().Has(name)) << name;
    }
    // Sorted names keep the result independent of the order in which a folder happens to be
    // listed.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

namespace {

// A world whose asset folder is a fresh temporary directory.
class MapAssetsTest : public ::testing::Test {
protected:
    fs::path root;
    // Held by pointer because the world can be made only after SetUp has created the folder and
    // put its path into the config.
    std::unique_ptr<hvtest::TestWorld> tw;

    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer;
        // afterwards pattern holds the real path.
        std::string pattern = (fs::temp_directory_path() / "hv-maps-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "maps");
        WorldConfig config = hvtest::TestWorldConfig("maps");
        config.assetsDir = root.string();
        tw = std::make_unique<hvtest::TestWorld>(config);
    }
    void TearDown() override {
        // The world goes first, so nothing in it can still be using the folder when it is deleted.
        // The error_code overload reports a failed delete without throwing out of TearDown.
        tw.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be loaded on the next line. The folder must already exist.
    void Write(const std::string& relative, const std::string& text) { std::ofstream(root / relative) << text; }
};

}  // namespace

TEST_F(MapAssetsTest, RegistersOnlyJsonFilesWithValidNames) {
    Write("maps/Good.json", TestMap);
    // Its position has two numbers instead of three, yet the map is still registered: registration
    // looks at names, and the content is read when the scene loads.
    Write("maps/Broken.json", R"({"geometry": [{"position": [0, 0]}]})");
    Write("maps/bad name.json", TestMap);
    Write("maps/notes.txt", "not a map");
    // A folder whose name ends in .json must not be mistaken for a map file.
    fs::create_directories(root / "maps" / "Folder.json");
    std::vector<std::string> names = RegisterMapScenes(tw->world());
    EXPECT_EQ(names, (std::vector<std::string>{"Broken", "Good"}));
    EXPECT_TRUE(tw->world().logHistory().Contains("bad name.json", LogLevel::Warning));
    EXPECT_FALSE(tw->world().scenes().Has("bad name"));
}

TEST_F(MapAssetsTest, LoadingARegisteredMapSceneBuildsItAndReloadReplacesIt) {
    Write("maps/Good.json", TestMap);
    ASSERT_TRUE(RegisterMapScene(tw->world(), "Good"));
    ASSERT_TRUE(tw->world().scenes().LoadNow("Good"));
    EXPECT_EQ(SceneManager::activeSceneName(), "Good");
    ASSERT_NE(GameObject::Find("Map/Floor"), nullptr);
    EXPECT_EQ(GameObject::Find("Map")->GetComponent<MapInfo>()->mapName(), "Good");
    EXPECT_TRUE(tw->world().System<NavigationSystem>().hasNavMesh());
    tw->Step();
    // Counted after one step, as is the second count below, so both are taken at the same point
    // after a load.
    const size_t objects = tw->world().objectCount();

    ASSERT_TRUE(tw->world().scenes().LoadNow("Good"));
    tw->Step();
    EXPECT_EQ(tw->world().objectCount(), objects);
    // Two again and not four: the markers of the first load are gone.
    EXPECT_EQ(FindMapMarkers(MapMarkerKind::Spawn).size(), 2u);
    EXPECT_TRUE(tw->world().System<NavigationSystem>().hasNavMesh());
}

TEST_F(MapAssetsTest, BrokenMapFileLeavesTheSceneEmptyAndSaysWhy) {
    Write("maps/Broken.json", R"({"geometry": [{"position": [0, 0]}]})");
    ASSERT_TRUE(RegisterMapScene(tw->world(), "Broken"));
    // Loading still succeeds when the map cannot be built. The failure shows in the empty scene
    // and in the logged error.
    ASSERT_TRUE(tw->world().scenes().LoadNow("Broken"));
    EXPECT_EQ(tw->world().scenes().activeScene().rootCount(), 0);
    EXPECT_TRUE(tw->world().logHistory().Contains(
            "maps/Broken.json: geometry[0].position: expected an array of 3 numbers", LogLevel::Error));
}

TEST_F(MapAssetsTest, RefusesNamesOutsideTheMapFolderAndMissingFiles) {
    // A valid map placed exactly where "../GameData" would lead from the maps folder, so the
    // refusal must come from the name and not from a missing file.
    Write("GameData.json", TestMap);
    EXPECT_FALSE(RegisterMapScene(tw->world(), "../GameData"));
    EXPECT_FALSE(tw->world().scenes().Has("../GameData"));
    EXPECT_FALSE(RegisterMapScene(tw->world(), "Missing"));
    EXPECT_TRUE(tw->world().logHistory().Contains("maps/Missing.json does not exist", LogLevel::Error));

    // Loading the data directly checks the name too and does not rely on registration having done
    // so.
    Result<MapData> outside = LoadMapData(tw->world(), "../GameData");
    ASSERT_FALSE(outside.ok());
    EXPECT_NE(outside.error().message.find("not valid"), std::string::npos) << outside.error();
    Result<MapData> missing = LoadMapData(tw->world(), "Missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("maps/Missing.json"), std::string::npos) << missing.error();
}

TEST_F(MapAssetsTest, MalformedJsonErrorNamesTheFile) {
    // The text breaks off inside the array. The JSON error has to come back as a failed Result,
    // not as an exception.
    Write("maps/Torn.json", R"({"geometry": [)");
    Result<MapData> torn = LoadMapData(tw->world(), "Torn");
    ASSERT_FALSE(torn.ok());
    EXPECT_NE(torn.error().message.find("maps/Torn.json"), std::string::npos) << torn.error();
}
