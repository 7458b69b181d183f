// hv-load: rooms of UDP clients streaming state messages through a room server on this machine, with the
// delivered rate, the delivery ratio, latencies and the server's CPU per client as figures. By default it
// starts hv-server itself on free loopback ports; --server HOST:PORT uses a running one (loopback only).
// Every run is bounded: it stops by itself after the set-up, the duration and a short drain.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "bench/load/LoadOptions.h"
#include "bench/load/LoadReport.h"
#include "bench/load/LoadRun.h"
#include "bench/load/LobbyCluster.h"
#include "bench/load/ServerProcess.h"

namespace {

/// The hv-server of this build: the build folder's apps/hv-server/hv-server, or, when the build folder has
/// moved, the same path beside this program's own folder (bench/../apps/hv-server).
std::string DefaultServerBinary() {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(HV_BINARY_DIR) / "apps" / "hv-server" / "hv-server";
    std::error_code error;
    if (fs::exists(built, error)) return built.string();
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path sibling = self.parent_path() / ".." / "apps" / "hv-server" / "hv-server";
        if (fs::exists(sibling, error)) return fs::weakly_canonical(sibling, error).string();
    }
    return built.string();
}

/// Every client holds a UDP socket: raises the soft open-file limit towards the hard one when the run needs
/// more. Empty when there are enough, else why not.
std::string EnsureFileLimit(int clients) {
    const rlim_t needed = static_cast<rlim_t>(clients) + 64;  // the clients, the standard streams, logs, /proc reads
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return {};
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        return fmt::format("{} clients need {} open files but the hard limit is {} (ulimit -n)", clients, needed,
                           static_cast<unsigned long long>(limit.rlim_max));
    limit.rlim_cur = needed;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return fmt::format("{} clients need {} open files; raising the limit failed", clients, needed);
    return {};
}

/// A functional failure of the run (never a speed judgement): set-up failed, a client fell out, the server
/// died, or nothing came through at all.
bool RunFailed(const hvload::LoadOptions& options, const hvload::LoadResults& results, bool serverDied) {
    return !results.setupComplete || !results.problems.empty() || serverDied || results.statesSent == 0 ||
           results.delivered == 0 || results.malformedStates > 0 ||
           (options.probesPerSecond > 0.0 && results.probesSent > 0 && results.probesAnswered == 0);
}

}  // namespace

