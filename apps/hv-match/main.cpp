// hv-match: plays a headless match with N client worlds in one process and prints how it went.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <CLI/CLI.hpp>

#include "apps/hv-match/MatchRunner.h"

int main(int argc, char** argv) {
    CLI::App app{"hv-match: a headless match of N client worlds against an embedded or remote room server"};
    hvmatch::RunnerOptions options;
    std::string reportPath;
    app.add_option("--map", options.map, "map scene (Arena, Warehouse, Outpost)");
    app.add_option("--mode", options.mode, "game mode (TDM, FFA)");
    app.add_option("--clients", options.clients, "client worlds")->check(CLI::Range(1, 16));
    app.add_option("--time", options.time, "round length, s of game time")->check(CLI::Range(10, 3600));
    app.add_option("--goal", options.goal, "kill or team-point goal")->check(CLI::Range(1, 1000));
    app.add_option("--rounds", options.rounds, "rounds to play")->check(CLI::Range(1, 20));
    app.add_option("--seed", options.seed, "random seed");
    app.add_option("--server", options.server, "HOST:PORT of a room server (default: an embedded one)");
    app.add_option("--report", reportPath, "write the result as JSON to this file");
    app.add_option("--log-level", options.logLevel, "trace, debug, info, warning, error, off");
    app.add_option("--dt", options.dt, "seconds per frame")->check(CLI::Range(0.005f, 0.1f));
    CLI11_PARSE(app, argc, argv);
    if (options.mode != "TDM" && options.mode != "FFA") {
        std::fprintf(stderr, "hv-match: --mode must be TDM or FFA\n");
        return EXIT_FAILURE;
    }

    const hvmatch::RunnerResult result = hvmatch::RunMatch(options);
    if (!reportPath.empty()) {
        std::ofstream out(reportPath);
        if (!out) {
            std::fprintf(stderr, "hv-match: cannot write the report to %s\n", reportPath.c_str());
            return EXIT_FAILURE;
        }
        out << result.report.dump(2) << '\n';
    }
    return result.finished ? EXIT_SUCCESS : EXIT_FAILURE;
}
