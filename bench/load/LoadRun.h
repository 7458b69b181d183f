#pragma once
// The clients of one run: connect, fill the rooms, stream states and echo probes, count what arrives.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/load/LatencyHistogram.h"
#include "bench/load/LoadOptions.h"

namespace spdlog {
class logger;
}

namespace hvload {

/// Event codes of the load (below the codes the scene layer reserves).
inline constexpr uint8_t StateEventCode = 1;
inline constexpr uint8_t ProbeEventCode = 2;

/// What a run measured. Deliveries count state messages received by clients during the sending window and
/// the drain; the expected count is every state sent times the other players of its room.
struct LoadResults {
    bool setupComplete = false;    // every client connected and every room was full before sending began
    double setupSeconds = 0.0;     // connecting and filling the rooms took this long
    double windowSeconds = 0.0;    // measured length of the sending window (wall clock)
    size_t stateContentBytes = 0;  // encoded size of one state's content
    size_t stateFrameBytes = 0;    // encoded size of the client's RaiseEvent frame carrying it

    uint64_t statesSent = 0;
    uint64_t statesRefused = 0;  // RaiseEvent refused locally (not connected, not encodable...)
    uint64_t expectedDeliveries = 0;
    uint64_t delivered = 0;
    uint64_t malformedStates = 0;   // received state events whose content was not the record sent
    LatencyHistogram stateLatency;  // one way, sender's send to receiver's Service, seconds

    uint64_t probesSent = 0;
    uint64_t probesAnswered = 0;
    LatencyHistogram probeRoundTrip;     // reliable probe to the sender itself through the server, seconds
    double meanClientPingSeconds = 0.0;  // mean of the clients' smoothed Ping/Pong round trips (0: none)

    std::optional<double> serverCpuSeconds;  // child server CPU during the window; nullopt: not known
    double generatorCpuSeconds = 0.0;        // this process's CPU during the window
    double servicePassesPerSecond = 0.0;     // passes over all clients per second during the window
    std::vector<std::string> problems;       // set-up failures, lost connections, refusals

    double deliveryRatio() const {
        return expectedDeliveries ? static_cast<double>(delivered) / static_cast<double>(expectedDeliveries) : 0.0;
    }
    /// Server CPU per delivered state message, microseconds; nullopt when the server's CPU is not known.
    std::optional<double> serverMicrosPerDelivery() const {
        if (!serverCpuSeconds || delivered == 0) return std::nullopt;
        return 1e6 * *serverCpuSeconds / static_cast<double>(delivered);
    }
    double deliveredPerSecond() const {
        return windowSeconds > 0.0 ? static_cast<double>(delivered) / windowSeconds : 0.0;
    }
};

/// One run against a server at address ("127.x.y.z:port"). serverCpu reads the server's CPU seconds so far
/// (returns nullopt for a server whose process is not ours). All clients live in the calling thread.
class LoadRun {
public:
    LoadRun(LoadOptions options, std::string address, std::function<std::optional<double>()> serverCpu,
            std::shared_ptr<spdlog::logger> clientLogger);
    ~LoadRun();
    LoadRun(const LoadRun&) = delete;
    LoadRun& operator=(const LoadRun&) = delete;

    /// Sets up, sends for the duration, drains, disconnects. Always returns within setup time-out + duration
    /// + drain + a few seconds of disconnecting.
    LoadResults Run();

private:
    class Bot;

    bool SetUp(LoadResults& results);
    void Stream(LoadResults& results);
    void TearDown();

    LoadOptions m_options;
    std::string m_address;
    std::function<std::optional<double>()> m_serverCpu;
    std::shared_ptr<spdlog::logger> m_clientLogger;
    std::vector<std::unique_ptr<Bot>> m_bots;
};

}  // namespace hvload
