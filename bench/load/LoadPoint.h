#pragma once
// One load point end to end: the machine's limits, the server (started here or given), the run, the verdict.
#include <memory>
#include <string>

#include "bench/load/LoadOptions.h"
#include "bench/load/LoadResults.h"

namespace spdlog {
class logger;
}

namespace hvload {

/// Where the server was and how it ended.
struct ServerInfo {
    std::string address;  // "127.0.0.1:port"
    bool child = false;   // started by hv-load
    int pid = 0;          // the child's (or the given external server's) process id; 0: not known
    std::string exit;     // how the child ended ("" for an external server)
    std::string cluster;  // with --lobby: the servers behind the lobby at address (CPU: all of them)
};

/// What one point gave.
struct PointOutcome {
    ServerInfo server;
    LoadResults results;
    bool serverDied = false;
    std::string problem;  // why the point could not run at all (limits, the server did not start); empty: it ran

    /// A functional failure (never a speed judgement): it could not run, set-up failed, a client fell out,
    /// the server died, or nothing came through at all.
    bool failed(const LoadOptions& options) const;
};

/// Runs one point with these options: checks the machine's limits, starts hv-server unless options.server
/// names one, runs the clients, stops the server.
PointOutcome RunPoint(const LoadOptions& options, std::shared_ptr<spdlog::logger> clientLogger);

}  // namespace hvload
