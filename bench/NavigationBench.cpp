// Navigation: mesh build, path and point queries, and the crowd step, on the navigation tests' small map.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/Navigation.h"
#include "tests/engine/navigation/NavFixture.h"

namespace {

using engine::Vector3;

engine::WorldConfig QuietConfig() {
    engine::WorldConfig config;
    config.persistPrefs = false;
    config.logLevel = "error";
    return config;
}

/// A world holding the fixture's mesh.
struct NavBenchWorld {
    // The order matters: `nav` is a reference into the world, so the world must be built before it
    // and outlive it. The constructor body builds the mesh last, with the scope already open.
    engine::World world{QuietConfig()};
    engine::World::Scope scope{world};
    engine::NavigationSystem& nav = world.System<engine::NavigationSystem>();
    NavBenchWorld() { nav.Build(navtest::FixtureSources()); }
};

/// Points on the floor of both halves of the map, on a 1.5 m grid, in a fixed shuffled order.
std::vector<Vector3> FloorPoints() {
    // SamplePosition is called without a world, so a NavBenchWorld has to exist before this
    // function is used. Each benchmark below creates one first.
    std::vector<Vector3> points;
    engine::NavMeshHit hit;
    // Multiples of 1.5 are exact in float, so each axis takes 13 values from -9 to 9, which gives
    // at most 169 points. Spots with no mesh within 0.6 m are left out, and the others are stored
    // at their position on the mesh.
    for (float x = -9.0f; x <= 9.0f; x += 1.5f)
        for (float z = -9.0f; z <= 9.0f; z += 1.5f)
            if (engine::NavMesh::SamplePosition({x, 0.5f, z}, hit, 0.6f, engine::NavMesh::AllAreas))
                points.push_back(hit.position);
    engine::RandomGenerator random(7);
    // Walks from the back and swaps each entry with one at or before it: with 169 points the first
    // step swaps index 168 with one from 0 to 168. The condition i > 1 also covers an empty list.
    for (size_t i = points.size(); i > 1; --i)
        std::swap(points[i - 1], points[static_cast<size_t>(random.Range(0, static_cast<int>(i)))]);
    return points;
}

void BM_BuildFixtureMesh(benchmark::State& state) {
    // Sources and settings are prepared outside the loop, so only the tile build is timed.
    const std::vector<engine::NavMeshBuildSource> sources = navtest::FixtureSources();
    const engine::NavMeshBuildSettings settings;
    for (auto _ : state) {
        engine::NavMeshBuildOutput out = engine::BuildNavMeshTiles(sources, settings);
        benchmark::DoNotOptimize(out.tileSet.polygonCount);
    }
}
BENCHMARK(BM_BuildFixtureMesh)->Unit(benchmark::kMillisecond);

void BM_CalculatePath(benchmark::State& state) {
    NavBenchWorld w;
    const std::vector<Vector3> points = FloorPoints();
    engine::NavMeshPath path;
    size_t i = 0;
    int64_t corners = 0;
    for (auto _ : state) {
        const Vector3 from = points[i % points.size()];
        // The two indices advance at different speeds, so the distances vary: i = 0 pairs points 0
        // and 3, i = 1 pairs 1 and 10.
        const Vector3 to = points[(i * 7 + 3) % points.size()];
        benchmark::DoNotOptimize(engine::NavMesh::CalculatePath(from, to, engine::NavMesh::AllAreas, path));
        corners += static_cast<int64_t>(path.corners.size());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["corners/path"] =
            benchmark::Counter(static_cast<double>(corners) / static_cast<double>(state.iterations()));
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_CalculatePath)->Unit(benchmark::kMicrosecond);

void BM_SamplePosition(benchmark::State& state) {
    NavBenchWorld w;
    const std::vector<Vector3> points = FloorPoints();
    engine::NavMeshHit hit;
    size_t i = 0;
    for (auto _ : state) {
        // Moves the query about 1.06 m off the stored point, so it does not start on the mesh, yet
        // stays well inside the 2 m search distance.
        const Vector3 p = points[i++ % points.size()] + Vector3(0.3f, 1.0f, -0.2f);
        benchmark::DoNotOptimize(engine::NavMesh::SamplePosition(p, hit, 2.0f, 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SamplePosition)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
    NavBenchWorld w;
    const std::vector<Vector3> points = FloorPoints();
    engine::NavMeshHit hit;
    size_t i = 0;
    for (auto _ : state) {
        const Vector3 from = points[i % points.size()];
        const Vector3 to = points[(i * 5 + 1) % points.size()];
        benchmark::DoNotOptimize(engine::NavMesh::Raycast(from, to, hit, engine::NavMesh::AllAreas));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

/// One frame (dt 0.02 s) of N agents walking between floor points; an agent that arrives gets a new point.
void BM_CrowdUpdate(benchmark::State& state) {
    NavBenchWorld w;
    const std::vector<Vector3> points = FloorPoints();
    const int count = static_cast<int>(state.range(0));
    // These pointers do not own the agents; the components belong to objects in the world, which
    // outlives this list.
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < count; ++i) {
        engine::GameObject& object = engine::GameObject::Create("agent");
        // Steps of 3 spread the agents out: 16 agents use indices 0 to 45, all different as long
        // as there are more than 45 points.
        object.transform().setPosition(points[static_cast<size_t>(i * 3) % points.size()]);
        agents.push_back(&object.AddComponent<engine::NavMeshAgent>());
    }
    size_t next = 1;
    // The first frame runs before the search counter is read, so start-up work is in neither the
    // time nor the count.
    w.world.Tick(0.02f);
    int64_t searches = w.nav.pathSearchCount();
    for (auto _ : state) {
        // All agents share `next`, so those needing a path in the same frame get different points:
        // 6, then 11, then 16. Agents still under way keep their destination.
        for (engine::NavMeshAgent* agent : agents)
            if (!agent->hasPath()) agent->SetDestination(points[(next += 5) % points.size()]);
        w.world.Tick(0.02f);
    }
    // Turns the starting value into the number of searches made during the timed frames.
    searches = w.nav.pathSearchCount() - searches;
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["agents"] = count;
    state.counters["searches/frame"] = static_cast<double>(searches) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdUpdate)->Arg(16)->Unit(benchmark::kMicrosecond);

/// The bots' habit: every agent sets its destination every frame to a target that keeps moving (here a point
/// circling at 4 m/s), so the destination mostly creeps.
void BM_CrowdFollowMovingTarget(benchmark::State& state) {
    NavBenchWorld w;
    const std::vector<Vector3> points = FloorPoints();
    const int count = static_cast<int>(state.range(0));
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < count; ++i) {
        engine::GameObject& object = engine::GameObject::Create("agent");
        object.transform().setPosition(points[static_cast<size_t>(i * 3) % points.size()]);
        agents.push_back(&object.AddComponent<engine::NavMeshAgent>());
        agents.back()->setStoppingDistance(2.0f);
    }
    w.world.Tick(0.02f);
    // Both counters are read after the first frame, so the rates below cover the timed frames
    // only.
    const int64_t searches = w.nav.pathSearchCount();
    const int64_t adjusts = w.nav.pathAdjustCount();
    float angle = 0.0f;
    for (auto _ : state) {
        // The angle step is distance over radius: 4 * 0.02 / 5 = 0.016 rad per frame, or about 393
        // frames for a full circle. Changing the radius here means changing it in the next line
        // too.
        angle += 4.0f * 0.02f / 5.0f;  // 5 m circle at 4 m/s
        // The circle is centred at x = 4, z = -5, so the target moves between -1 and 9 in x and
        // between -10 and 0 in z.
        const Vector3 target(std::cos(angle) * 5.0f + 4.0f, 0.0f, std::sin(angle) * 5.0f - 5.0f);
        for (engine::NavMeshAgent* agent : agents) agent->SetDestination(target);
        w.world.Tick(0.02f);
    }
    const double frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
    // Read together, the two rates show how often the creeping destination led to a path search
    // and how often to an adjustment.
    state.counters["searches/frame"] = static_cast<double>(w.nav.pathSearchCount() - searches) / frames;
    state.counters["adjusts/frame"] = static_cast<double>(w.nav.pathAdjustCount() - adjusts) / frames;
}
BENCHMARK(BM_CrowdFollowMovingTarget)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
