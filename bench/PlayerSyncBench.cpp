// The player sync: the frame cost of a client showing 16 remote players (smoothed toward their streams and
// animated), and the bytes one player's state stream costs per second at the stream rate. An embedded room
// server and two client worlds on the loopback transport; the owner world moves its bodies every frame.
// Prints figures only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include "engine/Engine.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/UpdateManager.h"
#include "game/player/PlayerNetwork.h"
#include "realtime/scene/Network.h"
#include "realtime/server/Server.h"
#include "realtime/transport/LoopbackTransport.h"

namespace {

using realtime::Network;

constexpr float FrameSeconds = 0.02f;
constexpr int RemotePlayers = 16;

/// A server and two worlds in one room, both in a scene with the managed update loop and the player templates.
class Room {
public:
    static constexpr size_t Owner = 0;
    static constexpr size_t Observer = 1;

    bool ok() const { return m_ok; }
    template <class F>
    decltype(auto) With(size_t i, F&& f) {
        engine::World::Scope scope(*m_worlds[i]);
        return f();
    }
    engine::World& world(size_t i) { return *m_worlds[i]; }
    void Tick(size_t i) { m_worlds[i]->Tick(FrameSeconds); }
    void Advance() {
        m_now += FrameSeconds;
        m_server->Poll(m_now);
    }
    void Step() {
        Advance();
        for (auto& world : m_worlds) world->Tick(FrameSeconds);
    }
    template <class F>
    bool RunUntil(F&& done, int maxFrames = 2000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    uint64_t BytesSent(size_t i) {
        return With(i, [] { return Network::client().stats().bytesSent; });
    }

    Room() {
        m_network = realtime::LoopbackNetwork::Create().value();
        realtime::ServerConfig config;
        auto quiet = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_st>());
        m_transport = std::make_unique<realtime::LoopbackServerTransport>(m_network, config.transportConfig());
        m_server = std::make_unique<realtime::RoomServer>(config, *m_transport, quiet);
        m_ok = m_server->Start(m_now, "bench").ok();
        for (size_t i = 0; i < 2; ++i) {
            engine::WorldConfig worldConfig;
            worldConfig.name = "bench" + std::to_string(i);
            worldConfig.persistPrefs = false;
            worldConfig.logLevel = "error";
            worldConfig.assetsDir = std::string(HV_SOURCE_DIR) + "/assets";
            auto world = std::make_unique<engine::World>(worldConfig);
            engine::World::Scope scope(*world);
            realtime::NetworkConfig net;
            net.settings.appVersion = "bench";
            net.settings.nickName = "p" + std::to_string(i);
            net.settings.serverAddress = "bench";
            net.transportFactory = realtime::LoopbackTransportFactory(m_network);
            net.clock = [this] { return m_now; };
            Network::Configure(std::move(net));
            game::RegisterPlayerTemplates(*world);
            engine::GameObject::Create("UpdateManager").AddComponent<game::hv_UpdateManager>();
            m_worlds.push_back(std::move(world));
        }
        for (size_t i = 0; i < 2; ++i) With(i, [] { (void)Network::ConnectUsingSettings(); });
        m_ok = m_ok && RunUntil([&] {
                   return With(0, [] { return Network::isConnectedAndReady(); }) &&
                          With(1, [] { return Network::isConnectedAndReady(); });
               });
        With(0, [] { (void)Network::CreateRoom("bench"); });
        m_ok = m_ok && RunUntil([&] { return With(0, [] { return Network::inRoom(); }); });
        With(1, [] { (void)Network::JoinRoom("bench"); });
        m_ok = m_ok && RunUntil([&] {
                   return With(0, [] { return Network::room().playerCount(); }) == 2 &&
                          With(1, [] { return Network::room().playerCount(); }) == 2;
               });
    }
    ~Room() {
        m_worlds.clear();
        m_server.reset();
        m_transport.reset();
    }

