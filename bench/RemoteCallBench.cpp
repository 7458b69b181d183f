// Remote calls per second through the scene layer, an embedded room server and the loopback transport, with
// eight client worlds in one room. Prints figures only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include "engine/Engine.h"
#include "realtime/scene/Network.h"
#include "realtime/server/Server.h"
#include "realtime/transport/LoopbackTransport.h"

namespace {

using realtime::Network;
using realtime::NetworkView;
using realtime::RpcTarget;

// Measures how fast remote calls get from sending worlds through the server to the counting
// components in the receiving worlds. The room fixture joins the server and the worlds over a
// shared loopback network and a simulated clock that moves only when it steps. Each benchmark
// iteration reads the running total of received calls, adds what its batch must produce, sends,
// then steps until the total reaches that target. Building the room happens before the timed loop,
// so connecting and joining are not in the figures.
constexpr size_t ClientCount = 8;
constexpr float FrameSeconds = 0.02f;

/// Counts the calls it takes.
class Sink final : public realtime::NetworkBehaviour {
public:
    // The name given here must match the one Send passes to RPC, because calls are addressed by
    // this string.
    Sink() { RegisterRpc("Hit", &Sink::Hit); }
    // Runs up over the life of the room and is never reset, so callers compare against an earlier
    // total.
    uint64_t received = 0;
    void Hit(int32_t damage, const engine::Vector3& where) {
        (void)damage;
        (void)where;
        ++received;
    }
};

/// An embedded server and eight worlds in one room, each with the scene view 1 holding a Sink.
class Room {
public:
    bool ok() const { return m_ok; }
    template <class F>
    decltype(auto) With(size_t i, F&& f) {
        // The Network functions are static and act on the current world, so world i is made
        // current for as long as f runs.
        engine::World::Scope scope(*m_worlds[i]);
        return f();
    }
    // The clock moves before anything reads it, so the server's poll and the worlds' ticks in one
    // step see the same time.
    void Step() {
        m_now += FrameSeconds;
        m_server->Poll(m_now);
        for (auto& world : m_worlds) world->Tick(FrameSeconds);
    }
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step. The default of 2000 frames at 0.02 s gives up after 40 simulated
    // seconds.
    template <class F>
    bool RunUntil(F&& done, int maxFrames = 2000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    Room() {
        m_network = realtime::LoopbackNetwork::Create().value();
        realtime::ServerConfig config;
        // The bench pushes far more than a game would through simulated time: no rate limits.
        config.peer.rateLimit.framesPerSecond = 1e7;
        config.peer.rateLimit.frameBurst = 1e8;
        config.peer.rateLimit.bytesPerSecond = 1e10;
        config.peer.rateLimit.byteBurst = 1e11;
        config.peer.rateLimitDisconnectAfter = 0;
        auto quiet = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_st>());
        m_transport = std::make_unique<realtime::LoopbackServerTransport>(m_network, config.transportConfig());
        m_server = std::make_unique<realtime::RoomServer>(config, *m_transport, quiet);
        auto started = m_server->Start(m_now, "bench");
        m_ok = started.ok();
        // The error is read only after a failed start. Setup still runs on, but with m_ok false
        // the && skips each later wait instead of stepping through all its frames.
        if (!m_ok) std::fprintf(stderr, "server start: %s\n", started.error().message.c_str());
        for (size_t i = 0; i < ClientCount; ++i) {
            engine::WorldConfig worldConfig;
            worldConfig.name = "bench" + std::to_string(i);
            worldConfig.persistPrefs = false;
            worldConfig.logLevel = "error";
            auto world = std::make_unique<engine::World>(worldConfig);
            engine::World::Scope scope(*world);
            realtime::NetworkConfig net;
            net.settings.appVersion = "bench";
            net.settings.nickName = "p" + std::to_string(i);
            // Must be the name the server was started with, since the loopback network finds the
            // server by it.
            net.settings.serverAddress = "bench";
            net.transportFactory = realtime::LoopbackTransportFactory(m_network);
            // Reads m_now through this, so the Room must stay at its address for as long as the
            // worlds live.
            net.clock = [this] { return m_now; };
            Network::Configure(std::move(net));
            engine::GameObject& target = engine::GameObject::Create("Target");
            // Each world gives its view the same ID, which is how a call sent on one world's view
            // finds the matching object in the others.
            target.AddComponent<NetworkView>().setViewID(1);
            m_sinks.emplace_back(target.AddComponent<Sink>());
            m_views.emplace_back(*target.GetComponent<NetworkView>());
            // Only the pointer moves; the World stays where it is on the heap, so scope still
            // refers to a live world when it ends with this iteration.
            m_worlds.push_back(std::move(world));
        }
        for (size_t i = 0; i < ClientCount; ++i) With(i, [] { (void)Network::ConnectUsingSettings(); });
        m_ok = m_ok && RunUntil([&] {
                   for (size_t i = 0; i < ClientCount; ++i)
                       if (!With(i, [] { return Network::isConnectedAndReady(); })) return false;
                   return true;
               });
        With(0, [] { (void)Network::CreateRoom("bench"); });
        m_ok = m_ok && RunUntil([&] { return With(0, [] { return Network::inRoom(); }); });
        // The room exists by now because the creator was waited for. The others join one after
        // another, each waiting until it is inside.
        for (size_t i = 1; i < ClientCount; ++i) {
            With(i, [] { (void)Network::JoinRoom("bench"); });
            m_ok = m_ok && RunUntil([&] { return With(i, [] { return Network::inRoom(); }); });
        }
        // Being in the room does not show that a client has heard of the later joiners, so the
        // wait ends only when all eight worlds count eight players.
        m_ok = m_ok && RunUntil([&] {
                   for (size_t i = 0; i < ClientCount; ++i)
                       if (With(i, [] { return Network::room().playerCount(); }) != static_cast<int>(ClientCount))
                           return false;
                   return true;
               });
    }
    // The references go before the worlds that own their components, and the worlds before the
    // server they talk to. The server was built on *m_transport, so the transport must outlive it.
    ~Room() {
        m_views.clear();
        m_sinks.clear();
        m_worlds.clear();
        m_server.reset();
        m_transport.reset();
    }

