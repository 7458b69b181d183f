// Allocations of the room server per relayed state, through the real server (RoomServer over UDP on 127.0.0.1):
// one sender streams unreliable states to the others of its room; every C++ allocation made inside the
// server's Poll is counted once warmed up. The goal is 0. (The UDP library's own packets and commands come
// from malloc and are not counted.) Also reports the server's time per relayed state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/logger.h>

#include "realtime/client/Client.h"
#include "realtime/server/Server.h"
#include "realtime/transport/EnetTransport.h"

namespace {

// The replaced operator new keeps its count here: a process-wide counter, switched on only around the server's
// Poll (everything runs on the benchmark's one thread).
bool g_countAllocations = false;
uint64_t g_allocationCount = 0;

void* CountingAllocate(std::size_t size) {
    if (g_countAllocations) ++g_allocationCount;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountingAllocate(size); }
void* operator new[](std::size_t size) { return CountingAllocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace realtime;

constexpr double PumpLimitSeconds = 10.0;
constexpr int WarmUpStates = 300;
constexpr uint8_t StateCode = 1;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// A state record as a game streams it: sequence, time, position, rotation, flags (about 60 bytes).
Value StateRecord(int32_t sequence) {
    return Value(ValueArray{Value(sequence), Value(0.25 * sequence), Value(Vector3{1.0f, 2.0f, 3.0f}),
                            Value(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}), Value(uint8_t{1})});
}

class StateCounter final : public ClientListener {
public:
    void OnEvent(const EventData& event) override { received += event.code == StateCode ? 1 : 0; }
    uint64_t received = 0;
};

/// A server and one room of clients on 127.0.0.1.
class RelayRig {
public:
    explicit RelayRig(int players) : m_transport(Config().transportConfig(), m_quiet), m_server(Config(), m_transport) {
        m_ok = m_server.Start(SteadySeconds(), "127.0.0.1:0").ok();
        m_counters.resize(static_cast<size_t>(players));
        for (int i = 0; m_ok && i < players; ++i) {
            ClientSettings settings;
            settings.appVersion = "relay-bench";
            settings.nickName = "p" + std::to_string(i);
            settings.serverAddress = "127.0.0.1:" + std::to_string(m_transport.boundPort());
            m_clients.push_back(MakeRoomClient(settings, {}, m_quiet));
            m_clients.back()->AddListener(&m_counters[static_cast<size_t>(i)]);
            m_ok = m_clients.back()->ConnectUsingSettings().ok();
        }
        m_ok = m_ok && PumpUntil([&] {
                   for (auto& client : m_clients)
                       if (client->state() != ConnectionState::ConnectedToMaster) return false;
                   return true;
               });
        for (auto& client : m_clients) m_ok = m_ok && client->JoinOrCreateRoom("relay", RoomOptions{}).ok();
        m_ok = m_ok && PumpUntil([&] {
                   for (auto& client : m_clients) {
                       if (!client->inRoom()) return false;
                       if (static_cast<size_t>(client->currentRoom().playerCount()) != m_clients.size()) return false;
                   }
                   return true;
               });
    }

    bool ok() const { return m_ok; }
    uint64_t serverAllocations() const { return m_allocations; }
    double serverSeconds() const { return m_serverSeconds; }
    uint64_t relayed() const { return m_server.stats().traffic.messagesOut; }

    /// The first client sends one state to the others; pumps until each of them has it.
    bool RelayOne() {
        uint64_t target = 0;
        for (size_t i = 1; i < m_counters.size(); ++i) target += m_counters[i].received + 1;
        RaiseEventOptions options;
        options.reliable = false;
        if (!m_clients.front()->RaiseEvent(StateCode, StateRecord(m_sequence++), options)) return false;
        return PumpUntil([&] {
            uint64_t received = 0;
            for (size_t i = 1; i < m_counters.size(); ++i) received += m_counters[i].received;
            return received >= target;
        });
    }

    void ResetCounts() {
        m_allocations = 0;
        m_serverSeconds = 0.0;
    }

private:
    static std::shared_ptr<spdlog::logger> QuietLogger() {
        auto logger = std::make_shared<spdlog::logger>("relay-bench");  // no sinks: the clients say nothing
        logger->set_level(spdlog::level::off);
        return logger;
    }

    static ServerConfig Config() {
        ServerConfig config;
        config.peer.logLevel = "off";
        return config;
    }

    template <class Done>
    bool PumpUntil(Done done) {
        const double end = SteadySeconds() + PumpLimitSeconds;
        while (!done()) {
            if (SteadySeconds() > end) return false;
            for (auto& client : m_clients) client->Service(SteadySeconds());
            const double start = SteadySeconds();
            const uint64_t before = g_allocationCount;
            g_countAllocations = true;
            m_server.Poll(start);
            g_countAllocations = false;
            m_allocations += g_allocationCount - before;
            m_serverSeconds += SteadySeconds() - start;
            if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        return true;
    }

    std::shared_ptr<spdlog::logger> m_quiet = QuietLogger();
    EnetServerTransport m_transport;
    RoomServer m_server;
    std::vector<std::unique_ptr<RoomClient>> m_clients;
    std::vector<StateCounter> m_counters;
    int32_t m_sequence = 0;
    uint64_t m_allocations = 0;
    double m_serverSeconds = 0.0;
    bool m_ok = false;
};

void BM_RelayedStateAllocations(benchmark::State& state) {
    RelayRig rig(static_cast<int>(state.range(0)));
    if (!rig.ok()) return state.SkipWithError("the room did not form");
    for (int i = 0; i < WarmUpStates; ++i)
        if (!rig.RelayOne()) return state.SkipWithError("a state was lost while warming up");
    rig.ResetCounts();
    const uint64_t relayedBefore = rig.relayed();
    int64_t states = 0;
    for (auto _ : state) {
        if (!rig.RelayOne()) return state.SkipWithError("a state was lost");
        ++states;
    }
    const double deliveries = static_cast<double>(rig.relayed() - relayedBefore);
    state.counters["allocs_per_state"] = static_cast<double>(rig.serverAllocations()) / static_cast<double>(states);
    state.counters["allocs_per_delivery"] = static_cast<double>(rig.serverAllocations()) / deliveries;
    state.counters["server_us_per_delivery"] = 1e6 * rig.serverSeconds() / deliveries;
}
BENCHMARK(BM_RelayedStateAllocations)->Arg(2)->Arg(10)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
