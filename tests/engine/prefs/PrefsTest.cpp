/*
 * Checks that saved preferences keep their type and exact value across worlds, and that a damaged,
 * hostile or unwritable file leads to defaults and a log entry rather than a crash. A test creates
 * a World on a file in a private temporary folder, opens a World::Scope so that the static
 * PlayerPrefs calls act on that world, and lets the world end, which saves pending changes. A
 * second world on the same path then shows what reached the disk. Other tests call
 * ResolvePrefsPath and PrefsStore directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/LogHistory.h"
#include "engine/core/World.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsPath.h"
#include "engine/prefs/PrefsStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes unchanged for exact comparison. A missing file gives an empty
// string, the same as an empty file, so existence needs its own check.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces old content. The temporary stream closes at the end of the statement, so the text is in
// the file before the function returns.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Directory order is unspecified, so the names are sorted to compare equal to a fixed list.
// Subfolders are listed but not entered.
std::vector<std::string> FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives a test its own empty folder and removes it afterwards. Config reads the file member when
// called, so a test that wants another path must assign it before MakeWorld. Worlds come as
// unique_ptr, which lets a test end one at a chosen moment and start another on the same file.
class PrefsTest : public ::testing::Test {
protected:
    fs::path folder;
    fs::path file;

    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so it needs a writable string; on failure
        // the assert keeps the test body from running.
        std::string pattern = (fs::temp_directory_path() / "hv-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "prefs.json";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    WorldConfig Config(bool persist = true) const {
        WorldConfig config;
        config.name = "prefs";
        config.logLevel = "off";
        config.prefsPath = file.string();
        config.persistPrefs = persist;
        return config;
    }
    std::unique_ptr<World> MakeWorld(bool persist = true) const { return std::make_unique<World>(Config(persist)); }
};

}  // namespace

TEST_F(PrefsTest, EachTypeRoundTripsExactlyThroughTheFileIntoAnotherWorld) {
    // Edge values: negative zero, the largest float, the smallest normal one, a subnormal, and a
    // whole number that must not turn into an int.
    const float floats[] = {0.1f, -0.0f, 3.4028235e38f, 1.17549435e-38f, 1e-45f, 2.0f};
    {
        auto world = MakeWorld();
        World::Scope scope(*world);
        PlayerPrefs::SetInt("int.max", std::numeric_limits<int>::max());
        PlayerPrefs::SetInt("int.min", std::numeric_limits<int>::min());
        PlayerPrefs::SetInt("Kick", 1);
        for (size_t i = 0; i < std::size(floats); ++i) PlayerPrefs::SetFloat("f" + std::to_string(i), floats[i]);
        // JSON has no literal for NaN or infinity, so these two need a form of their own in the
        // file.
        PlayerPrefs::SetFloat("nan", std::nanf(""));
        PlayerPrefs::SetFloat("inf", -INFINITY);
        PlayerPrefs::SetString("name", "Zoë \"the\" <b>quick</b>\n\\");
        PlayerPrefs::SetString("empty", "");
        EXPECT_TRUE(PlayerPrefs::Save());
    }
    auto world = MakeWorld();
    World::Scope scope(*world);
    EXPECT_EQ(PlayerPrefs::GetInt("int.max"), std::numeric_limits<int>::max());
    EXPECT_EQ(PlayerPrefs::GetInt("int.min"), std::numeric_limits<int>::min());
    EXPECT_EQ(PlayerPrefs::GetInt("Kick"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("kick", -1), -1);  // keys are case-sensitive
    for (size_t i = 0; i < std::size(floats); ++i) {
        const float read = PlayerPrefs::GetFloat("f" + std::to_string(i), 99.0f);
        // Compares bits because -0.0f == 0.0f would hide a lost sign. The default 99 is not in the
        // list, so a missing key also fails.
        EXPECT_EQ(std::memcmp(&read, &floats[i], sizeof(float)), 0) << floats[i] << " read back as " << read;
    }
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
    EXPECT_EQ(PlayerPrefs::GetFloat("inf"), -INFINITY);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Zoë \"the\" <b>quick</b>\n\\");
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");
    EXPECT_EQ(world->logHistory().Count(LogLevel::Warning), 0u);
}

TEST_F(PrefsTest, ReadingAKeyAsAnotherTypeGivesTheDefault) {
    {
        auto world = MakeWorld();
        World::Scope scope(*world);
        PlayerPrefs::SetInt("count", 3);
        PlayerPrefs::SetFloat("volume", 1.0f);
        PlayerPrefs::SetString("number", "5");
        EXPECT_EQ(PlayerPrefs::GetFloat("count", 7.5f), 7.5f);
        EXPECT_EQ(PlayerPrefs::GetString("count", "none"), "none");
        EXPECT_EQ(PlayerPrefs::GetInt("volume", 9), 9);
        EXPECT_EQ(PlayerPrefs::GetInt("number", 0), 0);
    }
    // The types survive the file: a whole float stays a float, a number text stays text.
    auto world = MakeWorld();
    World::Scope scope(*world);
    // 1.0 must not be written so that it loads as the int 1, or this read would give 1 instead of
    // 9.
    EXPECT_EQ(PlayerPrefs::GetInt("volume", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.0f), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("number", 0), 0);
    EXPECT_EQ(PlayerPrefs::GetString("number"), "5");
    EXPECT_EQ(PlayerPrefs::GetFloat("count", 7.5f), 7.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("count"), 3);
}

// Save is not called here; ending the world is what writes the file, first after a set and a
// deletion, then after DeleteAll.
TEST_F(PrefsTest, UnsavedChangesAreSavedWhenTheWorldEnds) {
    {
        auto world = MakeWorld();
        World::Scope scope(*world);
        PlayerPrefs::SetInt("coins", 250);
        PlayerPrefs::SetString("gone", "x");
        PlayerPrefs::DeleteKey("gone");
    }
    auto world = MakeWorld();
    World::Scope scope(*world);
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 250);
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    PlayerPrefs::DeleteAll();
    world.reset();
    auto third = MakeWorld();
    World::Scope scope3(*third);
    EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
}

TEST_F(PrefsTest, AWorldThatOnlyReadsLeavesTheFileAlone) {
    WriteFile(file, R"({"version":1,"values":{"a":{"t":"int","v":1}}})");
    const auto before = fs::last_write_time(file);
    const std::string text = ReadFile(file);
    {
        auto world = MakeWorld();
        World::Scope scope(*world);
        EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
    }
    EXPECT_EQ(ReadFile(file), text);
    // The time is compared as well as the text, so a rewrite with identical bytes would also be
    // caught.
    EXPECT_EQ(fs::last_write_time(file), before);
}

TEST_F(PrefsTest, DamagedFileIsKeptAsideWithAWarningAndDefaultsAreUsed) {
    struct Case {
        const char* label;
        const char* text;
        const char* problem;  // part of the warning
    };
    // Damage goes from broken syntax through the top level to a single entry, and one bad entry
    // rejects the complete file. 3000000000 is a valid JSON integer but exceeds the int maximum of
    // 2147483647.
    const Case cases[] = {
            {"not JSON", "{\"version\":1,\"values\":{\"a\":", "not valid JSON"},
            {"empty file", "", "not valid JSON"},
            {"array", "[1,2]", "top level"},
            {"no version", R"({"values":{}})", "version"},
            {"newer version", R"({"version":2,"values":{}})", "unsupported"},
            {"values not object", R"({"version":1,"values":[]})", "values"},
            {"entry not object", R"({"version":1,"values":{"a":3}})", "values.\"a\""},
            {"int as text", R"({"version":1,"values":{"a":{"t":"int","v":"3"}}})", "not an integer"},
            {"int too big", R"({"version":1,"values":{"a":{"t":"int","v":3000000000}}})", "int range"},
            {"float as text", R"({"version":1,"values":{"a":{"t":"float","v":"x"}}})", "not a number"},
            {"unknown type", R"({"version":1,"values":{"a":{"t":"bool","v":true}}})", "unknown type"},
            {"no value", R"({"version":1,"values":{"a":{"t":"string"}}})", "\"v\" is missing"},
    };
    const fs::path bad = folder / "prefs.json.bad";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(file, c.text);
        auto world = MakeWorld();
        World::Scope scope(*world);
        EXPECT_EQ(PlayerPrefs::GetInt("a", 42), 42);
        EXPECT_TRUE(world->logHistory().Contains(file.string(), LogLevel::Warning));
        EXPECT_TRUE(world->logHistory().Contains(c.problem, LogLevel::Warning));
        EXPECT_TRUE(world->logHistory().Contains("prefs.json.bad", LogLevel::Warning));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(ReadFile(bad), c.text);  // the last bad copy replaces older ones
        // Leaves a sound file behind: the next round overwrites it with damaged text, and the last
        // one is read after the loop.
        PlayerPrefs::SetInt("b", 7);
        EXPECT_TRUE(PlayerPrefs::Save());
    }
    // The fresh file is sound.
    auto world = MakeWorld();
    World::Scope scope(*world);
    EXPECT_EQ(PlayerPrefs::GetInt("b"), 7);
    EXPECT_EQ(world->logHistory().Count(LogLevel::Warning), 0u);
}

TEST_F(PrefsTest, DamagedFileIsReplacedAtShutdownEvenWithoutChanges) {
    WriteFile(file, "garbage");
    {
        auto world = MakeWorld();
        World::Scope scope(*world);
        // This read is the one use of the store. With nothing changed, the world still writes a
        // valid file at its end, because the damaged one was moved away.
        EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    }
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(PrefsStore::Parse(ReadFile(file)).ok());
    EXPECT_EQ(ReadFile(folder / "prefs.json.bad"), "garbage");
}

TEST_F(PrefsTest, SaveCreatesFoldersAndLeavesNoTemporaryFile) {
    file = folder / "deep" / "er" / "prefs.json";
    auto world = MakeWorld();
    World::Scope scope(*world);
    PlayerPrefs::SetString("k", "v");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetString("k", "w");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(FolderListing(file.parent_path()), std::vector<std::string>{"prefs.json"});
    Result<PrefsStore::Values> stored = PrefsStore::Parse(ReadFile(file));
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(std::get<std::string>(stored->at("k")), "w");
}

TEST_F(PrefsTest, InMemoryModeReadsAndWritesNoFile) {
    WriteFile(file, R"({"version":1,"values":{"a":{"t":"int","v":1}}})");
    {
        auto world = MakeWorld(false);
        World::Scope scope(*world);
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        PlayerPrefs::SetInt("b", 2);
        EXPECT_TRUE(PlayerPrefs::Save());
        EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
    }
    EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(ReadFile(file), R"({"version":1,"values":{"a":{"t":"int","v":1}}})");
}

TEST_F(PrefsTest, UnwritableFolderIsLoggedAndSaveReturnsFalse) {
    // A regular file in the folder's place blocks folder creation even for root, whom permission
    // bits would not stop.
    WriteFile(folder / "blocker", "a file where a folder should be");
    file = folder / "blocker" / "prefs.json";
    {
        auto world = MakeWorld();
        World::Scope scope(*world);
        PlayerPrefs::SetInt("a", 1);
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_TRUE(world->logHistory().Contains("could not save " + file.string(), LogLevel::Error));
        EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);  // the values stay
        EXPECT_TRUE(PlayerPrefs::store().hasUnsavedChanges());
    }  // the save at shutdown fails the same way, quietly for the caller
    EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"blocker"});
}

TEST(PrefsPath, ConfiguredPathWinsThenXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because later setenv calls may invalidate the pointers getenv returned; those
    // pointers serve afterwards just to tell whether a variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    WorldConfig config;
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(ResolvePrefsPath(config), "/x/config/hv-arena/prefs.json");
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
    EXPECT_EQ(ResolvePrefsPath(config), "/home/p/.config/hv-arena/prefs.json");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ResolvePrefsPath(config), "/home/p/.config/hv-arena/prefs.json");
    ::unsetenv("HOME");
    EXPECT_EQ(ResolvePrefsPath(config), "");
    config.prefsPath = "/tmp/given.json";
    EXPECT_EQ(ResolvePrefsPath(config), "/tmp/given.json");

    // Both variables are unset by now, so one that was missing at the start needs no action. The
    // checks above are EXPECT, which lets a failure still reach this restore.
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(PrefsStoreFormat, WritesTypedEntries) {
    PrefsStore::Values values;
    values.emplace("i", 3);
    values.emplace("f", 0.5f);
    values.emplace("s", std::string("t"));
    const std::string text = PrefsStore::Serialize(values);
    EXPECT_NE(text.find(R"("version": 1)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("t": "float")"), std::string::npos) << text;
    Result<PrefsStore::Values> back = PrefsStore::Parse(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, values);
}

namespace {

// Wraps inner in depth pairs of brackets: Nested(2) gives [[1]].
std::string Nested(size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Both arguments are pasted in as raw JSON, so a text needs its own quotes. This also allows a
// type that is not a string at all, such as a nested array.
std::string Entry(const std::string& type, const std::string& value) {
    return R"({"version":1,"values":{"a":{"t":)" + type + R"(,"v":)" + value + "}}}";
}

}  // namespace

// A damaged or hostile file is refused with a clear error: never an exception, an abort or a stack overflow.
TEST(PrefsStoreFormat, RefusesHostileFilesWithAClearError) {
    struct Case {
        const char* label;
        // Owns its text because Entry and Nested return temporaries that a plain pointer would
        // outlive.
        std::string text;
        const char* problem;  // part of the error
    };
    // 1e400 is past the double maximum of about 1.8e308, while 1e300 fits a double but not a
    // float, whose maximum is about 3.4e38. The unsigned case is 2^64 - 1. The deep cases put the
    // nesting in the value, the type and the version, as the limit of 64 has to hold wherever it
    // appears.
    const Case cases[] = {
            {"float too large for a double", Entry(R"("float")", "1e400"), "number overflow parsing '1e400'"},
            {"negative float too large", Entry(R"("float")", "-1e400"), "number overflow"},
            {"int too large for a double", Entry(R"("int")", "1e400"), "number overflow"},
            {"version too large", R"({"version":1e400,"values":{}})", "number overflow"},
            {"too large under an unknown key", R"({"version":1,"values":{},"x":[1e400]})", "number overflow"},
            {"finite but past float", Entry(R"("float")", "1e300"), "not a number in the float range"},
            {"NaN spelt otherwise", Entry(R"("float")", R"("NaN")"), "not a number"},
            {"Infinity spelt otherwise", Entry(R"("float")", R"("Infinity")"), "not a number"},
            {"NaN literal", Entry(R"("float")", "NaN"), "not valid JSON"},
            {"unsigned past int64", Entry(R"("int")", "18446744073709551615"), "int range"},
            {"value 10,000 deep", Entry(R"("int")", Nested(10000)), "nested deeper than 64"},
            {"value 100,000 deep", Entry(R"("float")", Nested(100000)), "nested deeper than 64"},
            {"type wrongly typed 100,000 deep", Entry(Nested(100000), "1"), "nested deeper than 64"},
            {"version wrongly typed 100,000 deep", R"({"version":)" + Nested(100000) + R"(,"values":{}})",
             "nested deeper than 64"},
    };
    for (const Case& c : cases) {
        Result<PrefsStore::Values> parsed = PrefsStore::Parse(c.text);
        ASSERT_FALSE(parsed.ok()) << c.label;
        EXPECT_NE(parsed.error().message.find(c.problem), std::string::npos) << c.label << ": " << parsed.error();
    }
}

TEST_F(PrefsTest, HostileFileIsKeptAsideAndDefaultsAreUsed) {
    WriteFile(file, Entry(R"("float")", "1e400"));
    auto world = MakeWorld();
    World::Scope scope(*world);
    EXPECT_EQ(PlayerPrefs::GetFloat("a", 2.5f), 2.5f);
    EXPECT_TRUE(world->logHistory().Contains("number overflow", LogLevel::Warning));
    EXPECT_TRUE(fs::exists(folder / "prefs.json.bad"));
}

// Two processes saving one file: every save succeeds and a reader always finds a whole file.
TEST_F(PrefsTest, TwoProcessesSavingOneFileNeverFailOrLeaveItEmpty) {
    constexpr int Saves = 150;
    // Runs in both processes, each with a world of its own made after the fork. The result adds up
    // failed saves and failed checks.
    auto saveLoop = [&](const char* key, const std::function<bool()>& check) {
        auto world = MakeWorld();
        World::Scope scope(*world);
        int failures = 0;
        for (int i = 0; i < Saves; ++i) {
            PlayerPrefs::SetInt(key, i);
            if (!PlayerPrefs::Save()) ++failures;
            if (!check()) ++failures;
        }
        return failures;
    };
    {
        auto first = MakeWorld();  // both start from an existing file
        World::Scope scope(*first);
        PlayerPrefs::SetInt("start", 1);
        ASSERT_TRUE(PlayerPrefs::Save());
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the test framework and the fixture, so the child neither reports results nor
    // deletes the shared folder. An exit status keeps just 8 bits; the cap of 100 prevents a count
    // such as 256 from wrapping to 0, which would read as success.
    if (child == 0) _exit(std::min(saveLoop("child", [] { return true; }), 100));
    int unreadable = 0;
    // The parent reads the file after each of its own saves, when the child may be replacing it.
    // Empty text does not parse, so a file truncated in place would be caught.
    const int failures = saveLoop("parent", [&] {
        const bool whole = PrefsStore::Parse(ReadFile(file)).ok();
        unreadable += whole ? 0 : 1;
        return whole;
    });
    int status = 0;
    // Waiting first means the child can no longer have a temporary file in use when the folder is
    // listed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed saves in the child";
    EXPECT_EQ(failures, 0) << unreadable << " reads found a damaged file";
    EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"prefs.json"}) << "temporaries left behind";
}
