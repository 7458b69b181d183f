// Shipped maps under load: rays against "Outpost", path queries across it, a character walking "Warehouse",
// and building each map scene. Figures are printed as rates; nothing is asserted.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"

namespace {

using engine::MapMarkerData;
using engine::MapMarkerKind;
using engine::Vector3;

// LoadMapData needs the shipped maps' files, so the asset folder is set here, built from
// HV_SOURCE_DIR.
engine::WorldConfig QuietConfig() {
    engine::WorldConfig config;
    config.persistPrefs = false;
    config.logLevel = "error";
    config.assetsDir = std::string(HV_SOURCE_DIR) + "/assets";
    return config;
}

/// A world with one shipped map built into its active scene.
struct MapWorld {
    // Members are built in this order and destroyed in reverse, so the scope opens on a finished
    // world and closes before that world goes away.
    engine::World world{QuietConfig()};
    engine::World::Scope scope{world};
    engine::MapData map;
    // Stays false when either loading or building fails. Callers have to check it before using
    // spawn points, since an empty list would break the modulo and front() calls below.
    bool ok = false;

    explicit MapWorld(const std::string& name) {
        engine::Result<engine::MapData> loaded = engine::LoadMapData(world, name);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
            return;
        }
        map = loaded.value();
        engine::Result<engine::MapBuildResult> built = engine::BuildMapScene(world, map);
        if (!built) {
            std::fprintf(stderr, "%s\n", built.error().message.c_str());
            return;
        }
        // One untimed frame lets the new scene do its first-frame work before a benchmark starts
        // measuring.
        world.Tick(0.02f);
        ok = true;
    }
    // The destructor body runs before any member is destroyed, so the shutdown happens while the
    // scope is still open. It also runs after a failed load.
    ~MapWorld() { world.Shutdown(); }

    // Reads the loaded map data, not the scene objects, and keeps the order MarkersOfKind gives.
    // The result is empty if the map has no marker of that kind.
    std::vector<Vector3> Points(MapMarkerKind kind) const {
        std::vector<Vector3> points;
        for (const MapMarkerData* m : map.MarkersOfKind(kind)) points.push_back(m->position);
        return points;
    }
};

