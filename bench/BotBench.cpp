// Bots: whole headless bot matches stepped on one thread the way hv-match plays them (simulated-to-real time
// ratios; pin the program to one core with taskset for the single-core figure), the whole cost of one bot per
// world frame (the same match with and without bots), and one path planning on Warehouse's mesh as a bot's
// re-plan asks for it. Nothing is asserted.
#include <benchmark/benchmark.h>

#include <vector>

#include "apps/hv-match/MatchRunner.h"
#include "engine/Engine.h"
#include "engine/maps/MapData.h"
#include "engine/maps/MapLoader.h"
#include "engine/navigation/Navigation.h"

namespace {

using engine::Vector3;

hvmatch::RunnerOptions BotMatch(const char* map, int bots, int time, int goal) {
    hvmatch::RunnerOptions options;
    options.map = map;
    options.mode = "TDM";
    options.clients = 2;
    options.bots = bots;
    options.time = time;
    options.goal = goal;
    options.runId = "bench";
    options.logLevel = "off";
    options.quiet = true;
    options.navMeshCache.clear();
    return options;
}

const char* MapOf(int64_t index) { return index == 0 ? "Warehouse" : "Outpost"; }

// The match `make run` plays (Warehouse, 8 bots) and a crowded one (Outpost, 16 bots), each to its goal or time.
void BM_BotMatch(benchmark::State& state) {
    const hvmatch::RunnerOptions options = BotMatch(MapOf(state.range(0)), static_cast<int>(state.range(1)), 180, 30);
    double simulated = 0.0, real = 0.0, playingSimulated = 0.0, playingReal = 0.0, kills = 0.0, perMinute = 0.0;
    bool finished = true;
    for (auto _ : state) {
        const hvmatch::RunnerResult result = hvmatch::RunMatch(options);
        simulated += result.gameSeconds;
        real += result.wallSeconds;
        playingSimulated += result.playingGameSeconds;
        playingReal += result.playingWallSeconds;
        finished = finished && result.finished;
        if (result.report.contains("botMatch")) {
            kills += result.report["botMatch"]["kills"].get<double>();
            perMinute += result.report["botMatch"]["killsPerBotMinute"].get<double>();
        }
    }
    if (!finished) state.SkipWithError("the match did not end");
    const double n = static_cast<double>(state.iterations());
    state.counters["simSeconds"] = simulated / n;
    state.counters["simToReal"] = real > 0.0 ? simulated / real : 0.0;
    state.counters["playingSimToReal"] = playingReal > 0.0 ? playingSimulated / playingReal : 0.0;
    state.counters["kills"] = kills / n;
    state.counters["killsPerBotMinute"] = perMinute / n;
}
BENCHMARK(BM_BotMatch)
        ->Args({0, 8})
        ->Args({1, 16})
        ->ArgNames({"map", "bots"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);

// The same 60 s Warehouse match without bots and with 8: the wall time the bots add, per bot and world frame
// (the master's deciding, moving and shooting bot and the other world's copy together).
void BM_BotCostPerBotFrame(benchmark::State& state) {
    const int bots = 8;
    double extra = 0.0, frames = 0.0;
    for (auto _ : state) {
        const hvmatch::RunnerResult without = hvmatch::RunMatch(BotMatch("Warehouse", 0, 60, 1000));
        const hvmatch::RunnerResult with = hvmatch::RunMatch(BotMatch("Warehouse", bots, 60, 1000));
        extra += with.playingWallSeconds / with.playingGameSeconds -
                 without.playingWallSeconds / without.playingGameSeconds;
        frames += 1.0;
    }
    const hvmatch::RunnerOptions options = BotMatch("Warehouse", bots, 60, 1000);
    // Wall seconds per game second, over bots x frames per game second x 2 worlds.
    const double perBotWorldFrame = extra / frames / (bots * 2.0 / static_cast<double>(options.dt));
    state.counters["usPerBotWorldFrame"] = perBotWorldFrame * 1e6;
}
BENCHMARK(BM_BotCostPerBotFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

/// A world holding Warehouse's navigation mesh.
struct WarehouseMesh {
    static engine::WorldConfig Config() {
        engine::WorldConfig config;
        config.persistPrefs = false;
        config.logLevel = "error";
        config.assetsDir = std::string(HV_SOURCE_DIR) + "/assets";
        return config;
    }
    engine::World world{Config()};
    engine::World::Scope scope{world};
    bool ready = false;
    WarehouseMesh() {
        auto map = engine::LoadMapData(world, "Warehouse");
        if (!map.ok()) return;
        world.System<engine::NavigationSystem>().Build(engine::MapNavMeshSources(map.value()));
        ready = true;
    }
};

// One path between two floor points of Warehouse, as a bot's re-plan (follow, search, cover, patrol) asks.
void BM_BotPathReplan(benchmark::State& state) {
    WarehouseMesh w;
    if (!w.ready) {
        state.SkipWithError("no Warehouse mesh");
        return;
    }
    std::vector<Vector3> points;
    engine::NavMeshHit hit;
    for (float x = -24.0f; x <= 24.0f; x += 2.0f)
        for (float z = -20.0f; z <= 20.0f; z += 2.0f)
            if (engine::NavMesh::SamplePosition({x, 0.5f, z}, hit, 0.6f, engine::NavMesh::AllAreas))
                points.push_back(hit.position);
    if (points.size() < 2) {
        state.SkipWithError("no floor points");
        return;
    }
    engine::NavMeshPath path;
    size_t i = 0;
    for (auto _ : state) {
        const Vector3 from = points[i % points.size()];
        const Vector3 to = points[(i * 7 + 3) % points.size()];
        benchmark::DoNotOptimize(engine::NavMesh::CalculatePath(from, to, engine::NavMesh::AllAreas, path));
        ++i;
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_BotPathReplan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
