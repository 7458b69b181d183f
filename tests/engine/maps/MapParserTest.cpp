/*
 * Checks the map parser on its own, without building a scene. Most tests start from one valid
 * document, change a single thing and compare the outcome. The refusals are tables of an edit or a
 * text together with a part of the message that must appear, including the file name and the path
 * of the field. Later tests write hostile files and load them through LoadMapData, which covers
 * the JSON reader as well as the field checks. Valid documents are used to check defaults,
 * generated names and the exact limits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/maps/MapData.h"
#include "engine/resources/AssetParser.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A valid document: a floor, a mesh ramp and one marker of a few kinds.
json ValidDocument() {
    // Parsed anew on each call, so a caller can damage its copy without affecting the next case.
    // The tables rely on the order here: geometry[0] is the box, geometry[1] the mesh, and each
    // marker list has one entry.
    return json::parse(R"({
        "displayName": "Test Map",
        "geometry": [
            {"name": "Floor", "position": [0, -0.5, 0], "size": [10, 1, 10], "tag": "Concrete"},
            {"type": "mesh", "name": "Ramp", "position": [0, 0, 0],
             "vertices": [[0, 0, 0], [0, 1, 2], [1, 0, 0]], "triangles": [0, 1, 2]}
        ],
        "spawnPoints": [{"position": [0, 1.1, 0]}],
        "flags": [{"team": "Team1", "position": [1, 0, 1]}],
        "kits": [{"position": [2, 0, 2], "params": {"type": "Ammo"}}],
        "weaponPickups": [{"name": "Gun", "position": [3, 0, 3], "params": {"weapon": "Pistol", "bullets": 12}}],
        "ladders": [{"position": [4, 0, 4], "params": {"height": 3}}]
    })");
}

// One way to spoil the valid document: edit makes the change in place, and what labels the case
// when a check fails.
struct MalformedCase {
    const char* what;
    std::function<void(json&)> edit;
    const char* error;  // expected inside the message
};

}  // namespace

TEST(MapParser, RefusesMalformedDocumentsNamingFileAndField) {
    // Each case breaks one rule only, so the expected message cannot come from some other fault in
    // the document. The paths in the messages use the file's own keys and zero-based indices.
    const std::vector<MalformedCase> cases = {
            {"document not an object", [](json& d) { d = json::array(); },
             "maps/Test.json: (document): expected an object"},
            {"unknown top-level field", [](json& d) { d["spawnpoints"] = json::array(); },
             "Test.json: spawnpoints: unknown field"},
            {"missing geometry", [](json& d) { d.erase("geometry"); }, "Test.json: geometry: missing"},
            {"empty geometry", [](json& d) { d["geometry"] = json::array(); },
             "geometry: expected an array with at least one"},
            {"geometry not an object", [](json& d) { d["geometry"][0] = 5; },
             "geometry[0]: expected an object, got number"},
            {"missing position", [](json& d) { d["geometry"][0].erase("position"); }, "geometry[0].position: missing"},
            {"position wrong type", [](json& d) { d["geometry"][0]["position"] = "here"; },
             "geometry[0].position: expected an array of 3 numbers"},
            {"position too short",
             [](json& d) {
                 // Plain values in braces become a JSON array, here [1, 2]. A wrong length is
                 // reported for the whole position, whereas a wrong element, as in the next case,
                 // is reported with its own index.
                 d["geometry"][0]["position"] = {1, 2};
             },
             "geometry[0].position: expected an array of 3 numbers"},
            {"position element wrong type",
             [](json& d) {
                 d["geometry"][0]["position"] = {1, "a", 2};
             },
             "geometry[0].position[1]: expected a number, got string"},
            {"number beyond float range", [](json& d) { d["geometry"][0]["position"][0] = 1e39; },
             "geometry[0].position[0]: expected a finite number"},
            {"box size zero",
             [](json& d) {
                 // A single flat side is enough for refusal, even when the other two are valid.
                 d["geometry"][0]["size"] = {10, 0, 10};
             },
             "geometry[0].size: every side must be above 0"},
            {"bad geometry type", [](json& d) { d["geometry"][0]["type"] = "sphere"; },
             "geometry[0].type: \"sphere\" is not a geometry type"},
            {"bad colour", [](json& d) { d["geometry"][0]["color"] = "#GG0000"; },
             "geometry[0].color: \"#GG0000\" is not a colour"},
            {"colour wrong type", [](json& d) { d["geometry"][0]["color"] = 5; },
             "geometry[0].color: expected a text, got number"},
            {"bool wrong type", [](json& d) { d["geometry"][0]["walkable"] = "yes"; },
             "geometry[0].walkable: expected true or false, got string"},
            {"empty tag", [](json& d) { d["geometry"][0]["tag"] = ""; }, "geometry[0].tag: must not be empty"},
            {"unknown geometry field", [](json& d) { d["geometry"][0]["colour"] = "red"; },
             "geometry[0].colour: unknown field"},
            {"box with vertices", [](json& d) { d["geometry"][0]["vertices"] = json::array(); },
             "geometry[0].vertices: only meshes have vertices"},
            {"mesh with size",
             [](json& d) {
                 // The value would be fine for a box; it is refused because the piece is a mesh,
                 // so the field would have no effect.
                 d["geometry"][1]["size"] = {1, 1, 1};
             },
             "geometry[1].size: only boxes have a size"},
            {"mesh without vertices", [](json& d) { d["geometry"][1].erase("vertices"); },
             "geometry[1].vertices: a mesh needs an array of at least 3"},
            {"mesh vertex wrong type",
             [](json& d) {
                 d["geometry"][1]["vertices"][2] = {1, 0};
             },
             "geometry[1].vertices[2]: expected an array of 3 numbers"},
            {"triangle index out of range",
             [](json& d) {
                 // With three vertices the valid indices are 0 to 2, so 3 is the first one out of
                 // range and catches a check that is off by one.
                 d["geometry"][1]["triangles"] = {0, 1, 3};
             },
             "geometry[1].triangles[2]: index 3 is outside the 3 vertices"},
            {"negative triangle index",
             [](json& d) {
                 // Must be reported as -1, which shows that the index is checked while still
                 // signed and has not wrapped to a huge positive number.
                 d["geometry"][1]["triangles"] = {0, -1, 2};
             },
             "geometry[1].triangles[1]: index -1 is outside the 3 vertices"},
            {"fractional triangle index",
             [](json& d) {
                 // Refused outright: cutting 1.5 down to 1 would give a valid index and hide the
                 // mistake.
                 d["geometry"][1]["triangles"] = {0, 1.5, 2};
             },
             "geometry[1].triangles[1]: expected an integer index, got number"},
            {"triangles not in threes",
             [](json& d) {
                 // Both indices are valid by themselves, but two cannot form a triangle.
                 d["geometry"][1]["triangles"] = {0, 1};
             },
             "geometry[1].triangles: a mesh needs an array of indices, three per triangle"},
            {"marker list not an array", [](json& d) { d["spawnPoints"] = json::object(); },
             "spawnPoints: expected an array, got object"},
            {"marker not an object", [](json& d) { d["spawnPoints"][0] = "x"; },
             "spawnPoints[0]: expected an object, got string"},
            {"marker missing position", [](json& d) { d["spawnPoints"][0].erase("position"); },
             "spawnPoints[0].position: missing"},
            {"unknown marker field",
             [](json& d) {
                 // The correct "position" is still present, so the marker would be usable. The
                 // misspelt extra field is refused all the same, and a typing error cannot pass
                 // unnoticed.
                 d["spawnPoints"][0]["postion"] = {0, 0, 0};
             },
             "spawnPoints[0].postion: unknown field"},
            {"bad team", [](json& d) { d["spawnPoints"][0]["team"] = "Team3"; },
             "spawnPoints[0].team: \"Team3\" is not a side"},
            {"team wrong type", [](json& d) { d["spawnPoints"][0]["team"] = 1; },
             "spawnPoints[0].team: expected a text, got number"},
            {"negative radius", [](json& d) { d["spawnPoints"][0]["radius"] = -1; },
             "spawnPoints[0].radius: must not be negative"},
            {"marker size not positive",
             [](json& d) {
                 d["spawnPoints"][0]["size"] = {1, -1, 1};
             },
             "spawnPoints[0].size: every side must be above 0"},
            {"params not an object", [](json& d) { d["spawnPoints"][0]["params"] = json::array(); },
             "spawnPoints[0].params: expected an object, got array"},
            {"flag of no team", [](json& d) { d["flags"][0]["team"] = "All"; },
             "flags[0].team: a flag belongs to Team1 or Team2"},
            {"kit without type", [](json& d) { d["kits"][0]["params"] = json::object(); },
             "kits[0].params.type: missing"},
            {"bad kit type", [](json& d) { d["kits"][0]["params"]["type"] = "Armor"; },
             "kits[0].params.type: \"Armor\" is not a kit type"},
            {"kit amount wrong type", [](json& d) { d["kits"][0]["params"]["amount"] = "lots"; },
             "kits[0].params.amount: expected a number, got string"},
            {"ladder without height", [](json& d) { d["ladders"][0]["params"] = json::object(); },
             "ladders[0].params.height: missing"},
            {"ladder height zero", [](json& d) { d["ladders"][0]["params"]["height"] = 0; },
             "ladders[0].params.height: must be above 0"},
            {"pick-up bullets negative", [](json& d) { d["weaponPickups"][0]["params"]["bullets"] = -3; },
             "weaponPickups[0].params.bullets: expected a whole number"},
            {"pick-up weapon empty", [](json& d) { d["weaponPickups"][0]["params"]["weapon"] = ""; },
             "weaponPickups[0].params.weapon: must not be empty"},
            {"pick-up name taken", [](json& d) { d["weaponPickups"][0]["name"] = "Floor"; },
             "weaponPickups[0].name: \"Floor\" is used by another object"},
            {"kill height wrong type", [](json& d) { d["killHeight"] = "low"; },
             "Test.json: killHeight: expected a number, got string"},
            {"bad ambient colour", [](json& d) { d["ambient"] = "dusk"; },
             "Test.json: ambient: \"dusk\" is not a colour"},
            {"overview camera as a list", [](json& d) { d["overviewCamera"] = json::array(); },
             "overviewCamera: expected an object, got array"},
    };
    for (const MalformedCase& c : cases) {
        // A fresh document for every case keeps the edits from piling up.
        json document = ValidDocument();
        c.edit(document);
        Result<MapData> parsed = ParseMap(document, "Test");
        // ASSERT ends the test here because a successful result has no error for the next lines to
        // read.
        ASSERT_FALSE(parsed.ok()) << c.what;
        EXPECT_NE(parsed.error().message.find(c.error), std::string::npos)
                << c.what << "\n  expected: " << c.error << "\n  got:      " << parsed.error();
        // rfind with position 0 can match only at the very start, so this tests that the message
        // begins with the file name.
        EXPECT_EQ(parsed.error().message.rfind("maps/Test.json: ", 0), 0u) << c.what << ": " << parsed.error();
    }
}

TEST(MapParser, ValidDocumentKeepsValuesAndFillsDefaults) {
    Result<MapData> parsed = ParseMap(ValidDocument(), "Test");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const MapData& map = parsed.value();
    EXPECT_EQ(map.name, "Test");
    EXPECT_EQ(map.displayName, "Test Map");
    // The document sets no "killHeight", so this is the default.
    EXPECT_FLOAT_EQ(map.killHeight, -50.0f);
    ASSERT_EQ(map.geometry.size(), 2u);
    const MapGeometry& floor = map.geometry[0];
    EXPECT_EQ(floor.shape, MapGeometry::Shape::Box);
    EXPECT_EQ(floor.tag, "Concrete");
    EXPECT_EQ(floor.layer, "Default");
    EXPECT_EQ(floor.size, Vector3(10, 1, 10));
    // None of the three flags is in the document; all of them default to true.
    EXPECT_TRUE(floor.walkable && floor.collider && floor.visible);
    const MapGeometry& ramp = map.geometry[1];
    EXPECT_EQ(ramp.shape, MapGeometry::Shape::Mesh);
    EXPECT_EQ(ramp.vertices.size(), 3u);
    EXPECT_EQ(ramp.triangles, (std::vector<int>{0, 1, 2}));

    // One marker from each of the five lists, gathered in a single vector.
    ASSERT_EQ(map.markers.size(), 5u);
    // MarkersOfKind returns a temporary list of pointers. The reference goes to the marker behind
    // the pointer, not into the list, so it stays usable after this statement. at(0) throws on an
    // empty list instead of reading past its end.
    const MapMarkerData& spawn = *map.MarkersOfKind(MapMarkerKind::Spawn).at(0);
    EXPECT_EQ(spawn.team, MapTeam::All);
    // An unnamed marker is named after its kind and its index in the list.
    EXPECT_EQ(spawn.name, "spawn0");
    EXPECT_FLOAT_EQ(spawn.radius, 1.0f);
    EXPECT_EQ(map.MarkersOfKind(MapMarkerKind::Flag, MapTeam::Team1).size(), 1u);
    EXPECT_TRUE(map.MarkersOfKind(MapMarkerKind::Flag, MapTeam::Team2).empty());
    const MapMarkerData& pickup = *map.MarkersOfKind(MapMarkerKind::WeaponPickup).at(0);
    EXPECT_EQ(pickup.name, "Gun");
    // Parameters stay JSON values: the text remains a text and the 12 a number.
    EXPECT_EQ(pickup.params.at("weapon"), "Pistol");
    EXPECT_EQ(pickup.params.at("bullets"), 12);
}

TEST(MapParser, UnnamedGeometryAndMarkersGetDistinctNames) {
    json document = ValidDocument();
    // Only a position is given, so size, type and name all have to come from defaults.
    document["geometry"].push_back({{"position", {5, 0, 5}}});
    document["spawnPoints"].push_back({{"position", {1, 1, 1}}});
    // A single object and not a list, since a map has at most one overview camera.
    document["overviewCamera"] = {{"position", {0, 10, -10}}, {"rotation", {30, 0, 0}}};
    Result<MapData> parsed = ParseMap(document, "Test");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // The number is the index in the list, not a count of unnamed pieces: the two before it have
    // names, yet this one is Geometry2.
    EXPECT_EQ(parsed->geometry[2].name, "Geometry2");
    auto spawns = parsed->MarkersOfKind(MapMarkerKind::Spawn);
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[1]->name, "spawn1");
    auto cameras = parsed->MarkersOfKind(MapMarkerKind::OverviewCamera);
    ASSERT_EQ(cameras.size(), 1u);
    // Being the only one of its kind, it gets a fixed name without a number.
    EXPECT_EQ(cameras[0]->name, "OverviewCamera");
    // Spawn points without a team default to All, but the camera belongs to no side.
    EXPECT_EQ(cameras[0]->team, MapTeam::None);
    EXPECT_EQ(cameras[0]->rotation, Vector3(30, 0, 0));
}

TEST(MapParser, MarkerKindsHaveNamesAndFileKeys) {
    // Adding a marker kind changes this count, a reminder to give the new kind its name and file
    // key too.
    EXPECT_EQ(AllMapMarkerKinds().size(), 11u);
    EXPECT_STREQ(ToString(MapMarkerKind::WeaponPickup), "weaponPickup");
    EXPECT_STREQ(MapFileKey(MapMarkerKind::WeaponPickup), "weaponPickups");
    // The lists use a plural key, while the single camera keeps the singular.
    EXPECT_STREQ(MapFileKey(MapMarkerKind::OverviewCamera), "overviewCamera");
    EXPECT_STREQ(ToString(MapTeam::Team2), "Team2");
}

TEST(MapParser, MapNamesStayInsideTheMapFolder) {
    EXPECT_TRUE(IsValidMapName("Outpost"));
    EXPECT_TRUE(IsValidMapName("test_map-2"));
    // Separators, dots, spaces and the empty name are all refused. A dot is rejected even in the
    // harmless "a.b", so ".." needs no case of its own.
    for (const char* bad : {"", "../GameData", "maps/Arena", "a.b", "with space", "/etc/passwd", "..\\x"})
        EXPECT_FALSE(IsValidMapName(bad)) << bad;
}

namespace {

// `depth` arrays around `inner`: "[[[1]]]".
std::string Nested(size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// A map around one hostile piece: "@" in `shape` is replaced by `piece`.
std::string HostileMap(const std::string& shape, const std::string& piece) {
    // Replaces the first "@" only. A shape without one makes find return npos, and replace then
    // throws, so every template needs its placeholder.
    std::string text = shape;
    text.replace(text.find('@'), 1, piece);
    return text;
}

const char* FloorWith = R"({"geometry": [{"position": @, "size": [10, 1, 10]}]})";
// The piece is pasted in as raw text, so it may also close the value and add further fields, as
// the "scale far out" case does.
const char* FloorSized = R"({"geometry": [{"position": [0, 0, 0], "size": @}]})";
// The size of 100,000 passes by itself. Only together with a scale of 2 does the box become too
// large, so the error names the scale.
const char* FloorScaled = R"({"geometry": [{"position": [0, 0, 0], "size": [100000, 1, 1], "scale": @}]})";
const char* MeshWith = R"({"geometry": [{"type": "mesh", "position": [0, 0, 0], "vertices": [[0, 0, 0], [1, 0, 0], @],
                                          "triangles": [0, 1, 2]}]})";
// The placeholder stands for whole fields after the position, which lets one template serve
// params, size and radius.
const char* SpawnWith = R"({"geometry": [{"position": [0, 0, 0]}], "spawnPoints": [{"position": [0, 1, 0], @}]})";
const char* TopLevel = R"({"geometry": [{"position": [0, 0, 0]}], @})";

}  // namespace

// Files a user or a mod hands the game: every one is refused with an error naming the file (and the field where
// there is one), never with an exception, an abort or a stack overflow.
TEST(MapParser, RefusesHostileFilesWithAClearError) {
    struct Case {
        const char* what;
        // Owned as a string because the texts are put together at run time.
        std::string text;
        const char* error;  // expected inside the message
    };
    // Two layers do the refusing. 1e400 is beyond what a double can hold, so the JSON reader stops
    // before any field is known. 1e300 fits a double but not a float, so the field check catches
    // it and can name the path. Deep nesting and far-out coordinates follow the same split between
    // the text as a whole and single fields.
    const std::vector<Case> cases = {
            {"number too large for a double", HostileMap(FloorWith, "[1e400, 0, 0]"),
             "number overflow parsing '1e400'"},
            {"negative number too large", HostileMap(TopLevel, R"("killHeight": -1e400)"), "number overflow"},
            {"too large inside free params", HostileMap(SpawnWith, R"("params": {"x": [1, {"y": 1e400}]})"),
             "number overflow"},
            {"NaN as a text", HostileMap(FloorWith, R"(["NaN", 0, 0])"),
             "geometry[0].position[0]: expected a number, got string"},
            {"NaN literal", HostileMap(FloorWith, "[NaN, 0, 0]"), "malformed JSON"},
            {"infinity as a text", HostileMap(TopLevel, R"("killHeight": "Infinity")"),
             "killHeight: expected a number"},
            {"params 10,000 deep", HostileMap(SpawnWith, R"("params": {"x": )" + Nested(10000) + "}"),
             "nested deeper than 64"},
            {"params 100,000 deep", HostileMap(SpawnWith, R"("params": {"x": )" + Nested(100000) + "}"),
             "nested deeper than 64"},
            {"objects 100,000 deep",
             HostileMap(
                     SpawnWith, R"("params": )" +
                                        [] {
                                            std::string text;
                                            // One opening brace and key per level, closed by the
                                            // same number of braces below. The text is built in a
                                            // loop, so making it needs no deep recursion here.
                                            for (int i = 0; i < 100000; ++i) text += R"({"a":)";
                                            return text + "1" + std::string(100000, '}');
                                        }()),
             "nested deeper than 64"},
            {"position wrongly typed 100,000 deep", HostileMap(FloorWith, Nested(100000)), "nested deeper than 64"},
            {"position far out", HostileMap(FloorWith, "[1e6, 0, 0]"), "geometry[0].position: outside the world"},
            {"position finite but past float", HostileMap(FloorWith, "[0, 1e300, 0]"),
             "geometry[0].position[1]: expected a finite number"},
            {"box size far out", HostileMap(FloorSized, "[300000, 1, 1]"), "geometry[0].size: outside the world"},
            {"scale far out", HostileMap(FloorSized, "[1, 1, 1], \"scale\": [1e7, 1, 1]"),
             "geometry[0].scale: outside the world"},
            {"scaled box past the world", HostileMap(FloorScaled, "[2, 1, 1]"), "geometry[0].scale: the piece reaches"},
            {"box near the edge reaching past it",
             HostileMap(R"({"geometry": [{"position": [99999, 0, 0], "size": @}]})", "[10, 1, 1]"),
             "geometry[0].position: the piece reaches"},
            {"mesh vertex far out", HostileMap(MeshWith, "[0, 0, 2e5]"), "geometry[0].vertices[2]: outside the world"},
            {"marker far out", HostileMap(SpawnWith, R"("size": [1, 1e9, 1])"),
             "spawnPoints[0].size: outside the world"},
            {"marker radius far out", HostileMap(SpawnWith, R"("radius": 1e7)"),
             "spawnPoints[0].radius: outside the world"},
            {"kill height far out", HostileMap(TopLevel, R"("killHeight": -1e6)"), "killHeight: outside the world"},
    };
    const fs::path folder = fs::temp_directory_path() /
                            ("hv-hostile-maps-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(folder / "maps");
    engine::WorldConfig config = hvtest::TestWorldConfig();
    // Must be set before the world is created from this config, since LoadMapData finds the maps
    // folder through the world.
    config.assetsDir = folder.string();
    World world(config);
    for (const Case& c : cases) {
        // Every case reuses one file name. trunc discards the previous text, and the temporary
        // stream closes the file before it is loaded.
        std::ofstream(folder / "maps" / "Hostile.json", std::ios::binary | std::ios::trunc) << c.text;
        Result<MapData> parsed = LoadMapData(world, "Hostile");
        ASSERT_FALSE(parsed.ok()) << c.what;
        EXPECT_NE(parsed.error().message.find(c.error), std::string::npos)
                << c.what << "\n  expected: " << c.error << "\n  got:      " << parsed.error();
        // Holds for errors from the JSON reader too, which knows nothing of file names itself.
        EXPECT_EQ(parsed.error().message.rfind("maps/Hostile.json: ", 0), 0u) << c.what << ": " << parsed.error();
    }
    // A map reaching close to the edge is sound; the limits themselves are inclusive.
    std::ofstream(folder / "maps" / "Hostile.json", std::ios::binary | std::ios::trunc) << HostileMap(
            R"({"geometry": [{"position": [99980, 0, 0], "size": @}], "killHeight": -100000})", "[20, 0.001, 0.001]");
    // The box is centred at 99,980 and is 20 wide, so it ends at 99,990, while the refused one
    // above is centred at 99,999 and reaches 100,004. The kill height of -100,000 lies exactly on
    // the limit and is accepted.
    Result<MapData> edge = LoadMapData(world, "Hostile");
    EXPECT_TRUE(edge.ok()) << edge.error();
    fs::remove_all(folder);
}

// A document handed over already parsed is checked for depth before anything copies it.
TEST(MapParser, RefusesDeeplyNestedDocumentsBeforeCopyingThem) {
    // The smallest depth is the interesting one: the nest alone just equals the limit, but it sits
    // inside other containers and so goes past it.
    for (size_t depth : {size_t(MaxJsonDepth), size_t(10000), size_t(100000)}) {
        json document = ValidDocument();
        // Assigning the temporary moves it into place, so the test does not copy the deep value
        // itself. A copy of a JSON value recurses once per level and could exhaust the stack at
        // 100,000.
        document["spawnPoints"][0]["params"] = json::parse(R"({"deep": )" + Nested(depth) + "}");
        Result<MapData> parsed = ParseMap(document, "Test");
        ASSERT_FALSE(parsed.ok()) << depth;
        // The path leads to the field that holds the nest and does not list its levels.
        EXPECT_NE(parsed.error().message.find("maps/Test.json: spawnPoints[0].params.deep"), std::string::npos)
                << parsed.error();
        EXPECT_NE(parsed.error().message.find("nested deeper than 64"), std::string::npos) << parsed.error();
    }
    json document = ValidDocument();
    // Counting the document as level 1, four containers surround "deep": the document, the list,
    // the marker and params. With 64 - 5 = 59 arrays inside them, that makes 63, and the innermost
    // number sits at level 64, which is still allowed.
    document["spawnPoints"][0]["params"] = json::parse(R"({"deep": )" + Nested(MaxJsonDepth - 5) + "}");
    EXPECT_TRUE(ParseMap(document, "Test").ok());
}