void BM_RaycastOutpost(benchmark::State& state) {
    MapWorld w("Outpost");
    if (!w.ok) {
        state.SkipWithError("Outpost did not load");
        return;
    }
    // Rays from head height at the spawn points in random directions, at most 150 m long.
    const std::vector<Vector3> spawns = w.Points(MapMarkerKind::Spawn);
    // The fixed seed gives the same 4096 rays in each run, so results can be compared.
    engine::RandomGenerator random(11);
    struct RayCase {
        Vector3 origin, direction;
    };
    std::vector<RayCase> rays;
    for (int i = 0; i < 4096; ++i) {
        Vector3 direction = random.onUnitSphere();
        // Only steep upward rays are mirrored: y = 0.8 becomes -0.8, while y = 0.2 stays. Flipping
        // the sign leaves the length unchanged.
        if (direction.y > 0.3f) direction.y = -direction.y;  // mostly level or downward, like shots
        // Origins cycle through the spawn points: with 10 spawns, ray 12 starts at spawn 2.
        rays.push_back({spawns[static_cast<size_t>(i) % spawns.size()] + Vector3(0, 0.6f, 0), direction.normalized()});
    }
    size_t i = 0;
    int64_t hits = 0;
    engine::RaycastHit hit;
    for (auto _ : state) {
        // The rays are prepared up front, so the loop times a table lookup and the cast, not
        // random number generation. After the last ray it starts over.
        const RayCase& ray = rays[i++ % rays.size()];
        hits += engine::Physics::Raycast(ray.origin, ray.direction, hit, 150.0f) ? 1 : 0;
    }
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit%"] =
            state.iterations() ? 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(BM_RaycastOutpost);

void BM_PathQueryOutpost(benchmark::State& state) {
    MapWorld w("Outpost");
    if (!w.ok) {
        state.SkipWithError("Outpost did not load");
        return;
    }
    // Between spawn points and cover points all over the map, in a fixed shuffled order.
    std::vector<Vector3> points = w.Points(MapMarkerKind::Spawn);
    for (const Vector3& p : w.Points(MapMarkerKind::Cover)) points.push_back(p);
    engine::RandomGenerator random(5);
    std::vector<std::pair<Vector3, Vector3>> pairs;
    // Both ends are drawn independently, so a pair may join a point to itself. Passing size() as
    // the upper bound relies on Range leaving that value out.
    for (int i = 0; i < 2048; ++i)
        pairs.emplace_back(points[static_cast<size_t>(random.Range(0, static_cast<int>(points.size())))],
                           points[static_cast<size_t>(random.Range(0, static_cast<int>(points.size())))]);
    engine::NavMeshPath path;
    size_t i = 0;
    int64_t complete = 0;
    double length = 0.0;
    for (auto _ : state) {
        const auto& [from, to] = pairs[i++ % pairs.size()];
        // A partial path still costs time and counts as an iteration, but it adds neither to the
        // complete count nor to the length.
        if (engine::NavMesh::CalculatePath(from, to, engine::NavMesh::AllAreas, path) &&
            path.status == engine::NavMeshPathStatus::PathComplete) {
            ++complete;
            length += path.length();
        }
    }
    state.counters["paths/s"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["complete%"] =
            state.iterations() ? 100.0 * static_cast<double>(complete) / static_cast<double>(state.iterations()) : 0.0;
    // Averages over complete paths only, and reports 0 when there were none.
    state.counters["avg m"] = complete ? length / static_cast<double>(complete) : 0.0;
}
BENCHMARK(BM_PathQueryOutpost);

void BM_CharacterMoveWarehouse(benchmark::State& state) {
    MapWorld w("Warehouse");
    if (!w.ok) {
        state.SkipWithError("Warehouse did not load");
        return;
    }
    // One player-sized capsule walking at 4.5 m/s in 0.02 s steps, turning when it runs into something, so
    // moves slide along shelves, walls and crates, and climb the stairs and the ramp now and then.
    const std::vector<Vector3> spawns = w.Points(MapMarkerKind::Spawn);
    engine::GameObject& body = engine::GameObject::Create("Walker");
    body.transform().setPosition(spawns.front());
    auto& controller = body.AddComponent<engine::CharacterController>();
    controller.setRadius(0.4f);
    controller.setHeight(2.0f);
    engine::RandomGenerator random(3);
    float yaw = 90.0f;
    int64_t blocked = 0;
    // The world is not ticked in this loop, so the time is that of Move and the turning logic
    // alone.
    for (auto _ : state) {
        const Vector3 heading = engine::Quaternion::Euler(0.0f, yaw, 0.0f) * Vector3::forward();
        // Each move goes 4.5 * 0.02 = 0.09 m forward and 0.1 m down. The downward part keeps the
        // capsule pressed to the ground, so it can follow stairs and ramps down as well as up.
        const engine::CollisionFlags flags = controller.Move(heading * (4.5f * 0.02f) + Vector3(0, -0.1f, 0));
        // Only side contacts cause a turn. The downward push touches the floor all the time, so
        // reacting to any contact would make the walker spin in place.
        if (engine::HasAny(flags, engine::CollisionFlags::Sides)) {
            yaw += random.Range(60.0f, 180.0f);
            ++blocked;
        }
    }
    state.counters["moves/s"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["blocked%"] =
            state.iterations() ? 100.0 * static_cast<double>(blocked) / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(BM_CharacterMoveWarehouse);

void BM_BuildMapScene(benchmark::State& state, const char* name) {
    engine::World world{QuietConfig()};
    engine::World::Scope scope{world};
    engine::Result<engine::MapData> loaded = engine::LoadMapData(world, name);
    if (!loaded) {
        state.SkipWithError(loaded.error().message.c_str());
        return;
    }
    int64_t round = 0;
    for (auto _ : state) {
        // A fresh navigation input each time: the system reuses the tiles of an input equal to its last build.
        engine::NavMeshBuildSettings settings = engine::MapNavMeshSettings();
        // The added climb height alternates between 0 and 0.0001, so each input differs from the
        // one just before it. Two values are enough because only the last build is compared.
        settings.agentMaxClimb += static_cast<float>(round++ % 2) * 1e-4f;
        // BuildMapScene takes just the world and the map, so the settings travel through this
        // per-world object and must be set before the load.
        world.Static<engine::MapSceneHooks>().navMeshSettings = settings;
        // The callback holds `loaded` by reference, so that variable has to live as long as the
        // scene may still be built from it.
        world.scenes().Register("Bench", [&](engine::World& w) { (void)engine::BuildMapScene(w, loaded.value()); });
        world.scenes().LoadNow("Bench");
    }
    // `loaded` is declared after the world and so is destroyed before it. Shutting down here ends
    // the scene while the map data still exists.
    world.Shutdown();
}
// The first name only labels the benchmark; the string is the map that gets loaded.
BENCHMARK_CAPTURE(BM_BuildMapScene, Arena, "Arena")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildMapScene, Warehouse, "Warehouse")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildMapScene, Outpost, "Outpost")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
