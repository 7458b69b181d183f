// Whole headless matches on "Outpost": N client worlds and the embedded room server stepped on one thread, the
// way hv-match plays them. The figures are simulated-to-real time ratios: simToReal for the whole run (scene
// loads and navigation mesh builds included), playingSimToReal from the frame every client was in the match to
// the end. Nothing is asserted.
#include <benchmark/benchmark.h>

#include "apps/hv-match/MatchRunner.h"

namespace {

void BM_OutpostMatch(benchmark::State& state) {
    hvmatch::RunnerOptions options;
    options.map = "Outpost";
    options.mode = "TDM";
    options.clients = static_cast<int>(state.range(0));
    options.time = 30;
    options.runId = "bench";
    options.logLevel = "off";
    options.quiet = true;
    double simulated = 0.0, real = 0.0, playingSimulated = 0.0, playingReal = 0.0;
    bool finished = true;
    for (auto _ : state) {
        const hvmatch::RunnerResult result = hvmatch::RunMatch(options);
        simulated += result.gameSeconds;
        real += result.wallSeconds;
        playingSimulated += result.playingGameSeconds;
        playingReal += result.playingWallSeconds;
        finished = finished && result.finished;
    }
    if (!finished) state.SkipWithError("the match did not end");
    state.counters["simSeconds"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    state.counters["simToReal"] = real > 0.0 ? simulated / real : 0.0;
    state.counters["playingSimToReal"] = playingReal > 0.0 ? playingSimulated / playingReal : 0.0;
    state.counters["worldFramesPerSecond"] = real > 0.0 ? simulated / options.dt * options.clients / real : 0.0;
}
BENCHMARK(BM_OutpostMatch)->Arg(3)->Arg(10)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
