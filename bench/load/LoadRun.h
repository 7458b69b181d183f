#pragma once
// The clients of one run on their threads: set up, one common sending window, the merged figures.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bench/load/LoadOptions.h"
#include "bench/load/LoadResults.h"

namespace spdlog {
class logger;
}

namespace hvload {

/// One run against a server at address ("127.x.y.z:port"). serverCpu reads the server's CPU seconds so far
/// (nullopt for a server whose CPU cannot be read). The clients run on options.threadCount() threads of
/// whole rooms each; the calling thread only marks the window and reads the CPU figures.
class LoadRun {
public:
    LoadRun(LoadOptions options, std::string address, std::function<std::optional<double>()> serverCpu,
            std::shared_ptr<spdlog::logger> clientLogger);

    /// Sets up, sends for the duration, drains, disconnects. Always returns within setup time-out + duration
    /// + drain + a few seconds of disconnecting.
    LoadResults Run();

private:
    LoadOptions m_options;
    std::string m_address;
    std::function<std::optional<double>()> m_serverCpu;
    std::shared_ptr<spdlog::logger> m_clientLogger;
};

}  // namespace hvload
