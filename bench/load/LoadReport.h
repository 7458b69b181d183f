#pragma once
// The run's figures as a small table on stdout and, when asked, as a JSON file.
#include <string>

#include "bench/load/LoadOptions.h"
#include "bench/load/LoadPoint.h"
#include "bench/load/LoadResults.h"

namespace hvload {

/// The table, one figure per line.
std::string FormatTable(const LoadOptions& options, const ServerInfo& server, const LoadResults& results);
/// Writes the figures as JSON; empty on success, else why it failed.
std::string WriteJson(const std::string& path, const LoadOptions& options, const ServerInfo& server,
                      const LoadResults& results);

}  // namespace hvload
