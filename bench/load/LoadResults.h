#pragma once
// What a run measured, summed over its client threads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/load/LatencyHistogram.h"

namespace hvload {

/// What a run measured. Deliveries count state messages received by clients during the sending window and
/// the drain; the expected count is every state sent times the other players of its room. Each client thread
/// fills its own; the run merges them when the threads have ended.
struct LoadResults {
    bool setupComplete = false;    // every client connected and every room was full before sending began
    double setupSeconds = 0.0;     // connecting and filling the rooms took this long (the slowest thread)
    double windowSeconds = 0.0;    // measured length of the sending window (wall clock)
    size_t stateContentBytes = 0;  // encoded size of one state's content
    size_t stateFrameBytes = 0;    // encoded size of the client's RaiseEvent frame carrying it
    int threads = 1;               // client threads of the run

    uint64_t statesSent = 0;
    uint64_t statesRefused = 0;  // RaiseEvent refused locally (not connected, not encodable...)
    uint64_t expectedDeliveries = 0;
    uint64_t delivered = 0;
    uint64_t malformedStates = 0;   // received state events whose content was not the record sent
    LatencyHistogram stateLatency;  // one way, sender's send to receiver's Service, seconds

    uint64_t probesSent = 0;
    uint64_t probesAnswered = 0;
    LatencyHistogram probeRoundTrip;  // reliable probe to the sender itself through the server, seconds
    double clientPingSum = 0.0;       // sum of the clients' smoothed Ping/Pong round trips, seconds
    uint64_t clientsPinged = 0;       // clients that had a Pong

    std::optional<double> serverCpuSeconds;  // server CPU during the window; nullopt: not known
    double generatorCpuSeconds = 0.0;        // this process's CPU (every thread) during the window
    uint64_t servicePasses = 0;              // passes over its clients of the slowest thread during the window
    int threadsMerged = 0;                   // client threads merged into these results
    std::vector<std::string> problems;       // set-up failures, lost connections, refusals

    /// Adds what one client thread counted (counters, histograms, problems; the slowest thread's passes
    /// and set-up time). The run's own figures (window, CPU, sizes, threads) stay as they are.
    void MergeThread(const LoadResults& thread);

    double deliveryRatio() const {
        return expectedDeliveries ? static_cast<double>(delivered) / static_cast<double>(expectedDeliveries) : 0.0;
    }
    double meanClientPingSeconds() const {
        return clientsPinged ? clientPingSum / static_cast<double>(clientsPinged) : 0.0;
    }
    /// Server CPU per delivered state message, microseconds; nullopt when the server's CPU is not known.
    std::optional<double> serverMicrosPerDelivery() const {
        if (!serverCpuSeconds || delivered == 0) return std::nullopt;
        return 1e6 * *serverCpuSeconds / static_cast<double>(delivered);
    }
    /// This process's CPU per delivered state message, microseconds; nullopt when nothing was delivered.
    std::optional<double> generatorMicrosPerDelivery() const {
        if (delivered == 0) return std::nullopt;
        return 1e6 * generatorCpuSeconds / static_cast<double>(delivered);
    }
    double deliveredPerSecond() const {
        return windowSeconds > 0.0 ? static_cast<double>(delivered) / windowSeconds : 0.0;
    }
    double servicePassesPerSecond() const {
        return windowSeconds > 0.0 ? static_cast<double>(servicePasses) / windowSeconds : 0.0;
    }
};

}  // namespace hvload
