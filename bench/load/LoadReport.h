#pragma once
// The run's figures as a small table on stdout and, when asked, as a JSON file.
#include <string>

#include "bench/load/LoadOptions.h"
#include "bench/load/LoadRun.h"

namespace hvload {

/// Where the server was and how it ended.
struct ServerInfo {
    std::string address;  // "127.0.0.1:port"
    bool child = false;   // started by hv-load (CPU figures are only known then)
    int pid = 0;          // the child's process id
    std::string exit;     // how the child ended ("" for an external server)
    std::string cluster;  // with --lobby: the servers behind the lobby at address (CPU: all of them)
};

/// The table, one figure per line.
std::string FormatTable(const LoadOptions& options, const ServerInfo& server, const LoadResults& results);
/// Writes the figures as JSON; empty on success, else why it failed.
std::string WriteJson(const std::string& path, const LoadOptions& options, const ServerInfo& server,
                      const LoadResults& results);

}  // namespace hvload
