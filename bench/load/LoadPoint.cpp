/*
 * Takes one load point from the machine's limits to an outcome. A server is chosen in one of three
 * ways: a lobby cluster, a single child, or an address given by the user. Each way fills in the
 * address to dial and, where it can, a function that reads the server's CPU time, so the run
 * itself need not know which was chosen. Servers started here are asked whether they have ended
 * before they are stopped.
 */
#include "bench/load/LoadPoint.h"

#include <functional>
#include <optional>

#include <fmt/format.h>

#include "bench/load/LoadRun.h"
#include "bench/load/LobbyCluster.h"
#include "bench/load/MachineLimits.h"
#include "bench/load/ServerProcess.h"
#include "realtime/server/ServerConfig.h"

namespace hvload {
namespace {

/// Why the server would refuse the launch's sizes (its own rule, e.g. the most players one server holds), so a
/// point it cannot carry says so instead of "the server exited".
std::string ServerRefusal(const ServerLaunch& launch) {
    // Fills a default configuration with the two sizes and lets the server's own Validate() judge
    // it, so the limits are not repeated here. Just the first finding is reported.
    realtime::ServerConfig config;
    config.maxRooms = static_cast<size_t>(launch.maxRooms);
    config.maxPlayers = static_cast<size_t>(launch.maxPlayers);
    const std::vector<std::string> problems = config.Validate();
    return problems.empty() ? std::string() : "hv-server refuses this size: " + problems.front();
}

/// The hv-server (or each room server of a lobby cluster) the bench starts for this point.
ServerLaunch LaunchFor(const LoadOptions& options) {
    ServerLaunch launch;
    launch.binary = options.serverBinary;
    launch.maxRooms = options.rooms;
    // The server is sized to exactly this load, with no spare seats.
    launch.maxPlayers = options.clientCount();
    launch.logLevel = options.serverLogLevel;
    launch.pollTickMicros = options.serverPollTickMicros;
    return launch;
}

}  // namespace

bool PointOutcome::failed(const LoadOptions& options) const {
    // Unanswered probes count as a failure when some were sent and none came back; a run with
    // probes switched off, or too short to send one, is not blamed for it.
    return !problem.empty() || !results.setupComplete || !results.problems.empty() || serverDied ||
           results.statesSent == 0 || results.delivered == 0 || results.malformedStates > 0 ||
           (options.probesPerSecond > 0.0 && results.probesSent > 0 && results.probesAnswered == 0);
}

PointOutcome RunPoint(const LoadOptions& options, std::shared_ptr<spdlog::logger> clientLogger) {
    PointOutcome outcome;
    // Both limits are looked at before a process is started, so an early return leaves nothing to
    // stop.
    outcome.problem = EnsureFileLimit(options.clientCount());
    if (outcome.problem.empty()) outcome.problem = CheckLocalPorts(options.clientCount());
    if (!outcome.problem.empty()) return outcome;

    // Declared ahead of the branches because the CPU functions below hold references to them and
    // the run calls those later; both must outlive it.
    ServerProcess server;
    LobbyCluster cluster;
    // Stays empty for an external server without a process id, which leaves its CPU unknown.
    std::function<std::optional<double>()> serverCpu;
    if (options.lobby) {
        const ServerLaunch launch = LaunchFor(options);
        outcome.problem = ServerRefusal(launch);
        if (!outcome.problem.empty()) return outcome;
        if (std::string problem = cluster.Start(options.redisBinary, options.roomServers, launch); !problem.empty()) {
            outcome.problem = std::move(problem);
            return outcome;
        }
        outcome.server.address = cluster.lobbyAddress();
        outcome.server.cluster = fmt::format("lobby and {} room server{} on redis", options.roomServers,
                                             options.roomServers == 1 ? "" : "s");
        outcome.server.child = true;
        outcome.server.pid = cluster.lobbyPid();
        serverCpu = [&cluster] { return cluster.CpuSeconds(); };
    } else if (options.server.empty()) {
        const ServerLaunch launch = LaunchFor(options);
        outcome.problem = ServerRefusal(launch);
        if (!outcome.problem.empty()) return outcome;
        if (std::string problem = server.Start(launch); !problem.empty()) {
            outcome.problem = std::move(problem);
            return outcome;
        }
        outcome.server.address = server.address();
        outcome.server.child = true;
        outcome.server.pid = server.pid();
        serverCpu = [&server] { return server.CpuSeconds(); };
    } else {
        // An address that fails validation would come back empty here, its reason dropped, so
        // Validate() must have passed first.
        outcome.server.address = LoopbackDialAddress(options.server).address;  // validated by the caller
        outcome.server.pid = options.serverPid;
        if (options.serverPid > 0) serverCpu = [pid = options.serverPid] { return ProcessCpuSeconds(pid); };
    }

    LoadRun run(options, outcome.server.address, serverCpu, std::move(clientLogger));
    outcome.results = run.Run();

    if (options.lobby) {
        std::string how;
        // Must come before Stop(): once the servers are told to end, an ended process no longer
        // means that it died during the run.
        outcome.serverDied = cluster.HasEnded(how);
        outcome.server.exit = outcome.serverDied ? "died during the run: " + how : cluster.Stop();
    } else if (outcome.server.child) {
        std::string how;
        outcome.serverDied = server.HasEnded(how);
        outcome.server.exit = outcome.serverDied ? "died during the run: " + how : server.Stop();
    }
    return outcome;
}

}  // namespace hvload
