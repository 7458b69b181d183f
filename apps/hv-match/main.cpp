// hv-match: plays a headless match with N client worlds in one process and prints how it went.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "apps/hv-match/MatchRunner.h"
#include "engine/navigation/NavMeshCache.h"

namespace {

// A fresh id for a run that was given none, so that two runs against one server do not meet in one room.
std::string RandomRunId() {
    std::random_device device;
    return fmt::format("{:08x}", device());
}

// Parses every "CLIENT:SECONDS" of a flag into `out`; false (with the message printed) for a malformed one.
bool ParseClientEvents(const char* flag, const std::vector<std::string>& texts, std::vector<hvmatch::ClientAt>& out) {
    for (const std::string& text : texts) {
        const std::optional<hvmatch::ClientAt> at = hvmatch::ParseClientAt(text);
        if (!at) {
            std::fprintf(stderr, "hv-match: %s %s: expected CLIENT:SECONDS, e.g. 2:15\n", flag, text.c_str());
            return false;
        }
        out.push_back(*at);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"hv-match: a headless match of N client worlds against an embedded or remote room server"};
    hvmatch::RunnerOptions options;
    std::string reportPath;
    std::vector<std::string> joinLate, leave;
    double dropMaster = 0.0;
    app.add_option("--map", options.map, "map scene (a file of assets/maps: Arena, Warehouse, Outpost)");
    app.add_option("--mode", options.mode, "game mode (TDM, FFA, CTF)");
    app.add_option("--clients", options.clients, "client worlds, 1 to 16");
    app.add_option("--time", options.time, "round length, 10 to 3600 s of game time");
    app.add_option("--goal", options.goal, "kill or team-point goal, 1 to 1000");
    app.add_option("--rounds", options.rounds, "rounds to play, 1 to 20");
    app.add_option("--seed", options.seed, "random seed: spawn choices, the embedded network and server");
    app.add_option("--server", options.server, "HOST:PORT of a room server (default: an embedded one)");
    app.add_option("--connect-timeout", options.connectTimeout, "seconds a client may take to reach the room server");
    app.add_option("--run-id", options.runId, "part of the nick names and the room name (default: a random id)");
    app.add_option("--report", reportPath, "write the result as JSON to this file");
    app.add_option("--log-level", options.logLevel, "trace, debug, info, warning, error, off");
    options.navMeshCache = engine::NavMeshCache::DefaultFolder();
    app.add_option("--nav-cache", options.navMeshCache,
                   "folder for built navigation meshes (default: the user's cache folder; \"\": memory only)");
    app.add_option("--dt", options.dt, "seconds per frame, 0.005 to 0.1");
    app.add_option("--join-late", joinLate, "CLIENT:SECONDS: that client (2 = Player2) joins at that time")->take_all();
    app.add_option("--leave", leave, "CLIENT:SECONDS: that client leaves the room at that time")->take_all();
    auto* dropFlag = app.add_option("--drop-master", dropMaster,
                                    "SECONDS: the room's master stops at that time without a goodbye");
    app.add_option("--bots", options.bots, "bots in the room, 0 to 32 (TDM: clients and bots fill two equal sides)");
    app.add_option("--svg", options.svg, "draw the bot match from above into this SVG file");
    CLI11_PARSE(app, argc, argv);
    if (!ParseClientEvents("--join-late", joinLate, options.joinLate) ||
        !ParseClientEvents("--leave", leave, options.leave))
        return EXIT_FAILURE;
    if (dropFlag->count() > 0) options.dropMaster = dropMaster;
    if (options.runId.empty()) options.runId = RandomRunId();

    const std::vector<std::string> problems = options.Validate(hvmatch::AvailableMaps(hvmatch::AssetsDir()));
    for (const std::string& problem : problems) std::fprintf(stderr, "hv-match: %s\n", problem.c_str());
    if (!problems.empty()) return EXIT_FAILURE;

    // Opened before playing, so that an unwritable path fails at once rather than after the match.
    std::ofstream out;
    if (!reportPath.empty()) {
        out.open(reportPath, std::ios::out | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "hv-match: cannot open the report file %s for writing\n", reportPath.c_str());
            return EXIT_FAILURE;
        }
    }

    // Line by line also into a pipe, so that state changes and the kill feed show as they happen.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const hvmatch::RunnerResult result = hvmatch::RunMatch(options);
    if (!reportPath.empty()) {
        out << result.report.dump(2) << '\n';
        out.flush();
        out.close();
        if (out.fail()) {
            std::fprintf(stderr, "hv-match: writing the report to %s failed\n", reportPath.c_str());
            return EXIT_FAILURE;
        }
    }
    return result.finished ? EXIT_SUCCESS : EXIT_FAILURE;
}
