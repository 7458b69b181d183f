// Physics throughput: ray casts against a field of static boxes, and character controller moves through it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

WorldConfig BenchConfig() {
    WorldConfig config;
    config.name = "bench";
    config.persistPrefs = false;
    config.logLevel = "warning";
    return config;
}

// A 100 m x 100 m floor with `count` boxes of 0.5..4 m scattered over it (seeded, the same every run).
void BuildBoxField(int count, uint32_t seed) {
    GameObject& floor = GameObject::Create("Floor");
    // The floor is 1 m thick and centred at -0.5, which puts its top at y = 0.
    floor.transform().setPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().setSize({100, 1, 100});
    // The standard fixes the output of mt19937 but not that of the distributions, so another
    // standard library may scatter the boxes differently for the same seed.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> where(-48.0f, 48.0f);
    std::uniform_real_distribution<float> size(0.5f, 4.0f);
    std::uniform_real_distribution<float> yaw(0.0f, 90.0f);
    for (int i = 0; i < count; ++i) {
        GameObject& o = GameObject::Create("Box");
        const Vector3 s{size(rng), size(rng), size(rng)};
        // Lifting the centre by half the height rests the box on the floor: a 3 m high box sits at
        // y = 1.5. Boxes are not checked against each other and may overlap.
        o.transform().SetPositionAndRotation({where(rng), s.y * 0.5f, where(rng)}, Quaternion::Euler(0, yaw(rng), 0));
        o.AddComponent<BoxCollider>().setSize(s);
    }
}

// Parallel lists: the origin and direction at the same index form one ray.
struct Rays {
    std::vector<Vector3> origins;
    std::vector<Vector3> directions;
};

// Rays start 0.5 to 2 m above the floor and tilt at most 10 degrees, so they run nearly level
// through the boxes. Nothing keeps an origin from lying inside a box.
Rays MakeRays(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> where(-45.0f, 45.0f);
    std::uniform_real_distribution<float> height(0.5f, 2.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_real_distribution<float> pitch(-10.0f, 10.0f);
    Rays rays;
    for (size_t i = 0; i < count; ++i) {
        rays.origins.push_back({where(rng), height(rng), where(rng)});
        rays.directions.push_back(Quaternion::Euler(pitch(rng), angle(rng), 0) * Vector3::forward());
    }
    return rays;
}

void BM_RaycastBoxField(benchmark::State& state) {
    World world(BenchConfig());
    World::Scope scope(world);
    BuildBoxField(static_cast<int>(state.range(0)), 7);
    const float length = static_cast<float>(state.range(1));
    const Rays rays = MakeRays(4096, 11);
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        hits += Physics::Raycast(rays.origins[i], rays.directions[i], hit, length) ? 1 : 0;
        benchmark::DoNotOptimize(hit.distance);
        // The mask works because there are 4096 rays, a power of two: 4095 + 1 wraps to 0. It has
        // to change along with the count given to MakeRays.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit%"] = state.iterations() ? 100.0 * double(hits) / double(state.iterations()) : 0.0;
}
// The arguments are box count and ray length. The second case changes only the length, the third
// only the number of boxes, so each effect can be read against the first.
BENCHMARK(BM_RaycastBoxField)->Args({300, 50})->Args({300, 1000})->Args({1000, 50});

void BM_SphereCastBoxField(benchmark::State& state) {
    World world(BenchConfig());
    World::Scope scope(world);
    BuildBoxField(static_cast<int>(state.range(0)), 7);
    const Rays rays = MakeRays(4096, 13);
    size_t i = 0;
    for (auto _ : state) {
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::SphereCast(rays.origins[i], 0.25f, rays.directions[i], hit, 30.0f));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereCastBoxField)->Arg(300);

// One controller walking in a circle through the field, one Move per iteration and a world frame every
// `movesPerFrame` moves (so transform changes and simulation steps are part of the cost, as in a match).
void BM_ControllerMove(benchmark::State& state) {
    World world(BenchConfig());
    World::Scope scope(world);
    BuildBoxField(static_cast<int>(state.range(0)), 7);
    const int controllers = static_cast<int>(state.range(1));
    std::vector<CharacterController*> walkers;
    for (int c = 0; c < controllers; ++c) {
        GameObject& o = GameObject::Create("Walker");
        // Walkers stand in rows of ten, 8 m apart. The integer division picks the row: c = 13
        // gives x = -16, z = -32.
        o.transform().setPosition({-40.0f + 8.0f * float(c % 10), 1.1f, -40.0f + 8.0f * float(c / 10)});
        walkers.push_back(&o.AddComponent<CharacterController>());
    }
    world.Tick(0.02f);
    int64_t moves = 0;
    float heading = 0.0f;
    for (auto _ : state) {
        CharacterController& cc = *walkers[size_t(moves % controllers)];
        // The heading is shared and grows with each move. A single walker turns 0.7 degrees per
        // step of 0.1 m, closing a circle after about 514 moves; with 16 walkers each one turns
        // 11.2 degrees between its own moves.
        heading += 0.7f;
        const Vector3 step = Quaternion::Euler(0, heading, 0) * Vector3::forward() * (5.0f * 0.02f);
        benchmark::DoNotOptimize(cc.Move({step.x, -0.2f, step.z}));
        // The world steps once all walkers have moved: after each move with one walker, after each
        // sixteenth with 16.
        if (++moves % controllers == 0) world.Tick(0.02f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerMove)->Args({300, 1})->Args({300, 16});

// 100 crates dropped onto the field: cost of one simulation step with contacts and messages.
void BM_StepFallingCrates(benchmark::State& state) {
    World world(BenchConfig());
    World::Scope scope(world);
    BuildBoxField(300, 7);
    for (int i = 0; i < 100; ++i) {
        GameObject& o = GameObject::Create("Crate");
        // A 10 by 10 grid in which each row starts 1 m higher than the one before, so the rows
        // land at different times. Crate 37 starts at x = 8, y = 11, z = -8.
        o.transform().setPosition({-20.0f + 4.0f * float(i % 10), 8.0f + float(i / 10), -20.0f + 4.0f * float(i / 10)});
        o.AddComponent<BoxCollider>();
        o.AddComponent<Rigidbody>();
    }
    // The scene is not reset between steps, so the timed frames cover the fall, the landing and
    // what follows. The average therefore depends on how many iterations run.
    for (auto _ : state) world.Tick(0.02f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepFallingCrates);

}  // namespace

BENCHMARK_MAIN();
