// Cost of one frame's per-frame calls fanned out to many components.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"

namespace {

// The update does next to nothing, so the measured time is mostly what Tick spends reaching each
// component.
struct Spinner : engine::Behaviour {
    float angle = 0.0f;
    void Update() override { angle += 1.0f; }
};

struct Idle : engine::Behaviour {};

void BM_UpdateDispatch(benchmark::State& state) {
    engine::WorldConfig config;
    config.persistPrefs = false;
    config.logLevel = "error";
    engine::World world(config);
    // Create takes no world argument, so the scope has to be open before the first object is made.
    engine::World::Scope scope(world);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) engine::GameObject::Create("spinner").AddComponent<Spinner>();
    // This frame stays outside the timed loop, so first-frame work is not averaged into the
    // result.
    world.Tick(0.02f);  // Start
    for (auto _ : state) world.Tick(0.02f);
    // Counting components rather than frames gives a rate that can be compared between the 1000
    // and 10000 runs.
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["components"] = count;
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Behaviours without per-frame hooks must cost nothing after their first frame.
void BM_IdleComponents(benchmark::State& state) {
    engine::WorldConfig config;
    config.persistPrefs = false;
    config.logLevel = "error";
    engine::World world(config);
    engine::World::Scope scope(world);
    for (int i = 0; i < 10000; ++i) engine::GameObject::Create("idle").AddComponent<Idle>();
    world.Tick(0.02f);
    world.Tick(0.02f);
    for (auto _ : state) world.Tick(0.02f);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_IdleComponents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
