#include "bench/load/LoadRun.h"

#include <chrono>
#include <thread>
#include <vector>

#include <spdlog/logger.h>

#include "bench/load/ClientThread.h"
#include "bench/load/ServerProcess.h"
#include "bench/load/StateRecord.h"
#include "realtime/protocol/Codec.h"

namespace hvload {

using namespace realtime;

namespace {

/// Sleeps until the monotonic clock reaches at (returns at once when it has).
void SleepUntil(double at) {
    const double left = at - MonotonicNow();
    if (left > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

/// The threads' lead between the start being set and the window opening, seconds: every thread sees the
/// start before it comes, so all open the same window.
constexpr double StartLeadSeconds = 0.05;

}  // namespace

LoadRun::LoadRun(LoadOptions options, std::string address, std::function<std::optional<double>()> serverCpu,
                 std::shared_ptr<spdlog::logger> clientLogger)
        : m_options(std::move(options)), m_address(std::move(address)), m_serverCpu(std::move(serverCpu)),
          m_clientLogger(std::move(clientLogger)) {}

LoadResults LoadRun::Run() {
    LoadResults results;
    {
        // Frame sizes of one state, for the report.
        const Value content = StateContent(0, MonotonicNow(), 0.0);
        RaiseEvent frame;
        frame.code = StateEventCode;
        frame.content = content;
        frame.reliable = false;
        results.stateContentBytes = MeasureValue(content).valueOr(0);
        results.stateFrameBytes = MeasureMessage(frame).valueOr(0);
    }
    const int threadCount = m_options.threadCount();
    results.threads = threadCount;

    std::vector<std::unique_ptr<ClientThread>> shards;
    for (int t = 0; t < threadCount; ++t)
        shards.push_back(std::make_unique<ClientThread>(m_options, m_address, m_options.RoomsOfThread(t), t,
                                                        threadCount, m_clientLogger));
    WindowSignals signals;
    std::vector<std::thread> threads;
    for (auto& shard : shards) threads.emplace_back([&signals, &shard] { shard->Run(signals); });

    // Each thread has the set-up time-out of its own; a second more here, then every thread is told to stop.
    const double setupDeadline = MonotonicNow() + m_options.setupTimeoutSeconds + 1.0;
    while (signals.ready.load() < threadCount && !signals.abort.load()) {
        if (MonotonicNow() >= setupDeadline) {
            signals.abort.store(true);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!signals.abort.load()) {
        const double start = MonotonicNow() + StartLeadSeconds;
        const double end = start + m_options.durationSeconds;
        signals.start.store(start);
        SleepUntil(start);
        const std::optional<double> serverCpuStart = m_serverCpu ? m_serverCpu() : std::nullopt;
        const double ownCpuStart = OwnCpuSeconds();
        // Ends early when a thread has failed (its clients stop, the figures would mean nothing).
        while (MonotonicNow() < end && !signals.abort.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        results.windowSeconds = MonotonicNow() - start;
        results.generatorCpuSeconds = OwnCpuSeconds() - ownCpuStart;
        const std::optional<double> serverCpuEnd = m_serverCpu ? m_serverCpu() : std::nullopt;
        if (serverCpuStart && serverCpuEnd) results.serverCpuSeconds = *serverCpuEnd - *serverCpuStart;
    }
    for (std::thread& thread : threads) thread.join();

    results.setupComplete = true;
    for (auto& shard : shards) {
        results.setupComplete = results.setupComplete && shard->results().setupComplete;
        results.MergeThread(shard->results());
    }
    return results;
}

}  // namespace hvload
