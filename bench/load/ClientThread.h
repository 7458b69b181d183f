#pragma once
// The clients of whole rooms, serviced by one thread of their own.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "bench/load/LoadBot.h"
#include "bench/load/LoadOptions.h"
#include "bench/load/LoadResults.h"

namespace spdlog {
class logger;
}

namespace hvload {

/// How the run and its client threads agree on the window, without a lock: each thread counts itself ready
/// when its rooms are full, the run then sets the common start, or abort when a thread failed.
struct WindowSignals {
    std::atomic<int> ready{0};       // threads whose rooms are all full
    std::atomic<bool> abort{false};  // a thread failed its set-up, or the run gave up waiting: stop
    std::atomic<double> start{0.0};  // the window's start (MonotonicNow), set once every thread is ready
};

/// One thread's share of the load: its rooms' clients (each with its own UDP host) and its own results, so
/// sending and receiving touch nothing another thread touches.
class ClientThread {
public:
    /// rooms: the room indices this thread fills; index of threads: spreads the first sends across threads.
    ClientThread(const LoadOptions& options, std::string address, std::vector<int> rooms, int index, int threads,
                 std::shared_ptr<spdlog::logger> logger);
    ~ClientThread();
    ClientThread(const ClientThread&) = delete;
    ClientThread& operator=(const ClientThread&) = delete;

    /// Sets up, waits for the start, sends for the duration, drains, disconnects (all in the calling thread).
    void Run(WindowSignals& signals);
    const LoadResults& results() const { return m_results; }

private:
    bool SetUp(WindowSignals& signals);
    /// Keeps the clients serviced until the start is set and reached; false when aborted instead.
    bool AwaitStart(WindowSignals& signals, double& start);
    void Stream(double start);
    void TearDown();
    /// Services every client at now; false (with the problem recorded) when one has failed.
    bool ServiceAll();

    LoadOptions m_options;
    std::string m_address;
    std::vector<int> m_rooms;
    int m_index = 0;
    int m_threads = 1;
    std::shared_ptr<spdlog::logger> m_logger;
    LoadResults m_results;
    std::vector<std::unique_ptr<LoadBot>> m_bots;
};

}  // namespace hvload