    void Send(size_t from, RpcTarget target, int calls) {
        With(from, [&] {
            for (int c = 0; c < calls; ++c) m_views[from]->RPC("Hit", target, c, engine::Vector3{1, 2, 3});
        });
    }
    // Sums over all worlds, including the sender's own; a reference whose component is gone counts
    // as zero.
    uint64_t Received() const {
        uint64_t total = 0;
        for (const auto& sink : m_sinks) total += sink ? sink->received : 0;
        return total;
    }

private:
    double m_now = 10.0;
    bool m_ok = false;
    std::shared_ptr<realtime::LoopbackNetwork> m_network;
    std::unique_ptr<realtime::LoopbackServerTransport> m_transport;
    std::unique_ptr<realtime::RoomServer> m_server;
    std::vector<std::unique_ptr<engine::World>> m_worlds;
    std::vector<engine::Ref<Sink>> m_sinks;
    std::vector<engine::Ref<NetworkView>> m_views;
};

// One client sends a batch of calls to the others; the batch is done when all seven have run every call.
void BM_RemoteCallsOneSender(benchmark::State& state) {
    Room room;
    if (!room.ok()) return state.SkipWithError("the room did not come up");
    const int batch = static_cast<int>(state.range(0));
    uint64_t calls = 0;
    for (auto _ : state) {
        // Others leaves out the sender, so a batch of 10 must raise the total by 10 * 7 = 70.
        const uint64_t target = room.Received() + uint64_t(batch) * (ClientCount - 1);
        room.Send(0, RpcTarget::Others, batch);
        if (!room.RunUntil([&] { return room.Received() >= target; })) return state.SkipWithError("calls were lost");
        calls += uint64_t(batch);
    }
    state.SetItemsProcessed(static_cast<int64_t>(calls));
    state.counters["deliveries/s"] = benchmark::Counter(double(calls) * (ClientCount - 1), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RemoteCallsOneSender)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Every client sends a batch to All (run at once locally, relayed to the seven others).
void BM_RemoteCallsEverySender(benchmark::State& state) {
    Room room;
    if (!room.ok()) return state.SkipWithError("the room did not come up");
    const int batch = static_cast<int>(state.range(0));
    uint64_t calls = 0;
    for (auto _ : state) {
        // Must be read before sending, because All runs the sender's own copy inside Send. A batch
        // of 10 gives 10 * 8 senders * 8 receivers = 640.
        const uint64_t target = room.Received() + uint64_t(batch) * ClientCount * ClientCount;
        for (size_t i = 0; i < ClientCount; ++i) room.Send(i, RpcTarget::All, batch);
        if (!room.RunUntil([&] { return room.Received() >= target; })) return state.SkipWithError("calls were lost");
        calls += uint64_t(batch) * ClientCount;
    }
    state.SetItemsProcessed(static_cast<int64_t>(calls));
    // calls already covers all eight senders, so one more factor of eight gives the deliveries: 80
    // calls make 640. kIsRate divides that by the measured time.
    state.counters["deliveries/s"] = benchmark::Counter(double(calls) * ClientCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RemoteCallsEverySender)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
