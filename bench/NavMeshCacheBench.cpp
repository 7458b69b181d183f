// Loading a shipped map scene in a new world with the navigation mesh cache cold (every load builds), warm in
// memory (worlds of one process share one cache) and warm on disk (a new process reading the cache folder).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/Navigation.h"

namespace {

namespace fs = std::filesystem;

const char* const Maps[] = {"Arena", "Outpost", "Warehouse"};

enum class Cache { Cold, WarmMemory, WarmDisk };

/// Loads the map scene in a new world; false when it did not come up with a navigation mesh.
bool LoadMap(const std::string& map, std::shared_ptr<engine::NavMeshCache> cache) {
    engine::WorldConfig config;
    config.persistPrefs = false;
    config.logLevel = "error";
    config.assetsDir = std::string(HV_SOURCE_DIR) + "/assets";
    config.navMeshCache = std::move(cache);
    engine::World world(config);
    engine::World::Scope scope(world);
    const bool ok = engine::RegisterMapScene(world, map) && world.scenes().LoadNow(map) &&
                    world.System<engine::NavigationSystem>().hasNavMesh();
    world.Shutdown();
    return ok;
}

void BM_LoadMapScene(benchmark::State& state, Cache kind) {
    const std::string map = Maps[state.range(0)];
    std::string pattern = (fs::temp_directory_path() / "hv-navbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    auto shared = std::make_shared<engine::NavMeshCache>(kind == Cache::WarmDisk ? folder : std::string());
    if (kind != Cache::Cold && !LoadMap(map, shared)) state.SkipWithError("map did not load");
    for (auto _ : state) {
        std::shared_ptr<engine::NavMeshCache> cache;
        switch (kind) {
        case Cache::Cold: cache = std::make_shared<engine::NavMeshCache>(); break;
        case Cache::WarmMemory: cache = shared; break;
        case Cache::WarmDisk: cache = std::make_shared<engine::NavMeshCache>(folder); break;
        }
        if (!LoadMap(map, cache)) {
            state.SkipWithError("map did not load");
            break;
        }
    }
    state.SetLabel(map);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoadMapScene, cold, Cache::Cold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMapScene, warm_memory, Cache::WarmMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMapScene, warm_disk, Cache::WarmDisk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
