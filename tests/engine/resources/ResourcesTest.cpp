/*
 * Checks loading of JSON, text and typed assets by name from a temporary folder, both directly and
 * through requests that finish on a later frame. Files are written by the fixture, read through
 * the static Resources calls, and compared by content, error message or object identity. Typed
 * assets go through a parser specialised here for a small settings type, and then sit in a cache
 * that is keyed by type as well as name. The fixture's world must exist before those calls,
 * because it carries the asset folder setting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/LogHistory.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

// A small settings asset: a name and a list of speeds.
struct SpeedTable {
    // Required in the file, unlike an empty speed list, which is accepted.
    std::string name;
    std::vector<float> speeds;
};

}  // namespace

// Tells Resources::Load how to turn JSON into a SpeedTable. The specialisation has to be declared
// before the first use of Load with this type, so it stands ahead of the tests, outside the
// unnamed namespace.
template <>
struct engine::AssetParser<SpeedTable> {
    // Bad input is reported in two ways: a returned Failure for a wrong top level or a missing
    // list, and an exception from the JSON library for a bad name or speed. The tests cover both.
    static engine::Result<SpeedTable> Parse(const nlohmann::json& json) {
        if (!json.is_object()) return engine::Failure("the top level is not an object");
        auto speeds = json.find("speeds");
        if (speeds == json.end() || !speeds->is_array()) return engine::Failure("field \"speeds\" is missing");
        SpeedTable table;
        table.name = json.at("name").get<std::string>();  // throws when absent: the loader reports it
        // A speed that is not a number, such as "fast", makes get throw, and the half-filled table
        // is dropped.
        for (const auto& speed : *speeds) table.speeds.push_back(speed.get<float>());
        return table;
    }
};

using namespace engine;

namespace {

// Gives each test its own temporary folder and a world that reads assets from it.
class ResourcesTest : public ::testing::Test {
protected:
    fs::path root;  // holds the asset folder and files beside it
    fs::path assets;
    // Held by pointer because it can be built only after the folder exists, and has to be released
    // before the folder is deleted.
    std::unique_ptr<hvtest::TestWorld> tw;

    void SetUp() override {
        // mkdtemp replaces the X characters in this buffer with the name it created, so the string
        // must be writable and holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "hv-assets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        assets = root / "assets";
        fs::create_directories(assets);
        WorldConfig config = hvtest::TestWorldConfig("resources");
        // The folder goes into the configuration before the world is built from it.
        config.assetsDir = assets.string();
        tw = std::make_unique<hvtest::TestWorld>(config);
    }
    void TearDown() override {
        tw.reset();
        // With an error code, remove_all reports a failure through `ec` instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Creates missing parent folders and replaces a file that already exists, which the cache
    // tests use to change an asset behind the cache's back.
    void Write(const std::string& relative, const std::string& text) {
        const fs::path path = assets / relative;
        fs::create_directories(path.parent_path());
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the next load. Binary mode keeps line endings as written.
        std::ofstream(path, std::ios::binary) << text;
    }
};

}  // namespace

TEST_F(ResourcesTest, LoadsJsonAndTextByNameWithoutExtension) {
    Write("GameData.json", R"({"Version": 3})");
    Write("maps/arena.json", R"({"spawns": [1, 2]})");
    Write("texts/credits.txt", "made by us\n");
    Write("texts/table.csv", "a,b\n");

    Result<nlohmann::json> data = Resources::LoadJson("GameData");
    ASSERT_TRUE(data.ok()) << data.error();
    EXPECT_EQ((*data)["Version"], 3);
    Result<nlohmann::json> map = Resources::LoadJson("maps/arena");
    ASSERT_TRUE(map.ok()) << map.error();
    EXPECT_EQ((*map)["spawns"].size(), 2u);
    // No extension is given: the text lookup finds .txt, .csv and, further down, .json files, the
    // last as raw text.
    EXPECT_EQ(Resources::LoadText("texts/credits").valueOr(""), "made by us\n");
    EXPECT_EQ(Resources::LoadText("texts/table").valueOr(""), "a,b\n");
    EXPECT_EQ(Resources::LoadText("GameData").valueOr(""), R"({"Version": 3})");
    EXPECT_TRUE(Resources::Exists("maps/arena"));
    EXPECT_TRUE(Resources::Exists("texts/credits"));
    EXPECT_FALSE(Resources::Exists("maps/missing"));
    EXPECT_FALSE(Resources::Exists("maps"));  // a folder is not an asset
}

TEST_F(ResourcesTest, MissingFileErrorNamesTheFile) {
    Result<nlohmann::json> json = Resources::LoadJson("maps/nowhere");
    ASSERT_FALSE(json.ok());
    EXPECT_NE(json.error().message.find("maps/nowhere.json"), std::string::npos) << json.error();
    Result<std::string> text = Resources::LoadText("notes");
    ASSERT_FALSE(text.ok());
    // When nothing matches, the text error names the .txt form, while the JSON error above names
    // .json.
    EXPECT_NE(text.error().message.find("notes.txt"), std::string::npos) << text.error();
    // A failed load is also logged as a warning, so it can be noticed even if the caller drops the
    // result.
    EXPECT_TRUE(tw->world().logHistory().Contains("maps/nowhere.json", LogLevel::Warning));
}

TEST_F(ResourcesTest, MalformedJsonErrorGivesLineAndColumn) {
    struct Case {
        const char* text;
        const char* position;
    };
    // Positions count from 1. In the second text the brace after the trailing comma is character
    // 9; in the last, five characters are read and the end is met at column 6.
    const Case cases[] = {
            {"{\n  \"a\": 1,\n  \"b\": tru\n}", "line 3, column"},
            {"{\"a\": 1,}", "line 1, column 9"},
            {"", "line 1, column 1"},
            {"[1, 2", "line 1, column 6"},
    };
    for (const Case& c : cases) {
        // Each round overwrites the same file, so a result kept from an earlier round would show
        // the wrong position.
        Write("Broken.json", c.text);
        Result<nlohmann::json> json = Resources::LoadJson("Broken");
        ASSERT_FALSE(json.ok()) << c.text;
        const std::string expected = "Broken.json: malformed JSON at " + std::string(c.position);
        EXPECT_NE(json.error().message.find(expected), std::string::npos) << json.error();
    }
}

TEST_F(ResourcesTest, NamesThatLeaveTheAssetFolderAreRefused) {
    // This file really exists beside the asset folder, so a name that escaped would load it and
    // the test would fail.
    std::ofstream(root / "secret.json") << R"({"password": "x"})";
    // Covers climbing out directly and through a subfolder, an absolute path, a backslash, an
    // empty name, and "maps/..", which leads back to the asset folder itself.
    const char* names[] = {"../secret", "maps/../../secret", "..", "/etc/passwd", "..\\secret", "", "maps/.."};
    for (const char* name : names) {
        Result<nlohmann::json> json = Resources::LoadJson(name);
        EXPECT_FALSE(json.ok()) << name;
        // The refusal must come from checking the name, so the message may not read like a failed
        // file lookup.
        EXPECT_EQ(json.error().message.find("no such"), std::string::npos) << name << ": " << json.error();
        EXPECT_FALSE(Resources::LoadText(name).ok()) << name;
        EXPECT_FALSE(Resources::Exists(name)) << name;
        EXPECT_FALSE(Resources::Load<nlohmann::json>(name).ok()) << name;
    }
    // Dots inside a name are fine.
    Write("maps/a..b.json", "{}");
    EXPECT_TRUE(Resources::LoadJson("maps/a..b").ok());
    // A leading "./" stays inside the folder and is accepted.
    EXPECT_TRUE(Resources::LoadJson("./maps/a..b").ok());
}

TEST_F(ResourcesTest, TypedAssetsAreParsedOnceAndSharedUntilUnloaded) {
    Write("Speeds.json", R"({"name": "first", "speeds": [1, 2.5]})");
    auto first = Resources::Load<SpeedTable>("Speeds");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ((*first)->speeds, (std::vector<float>{1.0f, 2.5f}));

    // The file changes while the first version is still cached, so the next load tells a cache hit
    // from a fresh read.
    Write("Speeds.json", R"({"name": "second", "speeds": []})");
    auto again = Resources::Load<SpeedTable>("Speeds");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->get(), first->get());  // the cached object, not a re-read
    EXPECT_TRUE(Resources::IsCached<SpeedTable>("Speeds"));
    EXPECT_FALSE(Resources::IsCached<nlohmann::json>("Speeds"));  // the cache is per type

    // Returns how many cached entries were dropped, here the single SpeedTable.
    EXPECT_EQ(Resources::Unload("Speeds"), 1u);
    EXPECT_EQ((*first)->name, "first");  // holders keep their object
    auto reloaded = Resources::Load<SpeedTable>("Speeds");
    ASSERT_TRUE(reloaded.ok());
    EXPECT_EQ((*reloaded)->name, "second");
}

TEST_F(ResourcesTest, UnloadUnusedAssetsKeepsWhatIsStillHeld) {
    Write("A.json", R"({"name": "a", "speeds": []})");
    Write("B.json", R"({"name": "b", "speeds": []})");
    auto held = Resources::Load<SpeedTable>("A");
    ASSERT_TRUE(held.ok());
    // The result for B is a temporary that ends with this statement, so the cache alone holds that
    // object, while `held` keeps A in use.
    ASSERT_TRUE(Resources::Load<SpeedTable>("B").ok());
    EXPECT_EQ(Resources::system().cachedCount(), 2u);
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 1u);
    EXPECT_TRUE(Resources::IsCached<SpeedTable>("A"));
    EXPECT_FALSE(Resources::IsCached<SpeedTable>("B"));
}

TEST_F(ResourcesTest, ParserErrorsNameTheFileAndTheField) {
    Write("NoSpeeds.json", R"({"name": "x"})");
    Write("NoName.json", R"({"speeds": []})");
    Write("BadSpeed.json", R"({"name": "x", "speeds": ["fast"]})");
    auto noSpeeds = Resources::Load<SpeedTable>("NoSpeeds");
    ASSERT_FALSE(noSpeeds.ok());
    // The loader puts the file name in front of the parser's own message.
    EXPECT_EQ(noSpeeds.error().message, "NoSpeeds.json: field \"speeds\" is missing");
    auto noName = Resources::Load<SpeedTable>("NoName");  // the parser threw
    ASSERT_FALSE(noName.ok());
    // An exception from the parser becomes an ordinary error result with the same file name
    // prefix, so callers need no try block.
    EXPECT_NE(noName.error().message.find("NoName.json: "), std::string::npos);
    EXPECT_NE(noName.error().message.find("name"), std::string::npos) << noName.error();
    EXPECT_FALSE(Resources::Load<SpeedTable>("BadSpeed").ok());
    EXPECT_FALSE(Resources::IsCached<SpeedTable>("NoSpeeds"));  // failures are not cached
    EXPECT_EQ(Resources::system().cachedCount(), 0u);
}

namespace {

// Asks for an asset in its first Update and notes what the request shows in each later hook.
class AsyncLoader : public Behaviour {
public:
    // Null until the first Update. Note dereferences it, so it has to be set before any entry is
    // written.
    std::shared_ptr<ResourceRequest> request;
    std::vector<std::string> journal;

protected:
    void Update() override {
        if (!request) {
            // Asked for from inside a frame, so the journal shows that the result does not arrive
            // later in that same frame.
            request = Resources::LoadAsync<SpeedTable>("Big");
            Note("requested");
            return;
        }
        Note("update");
    }
    // Runs after Update in the same frame, so the request already exists here.
    void LateUpdate() override { Note("late"); }

private:
    // Writes the hook, the state, the progress with six decimals and, once the asset is there, its
    // number of speeds, as in "update done 1.000000 5000".
    void Note(const std::string& hook) {
        auto table = request->asset<SpeedTable>();
        std::string line = hook + (request->isDone() ? " done " : " loading ") + std::to_string(request->progress());
        // The asset is null while loading, so the early entries end after the progress.
        if (table) line += " " + std::to_string(table->speeds.size());
        journal.push_back(line);
    }
};

}  // namespace

TEST_F(ResourcesTest, AsyncRequestCompletesAtTheNextFrameWithTheWholeAsset) {
    std::string big = R"({"name": "big", "speeds": [)";
    // The comma goes before every number but the first, which keeps the list valid JSON.
    for (int i = 0; i < 5000; ++i) big += (i ? "," : "") + std::to_string(i);
    Write("Big.json", big + "]}");
    auto& loader = GameObject::Create("loader").AddComponent<AsyncLoader>();
    tw->Step(3);
    // Three frames with two hooks each give six entries. State changes between frames, never
    // between Update and LateUpdate of one frame.
    const std::vector<std::string> expected = {
            "requested loading 0.000000", "late loading 0.000000",    // frame 1
            "update done 1.000000 5000",  "late done 1.000000 5000",  // frame 2
            "update done 1.000000 5000",  "late done 1.000000 5000",  // frame 3
    };
    EXPECT_EQ(loader.journal, expected);
    EXPECT_TRUE(loader.request->succeeded());
    EXPECT_EQ(loader.request->asset<nlohmann::json>(), nullptr);  // asked as another type
    // The request shares the cached object.
    auto cached = Resources::Load<SpeedTable>("Big");
    ASSERT_TRUE(cached.ok());
    // Both pointers must be the same object: the finished request put its asset in the cache, and
    // the later load did not parse it again.
    EXPECT_EQ(cached->get(), loader.request->asset<SpeedTable>().get());
}

TEST_F(ResourcesTest, AsyncRequestForAMissingAssetCompletesWithAnError) {
    // Without a type argument the request is for plain JSON, which is how the asset is asked for
    // below.
    auto request = Resources::LoadAsync("Absent");
    EXPECT_FALSE(request->isDone());
    // An empty error does not mean success while the request is pending; check isDone first.
    EXPECT_TRUE(request->error().empty());
    tw->Step();
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->asset<nlohmann::json>(), nullptr);
    EXPECT_NE(request->error().find("Absent.json"), std::string::npos) << request->error();
    // A failed request also leaves the pending list.
    EXPECT_EQ(Resources::system().pendingCount(), 0u);
}

TEST_F(ResourcesTest, AsyncRequestsOfAFrameAllCompleteTogether) {
    Write("One.json", "1");
    Write("Two.json", "[2]");
    auto one = Resources::LoadAsync("One");
    auto two = Resources::LoadAsync<nlohmann::json>("Two");
    tw->Step();
    // Stops the test here on failure, because the lines below dereference both assets.
    ASSERT_TRUE(one->succeeded() && two->succeeded());
    EXPECT_EQ(*one->asset<nlohmann::json>(), 1);
    EXPECT_EQ((*two->asset<nlohmann::json>())[0], 2);
}

TEST(AssetsDir, ConfiguredFolderWinsThenEnvironmentThenLocal) {
    const char* old = std::getenv("HV_ASSETS");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is changed.
    const std::string saved = old ? old : "";
    WorldConfig config;
    ::setenv("HV_ASSETS", "/data/assets", 1);
    EXPECT_EQ(ResolveAssetsDir(config), "/data/assets");
    ::unsetenv("HV_ASSETS");
    // With neither a configured folder nor the variable, the relative folder "assets" is used.
    EXPECT_EQ(ResolveAssetsDir(config), "assets");
    config.assetsDir = "/given";
    EXPECT_EQ(ResolveAssetsDir(config), "/given");
    // Puts the old value back for later tests. If there was none, the variable is already unset at
    // this point.
    if (old) ::setenv("HV_ASSETS", saved.c_str(), 1);
}
