/*
 * Drives the clients of whole rooms from one calling thread: it connects them, waits until each
 * sits in a full room, waits for the common start, streams for the window and its drain, then
 * disconnects. Figures and problems go into the thread's own m_results, and other threads are
 * reached only through the atomics of WindowSignals. A failed set-up or wait raises abort, and
 * TearDown follows on every path through Run.
 */
#include "bench/load/ClientThread.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "bench/load/StateRecord.h"

namespace hvload {

ClientThread::ClientThread(const LoadOptions& options, std::string address, std::vector<int> rooms, int index,
                           int threads, std::shared_ptr<spdlog::logger> logger)
        : m_options(options), m_address(std::move(address)), m_rooms(std::move(rooms)), m_index(index),
          m_threads(threads), m_logger(std::move(logger)) {}

ClientThread::~ClientThread() = default;

void ClientThread::Run(WindowSignals& signals) {
    double start = 0.0;
    if (SetUp(signals)) {
        signals.ready.fetch_add(1);
        if (AwaitStart(signals, start))
            Stream(start);
        else
            signals.abort.store(true);
    } else {
        signals.abort.store(true);
    }
    TearDown();
}

// Stops at the first client with a problem, so the clients after it miss this pass. The callers
// then give up the whole run.
bool ClientThread::ServiceAll() {
    for (auto& bot : m_bots) {
        bot->Service(MonotonicNow());
        if (!bot->problem().empty()) {
            m_results.problems.push_back(bot->problem());
            return false;
        }
    }
    return true;
}

bool ClientThread::SetUp(WindowSignals& signals) {
    const double start = MonotonicNow();
    // Each bot keeps a reference to m_results, so it must not outlive this object.
    for (int room : m_rooms)
        for (int seat = 0; seat < m_options.playersPerRoom; ++seat)
            m_bots.push_back(std::make_unique<LoadBot>(m_options, m_address, room, seat, m_results, m_logger));
    for (auto& bot : m_bots) {
        bot->client().Service(MonotonicNow());
        if (auto connecting = bot->client().ConnectUsingSettings(); !connecting) {
            m_results.problems.push_back(
                    fmt::format("{}: cannot connect: {}", bot->client().nickName(), connecting.error().ToString()));
            return false;
        }
    }
    // Counted from before the bots were built, so building and connecting them use up part of the
    // timeout.
    const double deadline = start + m_options.setupTimeoutSeconds;
    const auto pause = std::chrono::microseconds(m_options.sleepMicros);
    while (MonotonicNow() < deadline && !signals.abort.load()) {
        if (!ServiceAll()) return false;
        // Counted anew in each pass, because a seated client counts as unseated again when a
        // player leaves its room.
        size_t seated = 0;
        for (auto& bot : m_bots) seated += bot->isSeated() ? 1 : 0;
        if (seated == m_bots.size()) {
            m_results.setupComplete = true;
            m_results.setupSeconds = MonotonicNow() - start;
            return true;
        }
        std::this_thread::sleep_for(pause);
    }
    if (signals.abort.load()) return false;  // another thread's failure: its problem is the one to report
    size_t seated = 0;
    for (auto& bot : m_bots) seated += bot->isSeated() ? 1 : 0;
    m_results.problems.push_back(fmt::format("set-up did not finish within {} s: {} of {} clients of a thread in "
                                             "full rooms",
                                             m_options.setupTimeoutSeconds, seated, m_bots.size()));
    return false;
}

bool ClientThread::AwaitStart(WindowSignals& signals, double& start) {
    const auto pause = std::chrono::microseconds(m_options.sleepMicros);
    for (;;) {
        // Checked before the start, so an abort wins even when the start has already been reached.
        if (signals.abort.load()) return false;
        start = signals.start.load();
        // A start of 0 means not set yet; without the first test the window would open at once.
        if (start > 0.0 && MonotonicNow() >= start) return true;
        if (!ServiceAll()) return false;
        std::this_thread::sleep_for(pause);
    }
}

void ClientThread::Stream(double start) {
    const double stateInterval = 1.0 / m_options.statesPerSecond;
    const double probeInterval = m_options.probesPerSecond > 0.0 ? 1.0 / m_options.probesPerSecond : 0.0;
    const auto pause = std::chrono::microseconds(m_options.sleepMicros);
    const size_t botCount = m_bots.size();
    const double end = start + m_options.durationSeconds;
    // Sending ends at end, but servicing goes on until stop, so that states still on their way are
    // counted as delivered.
    const double stop = end + m_options.drainSeconds;

    // Client i of thread t starts at (i + t / threads) / clients of one interval: evenly spread over all threads.
    for (size_t i = 0; i < botCount; ++i) {
        // With 4 clients on each of 2 threads, thread 0 gets 0, 0.25, 0.5 and 0.75 and thread 1
        // gets 0.125, 0.375, 0.625 and 0.875.
        const double spread =
                (static_cast<double>(i) + static_cast<double>(m_index) / m_threads) / static_cast<double>(botCount);
        m_bots[i]->StartWindow(start, spread, stateInterval, probeInterval);
    }
    for (double now = MonotonicNow(); now < stop; now = MonotonicNow()) {
        const bool sending = now < end;
        for (auto& bot : m_bots) {
            // Read again for each bot: a time taken once per pass would be stale for the later
            // bots and make their latencies too small.
            const double botNow = MonotonicNow();
            if (sending) bot->SendDue(botNow, end, stateInterval, probeInterval);
            bot->Service(botNow);
        }
        if (sending) ++m_results.servicePasses;
        std::this_thread::sleep_for(pause);
    }

    // Each accepted state should reach everyone else in the room: 6,000 states in rooms of 10 make
    // 54,000 deliveries. Refused states are not expected.
    m_results.expectedDeliveries = m_results.statesSent * static_cast<uint64_t>(m_options.playersPerRoom - 1);
    for (auto& bot : m_bots) {
        // Problems are gathered only here, so a client failing in the window does not stop the
        // others.
        if (!bot->problem().empty()) m_results.problems.push_back(bot->problem());
        if (bot->client().stats().pongsReceived > 0) {
            m_results.clientPingSum += bot->client().roundTripSeconds();
            ++m_results.clientsPinged;
        }
    }
}

void ClientThread::TearDown() {
    for (auto& bot : m_bots) {
        // Must come before Disconnect, or the bot would record its own disconnect as a problem.
        bot->setLeaving();
        bot->client().Disconnect();
    }
    const double deadline = MonotonicNow() + 2.0;
    while (MonotonicNow() < deadline) {
        bool allDown = true;
        for (auto& bot : m_bots) {
            // Services the client directly, not through the bot, so a client that connects only
            // now does not ask for a room.
            bot->client().Service(MonotonicNow());
            allDown = allDown && !bot->client().isConnected();
        }
        if (allDown) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_bots.clear();
}

}  // namespace hvload