int main(int argc, char** argv) {
    hvload::LoadOptions options;
    options.serverBinary = DefaultServerBinary();
    const std::vector<std::string> levels{"trace", "debug", "info", "warn", "error", "critical", "off"};

    CLI::App app{"hv-load: rooms of UDP clients streaming state messages through an hv-server on this machine "
                 "(loopback only); prints delivered messages/s, delivery ratio, latencies and server CPU."};
    app.add_option("--rooms", options.rooms, "rooms")->capture_default_str();
    app.add_option("--players", options.playersPerRoom, "clients per room")->capture_default_str();
    app.add_option("--rate", options.statesPerSecond, "state messages per client per second")->capture_default_str();
    app.add_option("--duration", options.durationSeconds, "sending time, seconds")->capture_default_str();
    app.add_option("--drain", options.drainSeconds, "servicing after the last send, seconds")->capture_default_str();
    app.add_option("--probe-rate", options.probesPerSecond,
                   "reliable echo probes per client per second (round trip through the server; 0: none)")
            ->capture_default_str();
    app.add_option("--setup-timeout", options.setupTimeoutSeconds, "connecting and filling rooms, seconds")
            ->capture_default_str();
    app.add_option("--sleep-us", options.sleepMicros, "pause after each pass over the clients, microseconds")
            ->capture_default_str();
    app.add_option("--server", options.server,
                   "use a running server at HOST:PORT (127.0.0.0/8 or localhost only) instead of starting one");
    app.add_option("--server-binary", options.serverBinary, "the hv-server program to start")->capture_default_str();
    app.add_option("--server-log-level", options.serverLogLevel, "the started server's --log-level")
            ->check(CLI::IsMember(levels))
            ->capture_default_str();
    app.add_option("--server-poll-tick-us", options.serverPollTickMicros,
                   "the started server's --poll-tick-us (shortest time between its polls)")
            ->check(CLI::Range(0, 20000))
            ->capture_default_str();
    app.add_option("--client-log-level", options.clientLogLevel, "log level of the clients")
            ->check(CLI::IsMember(levels))
            ->capture_default_str();
    app.add_option("--json", options.jsonFile, "also write the figures as JSON to this file");
    app.add_flag("--smoke", options.smoke,
                 "small quick run (1 room x 2 clients, 5/s, 2 s) for `make bench`; explicit flags still win");
    app.add_flag("--lobby", options.lobby,
                 "drive a cluster: start redis-server, --room-servers room servers and a lobby; the clients "
                 "create and join through the lobby and follow its redirects");
    app.add_option("--room-servers", options.roomServers, "room servers behind the lobby (with --lobby)")
            ->capture_default_str();
    app.add_option("--redis-binary", options.redisBinary, "the redis-server program (with --lobby)")
            ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    if (options.smoke) {
        hvload::LoadOptions preset = options;
        hvload::ApplySmokePreset(preset);
        if (app.count("--rooms") == 0) options.rooms = preset.rooms;
        if (app.count("--players") == 0) options.playersPerRoom = preset.playersPerRoom;
        if (app.count("--rate") == 0) options.statesPerSecond = preset.statesPerSecond;
        if (app.count("--duration") == 0) options.durationSeconds = preset.durationSeconds;
        if (app.count("--drain") == 0) options.drainSeconds = preset.drainSeconds;
    }
    if (const auto problems = options.Validate(); !problems.empty()) {
        for (const std::string& problem : problems) std::fprintf(stderr, "hv-load: %s\n", problem.c_str());
        return 2;
    }

    if (const std::string problem = EnsureFileLimit(options.clientCount()); !problem.empty()) {
        std::fprintf(stderr, "hv-load: %s\n", problem.c_str());
        return 2;
    }

    hvload::ServerInfo info;
    hvload::ServerProcess server;
    hvload::LobbyCluster cluster;
    if (options.lobby) {
        hvload::ServerLaunch launch;
        launch.binary = options.serverBinary;
        launch.maxRooms = options.rooms;
        launch.maxPlayers = options.clientCount();
        launch.logLevel = options.serverLogLevel;
        launch.pollTickMicros = options.serverPollTickMicros;
        if (const std::string problem = cluster.Start(options.redisBinary, options.roomServers, launch);
            !problem.empty()) {
            std::fprintf(stderr, "hv-load: %s\n", problem.c_str());
            return 1;
        }
        info.address = cluster.lobbyAddress();
        info.cluster = fmt::format("lobby and {} room server{} on redis", options.roomServers,
                                   options.roomServers == 1 ? "" : "s");
        info.child = true;
        info.pid = cluster.lobbyPid();
    } else if (options.server.empty()) {
        hvload::ServerLaunch launch;
        launch.binary = options.serverBinary;
        launch.maxRooms = options.rooms;
        launch.maxPlayers = options.clientCount();
        launch.logLevel = options.serverLogLevel;
        launch.pollTickMicros = options.serverPollTickMicros;
        if (const std::string problem = server.Start(launch); !problem.empty()) {
            std::fprintf(stderr, "hv-load: %s\n", problem.c_str());
            return 1;
        }
        info.address = server.address();
        info.child = true;
        info.pid = server.pid();
    } else {
        info.address = hvload::LoopbackDialAddress(options.server).address;  // validated above
    }

    auto clientLogger = std::make_shared<spdlog::logger>("hv-load", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    clientLogger->set_level(spdlog::level::from_str(options.clientLogLevel));

    std::function<std::optional<double>()> serverCpu;
    if (options.lobby)
        serverCpu = [&cluster] { return cluster.CpuSeconds(); };
    else if (info.child)
        serverCpu = [&server] { return server.CpuSeconds(); };
    hvload::LoadRun run(options, info.address, serverCpu, clientLogger);
    const hvload::LoadResults results = run.Run();

    bool serverDied = false;
    if (options.lobby) {
        std::string how;
        serverDied = cluster.HasEnded(how);
        info.exit = serverDied ? "died during the run: " + how : cluster.Stop();
    } else if (info.child) {
        std::string how;
        serverDied = server.HasEnded(how);
        info.exit = serverDied ? "died during the run: " + how : server.Stop();
    }

    std::fputs(hvload::FormatTable(options, info, results).c_str(), stdout);
    std::fflush(stdout);
    if (!options.jsonFile.empty()) {
        if (const std::string problem = hvload::WriteJson(options.jsonFile, options, info, results); !problem.empty()) {
            std::fprintf(stderr, "hv-load: %s\n", problem.c_str());
            return 1;
        }
    }
    if (RunFailed(options, results, serverDied)) {
        std::fprintf(stderr, "hv-load: the run failed (see the problems above)\n");
        return 1;
    }
    return 0;
}