    /// The owner instantiates `count` player bodies; true once the observer has a copy of each.
    bool SpawnBodies(int count) {
        With(Owner, [&] {
            for (int i = 0; i < count; ++i) {
                engine::GameObject* body = Network::Instantiate("Player1", engine::Vector3(float(i) * 2.0f, 0, 0),
                                                                engine::Quaternion::identity());
                if (body) m_bodies.emplace_back(*body->GetComponent<game::hv_PlayerNetwork>());
            }
        });
        return RunUntil([&] { return Copies() == static_cast<size_t>(count); });
    }
    size_t Copies() {
        return With(Observer, [] { return engine::FindObjectsOfType<game::hv_PlayerNetwork>().size(); });
    }
    /// Every owned body walks a circle; the controller's movement values go to the sync.
    void MoveBodies() {
        With(Owner, [&] {
            const float t = static_cast<float>(m_frame++) * FrameSeconds;
            for (size_t i = 0; i < m_bodies.size(); ++i) {
                game::hv_PlayerNetwork* sync = m_bodies[i].get();
                if (!sync) continue;
                const float phase = t + float(i);
                const engine::Vector3 velocity(4.5f * std::cos(phase), 0.0f, 4.5f * std::sin(phase));
                sync->Input.Velocity = velocity;
                sync->Input.State = game::PlayerState::Walking;
                engine::Transform& root = sync->transform();
                root.setPosition(root.position() + velocity * FrameSeconds);
                root.setRotation(engine::Quaternion::Euler(0.0f, phase * 57.3f, 0.0f));
            }
        });
    }

private:
    double m_now = 10.0;
    bool m_ok = false;
    int m_frame = 0;
    std::shared_ptr<realtime::LoopbackNetwork> m_network;
    std::unique_ptr<realtime::LoopbackServerTransport> m_transport;
    std::unique_ptr<realtime::RoomServer> m_server;
    std::vector<std::unique_ptr<engine::World>> m_worlds;
    std::vector<engine::Ref<game::hv_PlayerNetwork>> m_bodies;
};

// The observer's frame with 16 remote copies: records applied, poses smoothed, bodies animated and posed.
void BM_SixteenRemoteCopiesPerFrame(benchmark::State& state) {
    Room room;
    if (!room.ok() || !room.SpawnBodies(RemotePlayers)) return state.SkipWithError("the room did not come up");
    for (int warm = 0; warm < 50; ++warm) {
        room.MoveBodies();
        room.Step();
    }
    for (auto _ : state) {
        state.PauseTiming();
        room.MoveBodies();
        room.Advance();
        room.Tick(Room::Owner);
        state.ResumeTiming();
        room.Tick(Room::Observer);
    }
    state.counters["copies"] = RemotePlayers;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * RemotePlayers);
}
BENCHMARK(BM_SixteenRemoteCopiesPerFrame)->Unit(benchmark::kMicrosecond);

// The same observer frame without copies, for comparison.
void BM_ObserverFrameWithoutCopies(benchmark::State& state) {
    Room room;
    if (!room.ok()) return state.SkipWithError("the room did not come up");
    for (auto _ : state) {
        state.PauseTiming();
        room.Advance();
        room.Tick(Room::Owner);
        state.ResumeTiming();
        room.Tick(Room::Observer);
    }
}
BENCHMARK(BM_ObserverFrameWithoutCopies)->Unit(benchmark::kMicrosecond);

// What one player's stream costs its owner on the wire at the stream rate: the owner's bytes sent over ten
// seconds with one moving body, less the same ten seconds without one (keep-alives, acknowledgements).
void BM_StateStreamBytesPerSecondPerPlayer(benchmark::State& state) {
    constexpr int Frames = static_cast<int>(10.0f / FrameSeconds);
    double bytesPerSecond = 0.0;
    for (auto _ : state) {
        Room room;
        if (!room.ok()) return state.SkipWithError("the room did not come up");
        uint64_t start = room.BytesSent(Room::Owner);
        for (int f = 0; f < Frames; ++f) room.Step();
        const uint64_t idle = room.BytesSent(Room::Owner) - start;
        if (!room.SpawnBodies(1)) return state.SkipWithError("no copy");
        for (int warm = 0; warm < 25; ++warm) room.Step();
        start = room.BytesSent(Room::Owner);
        for (int f = 0; f < Frames; ++f) {
            room.MoveBodies();
            room.Step();
        }
        const uint64_t streaming = room.BytesSent(Room::Owner) - start;
        bytesPerSecond = double(streaming - std::min(streaming, idle)) / 10.0;
    }
    state.counters["bytes/s/player"] = bytesPerSecond;
    state.counters["goal"] = 2048;
}
BENCHMARK(BM_StateStreamBytesPerSecondPerPlayer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
