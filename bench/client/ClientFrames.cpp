// Frames of the in-match scene as a person sees them: 16 players (the local one and 15 bots) on Outpost, drawn
// through the client's OpenGL renderer with Mesa's software rasteriser. Reports frames/s, CPU ms per frame
// (events, world, drawing; without waiting for the display) and the renderer's draw calls per frame.
// Needs an X display: `xvfb-run -a build/bench/bench_ClientFrames`. Without one it says so and reports nothing.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "apps/hv-client/ClientApp.h"

namespace {

void BM_InMatchFrame16PlayersOutpost(benchmark::State& state) {
    hvclient::ClientOptions options;
    options.windowed = true;
    options.width = 1280;
    options.height = 720;
    options.match = "Outpost";
    options.players = 16;
    options.frames = 1'000'000'000;  // fixed 1/60 s steps, no vsync; the benchmark decides when to stop
    auto client = std::make_unique<hvclient::ClientApp>(options);
    if (!client->Start()) {
        state.SkipWithError("the client did not start (no display?)");
        return;
    }
    // Into the match, then past the start countdown.
    for (int i = 0; i < 3000 && !client->inMatch(); ++i) client->Frame();
    for (int i = 0; i < 600; ++i) client->Frame();
    const hvclient::FrameStats before = client->stats();
    for (auto _ : state) client->Frame();
    const hvclient::FrameStats& after = client->stats();
    const double frames = static_cast<double>(after.frames - before.frames);
    state.counters["fps"] = frames / (after.wallSeconds - before.wallSeconds);
    state.counters["cpu_ms_per_frame"] = (after.cpuSeconds - before.cpuSeconds) * 1000.0 / frames;
    state.counters["draw_calls_per_frame"] = static_cast<double>(after.drawCalls - before.drawCalls) / frames;
    state.counters["in_match"] = client->inMatch() ? 1 : 0;
}
BENCHMARK(BM_InMatchFrame16PlayersOutpost)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("bench_ClientFrames: no display (run it as: xvfb-run -a %s); nothing measured\n", argv[0]);
        return 0;
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);  // the floor: Mesa's software rasteriser
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
