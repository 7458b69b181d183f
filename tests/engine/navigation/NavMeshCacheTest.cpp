/*
 * Checks when a navigation mesh is built, shared between worlds, read back from disk or rejected.
 * The fixture gives each test its own asset folder, and MapWorld loads the Arena map from it into
 * a world that takes its mesh through a NavMeshCache. The counters in stats() then show which
 * route was taken: a build, a memory hit or a disk load. Tests of the stored files open a second
 * cache object on the same folder, so that memory held by the first cannot answer for the disk.
 * The last two tests skip the map and call Get directly with the shared fixture sources.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/LogHistory.h"
#include "engine/maps/MapLoader.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/Navigation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "tests/engine/navigation/NavFixture.h"
#include "tests/support/TestWorld.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so callers check the
// size.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation matters here: without it, a shorter damaged version could leave the tail of the good
// file in place.
void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// An asset folder holding a copy of the Arena map, and an empty cache folder beside it.
class NavMeshCacheFixture : public ::testing::Test {
protected:
    fs::path root;
    fs::path cacheFolder;

    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable string, and
        // afterwards it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "hv-navcache-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Only the path is set here. The folder itself is not created, so StoredFiles has to cope
        // with a missing one.
        cacheFolder = root / "cache";
        fs::create_directories(root / "maps");
        // Tests work on a copy because one of them rewrites the map file.
        fs::copy_file(fs::path(hvtest::AssetsDir()) / "maps" / "Arena.json", root / "maps" / "Arena.json");
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Loads the Arena map into a new world and returns once its mesh exists. A null cache is
    // allowed and leaves the world to use one of its own. The checks are EXPECT and not ASSERT
    // because ASSERT needs a function that returns void.
    std::unique_ptr<hvtest::TestWorld> MapWorld(const std::string& name, std::shared_ptr<NavMeshCache> cache) {
        WorldConfig config = hvtest::TestWorldConfig(name);
        config.assetsDir = root.string();
        config.navMeshCache = std::move(cache);
        auto world = std::make_unique<hvtest::TestWorld>(config);
        EXPECT_TRUE(RegisterMapScene(world->world(), "Arena"));
        EXPECT_TRUE(world->world().scenes().LoadNow("Arena"));
        EXPECT_TRUE(world->world().System<NavigationSystem>().hasNavMesh());
        return world;
    }

    // A missing folder sets the error code and yields no entries, so the result is empty. The
    // order of directory entries is unspecified, so only the count should be compared.
    std::vector<fs::path> StoredFiles() const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(cacheFolder, ec)) files.push_back(entry.path());
        return files;
    }
};

}  // namespace

TEST_F(NavMeshCacheFixture, WorldsLoadingTheSameMapShareOneMeshBuiltOnce) {
    auto cache = std::make_shared<NavMeshCache>();
    auto a = MapWorld("a", cache);
    auto b = MapWorld("b", cache);
    NavigationSystem& navA = a->world().System<NavigationSystem>();
    NavigationSystem& navB = b->world().System<NavigationSystem>();
    // Compares the pointers, not the contents: both worlds must hold the very same mesh object.
    EXPECT_EQ(navA.sharedMesh(), navB.sharedMesh());
    EXPECT_EQ(cache->stats().builds, 1);
    EXPECT_EQ(cache->stats().memoryHits, 1);

    // Each world queries the shared mesh with its own query object and crowd.
    for (hvtest::TestWorld* tw : {a.get(), b.get()}) {
        // The static NavMesh calls below name no world, so each pass goes through Use() of its own
        // world first and keeps the result until the pass ends.
        auto use = tw->Use();
        NavMeshPath path;
        EXPECT_TRUE(NavMesh::CalculatePath({-10, 0, -10}, {10, 0, -10}, NavMesh::AllAreas, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
        GameObject& walker = GameObject::Create("walker");
        walker.transform().setPosition({-10, 0, -10});
        NavMeshAgent& agent = walker.AddComponent<NavMeshAgent>();
        EXPECT_TRUE(agent.isOnNavMesh());
        EXPECT_TRUE(agent.SetDestination({10, 0, -10}));
    }
    a->Step(10);
    b->Step(10);
    EXPECT_EQ(navA.agentCount(), 1);
    EXPECT_EQ(navB.agentCount(), 1);

    // The mesh outlives the world that built it.
    const std::shared_ptr<const NavMeshData> mesh = navB.sharedMesh();
    // From here on navA refers into a destroyed world and must not be used.
    a.reset();
    auto use = b->Use();
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 1.0f, NavMesh::AllAreas));
    EXPECT_EQ(navB.sharedMesh(), mesh);
}

TEST_F(NavMeshCacheFixture, WorldsWithoutACacheBuildTheirOwn) {
    auto a = MapWorld("a", nullptr);
    auto b = MapWorld("b", nullptr);
    EXPECT_NE(a->world().System<NavigationSystem>().sharedMesh(), b->world().System<NavigationSystem>().sharedMesh());
    EXPECT_EQ(a->world().System<NavigationSystem>().meshCache().stats().builds, 1);
    EXPECT_EQ(b->world().System<NavigationSystem>().meshCache().stats().builds, 1);
}

TEST_F(NavMeshCacheFixture, ALaterRunReadsTheStoredBuildInsteadOfBuilding) {
    auto first = std::make_shared<NavMeshCache>(cacheFolder.string());
    // Kept outside the block so the count survives the first world and can be compared with the
    // mesh loaded from disk.
    int polygons = 0;
    {
        auto tw = MapWorld("first", first);
        polygons = tw->world().System<NavigationSystem>().polygonCount();
    }
    EXPECT_EQ(first->stats().builds, 1);
    EXPECT_EQ(first->stats().diskWrites, 1);
    ASSERT_EQ(StoredFiles().size(), 1u);

    // A new cache object on the same folder is what the next process starts with.
    auto second = std::make_shared<NavMeshCache>(cacheFolder.string());
    // The second cache has nothing in memory, so zero builds and one disk load mean that the
    // stored file alone supplied the mesh.
    auto tw = MapWorld("second", second);
    NavigationSystem& nav = tw->world().System<NavigationSystem>();
    EXPECT_EQ(second->stats().builds, 0);
    EXPECT_EQ(second->stats().diskLoads, 1);
    EXPECT_EQ(nav.polygonCount(), polygons);
    NavMeshPath path;
    EXPECT_TRUE(NavMesh::CalculatePath({-10, 0, -10}, {10, 0, -10}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST_F(NavMeshCacheFixture, AChangedMapFileBuildsAnew) {
    auto cache = std::make_shared<NavMeshCache>(cacheFolder.string());
    uint64_t before = 0;
    {
        auto tw = MapWorld("before", cache);
        before = tw->world().System<NavigationSystem>().contentHash();
    }
    nlohmann::json map = nlohmann::json::parse(std::ifstream(root / "maps" / "Arena.json"));
    // Changes the x position of the sixth geometry entry, so the test depends on that entry
    // existing in the map.
    map["geometry"][5]["position"][0] = 2.5;  // a crate moves
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the next world reads it.
    std::ofstream(root / "maps" / "Arena.json") << map.dump();

    auto reloaded = std::make_shared<NavMeshCache>(cacheFolder.string());
    auto tw = MapWorld("after", reloaded);
    EXPECT_NE(tw->world().System<NavigationSystem>().contentHash(), before);
    EXPECT_EQ(reloaded->stats().diskLoads, 0);
    EXPECT_EQ(reloaded->stats().builds, 1);
    // Files are kept per content hash: the build of the changed map adds a second file and leaves
    // the first one alone.
    EXPECT_EQ(StoredFiles().size(), 2u);
}

TEST_F(NavMeshCacheFixture, ADamagedStoredFileIsIgnoredAndReplaced) {
    hvtest::TestWorld tw;
    const std::vector<NavMeshBuildSource> sources = navtest::FixtureSources();
    const NavMeshBuildSettings settings;
    NavMeshCache writer(cacheFolder.string());
    const NavMeshCache::Lookup built = writer.Get(sources, settings);
    ASSERT_TRUE(built.mesh) << built.error;
    const fs::path file = writer.FilePath(built.contentHash);
    const std::vector<unsigned char> good = ReadBytes(file);
    // Makes sure the damages below have enough to work on: half the file is still at least 50
    // bytes, and back() and pop_back() need a non-empty vector.
    ASSERT_GT(good.size(), 100u);

    struct Damage {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    // Each entry edits a copy of the good bytes in place. XOR with a non-zero value is certain to
    // change the byte, so the flips cannot leave the file intact by chance.
    const Damage damages[] = {
            {"empty", [](auto& b) { b.clear(); }},
            {"cut short", [](auto& b) { b.resize(b.size() / 2); }},
            {"last byte missing", [](auto& b) { b.pop_back(); }},
            {"a tile byte flipped", [](auto& b) { b[b.size() / 2] ^= 0x5a; }},
            {"checksum flipped", [](auto& b) { b.back() ^= 0x01; }},
            {"not ours", [](auto& b) { b.assign(64, 'x'); }},
            {"trailing bytes", [](auto& b) { b.insert(b.end(), 8, 0); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Starts from the good bytes each time, so the damages do not add up.
        std::vector<unsigned char> bytes = good;
        damage.apply(bytes);
        WriteBytes(file, bytes);

        // A new cache is needed because the writer could answer from memory without opening the
        // file.
        NavMeshCache reader(cacheFolder.string());
        const NavMeshCache::Lookup lookup = reader.Get(sources, settings);
        ASSERT_TRUE(lookup.mesh) << lookup.error;
        EXPECT_EQ(lookup.origin, NavMeshCache::Origin::Built);
        EXPECT_EQ(reader.stats().diskRejected, 1);
        EXPECT_EQ(lookup.mesh->polygonCount(), built.mesh->polygonCount());
        EXPECT_TRUE(tw->logHistory().Contains("ignored", LogLevel::Warning));

        // The rebuild replaced the file: the next reader takes it.
        NavMeshCache next(cacheFolder.string());
        EXPECT_EQ(next.Get(sources, settings).origin, NavMeshCache::Origin::Disk);
    }
}

TEST_F(NavMeshCacheFixture, AFailedBuildIsNotRemembered) {
    hvtest::TestWorld tw;
    NavMeshCache cache(cacheFolder.string());
    NavMeshBuildSettings bad;
    bad.cellSize = -1.0f;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const NavMeshCache::Lookup lookup = cache.Get(navtest::FixtureSources(), bad);
        EXPECT_FALSE(lookup.mesh);
        EXPECT_NE(lookup.error.find("cellSize"), std::string::npos) << lookup.error;
    }
    // Both attempts count as builds, which shows that the first failure was not kept as an answer
    // for the same input.
    EXPECT_EQ(cache.stats().builds, 2);
    EXPECT_TRUE(StoredFiles().empty());
}
