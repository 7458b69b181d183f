#pragma once
// An embedded room server on a loopback network and N client worlds, each with its own in-memory stored
// settings and its own NetworkSystem, stepped together with one fixed dt on one shared clock. For scene-layer,
// game and end-to-end tests:
//
//     hvtest::NetHarness net({.clients = 3, .setupWorld = RegisterContent});
//     ASSERT_TRUE(net.JoinAll("arena"));          // connects, client 0 creates, the others join
//     net.Use(0);
//     auto* body = realtime::Network::Instantiate("Player", {0, 0, 0}, engine::Quaternion::identity());
//     ASSERT_TRUE(net.RunUntil([&] { return net.Count<PlayerBody>(2) == 1; }, 2.0));
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "realtime/client/Client.h"
#include "realtime/scene/Network.h"
#include "realtime/server/Server.h"
#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/LoopbackTransport.h"

namespace spdlog {
class logger;
}

namespace hvtest {

struct NetHarnessConfig {
    size_t clients = 2;
    /// Latency, jitter, loss and duplicates of the loopback network, from a seed.
    realtime::LoopbackConditions conditions{};
    realtime::ServerConfig server{};
    std::string address = "arena";  // the loopback server's name
    std::string appVersion = "net-harness";
    float dt = 0.02f;             // s, every world's frame and the shared clock's step
    double startSeconds = 100.0;  // the shared clock's first value (not 0, so offsets show)
    bool quietLogs = true;        // the server logs warnings and errors only
    /// Runs once per client world, with that world current, before anything connects: register templates
    /// and scenes there (the same content in every world).
    std::function<void(engine::World& world, size_t index)> setupWorld;
};

/// Client i's settings: nick name "Player<i+1>", the harness's address and version, short time-outs.
realtime::ClientSettings NetHarnessClientSettings(size_t index, const NetHarnessConfig& config);

class NetHarness {
public:
    explicit NetHarness(NetHarnessConfig config = {});
    ~NetHarness();
    NetHarness(const NetHarness&) = delete;
    NetHarness& operator=(const NetHarness&) = delete;

    size_t clientCount() const { return m_clients.size(); }
    /// Client i's world.
    engine::World& client(size_t index) { return *m_clients.at(index).world; }
    realtime::NetworkSystem& net(size_t index);
    realtime::RoomClient& roomClient(size_t index) { return net(index).client(); }
    /// Makes client i's world current (until the next Use); client 0 is current at first.
    void Use(size_t index);
    size_t current() const { return m_current; }
    /// Runs f with client i's world current, then restores the current one.
    template <class F>
    decltype(auto) With(size_t index, F&& f) {
        engine::World::Scope scope(client(index));
        return f();
    }

    realtime::RoomServer& server() { return *m_server; }
    realtime::LoopbackNetwork& network() { return *m_network; }
    /// The shared clock, seconds.
    double now() const { return m_now; }
    float dt() const { return m_config.dt; }

    /// Each frame: the clock advances by dt, the server polls, every client world ticks (in index order).
    void Step(int frames = 1);
    void StepSeconds(double seconds);
    /// Steps until done() or maxSeconds of simulated time; returns done().
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0);
    /// Stops (or resumes) ticking one client world, as if its process hung.
    void SetTicking(size_t index, bool ticking) { m_clients.at(index).ticking = ticking; }

    bool Connect(size_t index);
    bool ConnectAll();
    /// Client i creates the room (connecting first when needed) and waits until it is in it.
    bool CreateRoom(size_t index, const std::string& roomName, const realtime::RoomOptions& options = {});
    /// Client i joins (connecting first when needed) and waits until everyone in the room sees it.
    bool JoinRoom(size_t index, const std::string& roomName);
    /// Client 0 creates the room, the others join in index order.
    bool JoinAll(const std::string& roomName, const realtime::RoomOptions& options = {});
    /// Waits until every client in the room sees `count` players.
    bool WaitForPlayers(int count, double maxSeconds = 10.0);
    /// Every client in a room loads the scene with Network::LoadLevel; waits until each has it loaded and its
    /// message queue running again.
    bool LoadSceneEverywhere(const std::string& sceneName, double maxSeconds = 10.0);
    /// Client i disconnects (a clean goodbye); the others see it leave.
    void Disconnect(size_t index);

    /// Registers a template or scene builder in every client world.
    void RegisterTemplate(const std::string& name, const engine::TemplateBuilder& builder);
    void RegisterScene(const std::string& name, const engine::SceneBuilder& builder);

    /// Components of type T in client i's world (active objects only unless asked).
    template <class T>
    std::vector<T*> Find(size_t index, bool includeInactive = false) {
        return With(index, [&] { return engine::FindObjectsOfType<T>(includeInactive); });
    }
    template <class T>
    size_t Count(size_t index, bool includeInactive = false) {
        return Find<T>(index, includeInactive).size();
    }

private:
    struct Member {
        std::unique_ptr<engine::World> world;
        bool ticking = true;
    };

    NetHarnessConfig m_config;
    std::shared_ptr<spdlog::logger> m_log;
    std::shared_ptr<realtime::LoopbackNetwork> m_network;
    std::unique_ptr<realtime::LoopbackServerTransport> m_transport;
    std::unique_ptr<realtime::RoomServer> m_server;
    std::shared_ptr<engine::NavMeshCache> m_navMeshes = std::make_shared<engine::NavMeshCache>();  // one per map
    std::vector<Member> m_clients;
    std::unique_ptr<engine::World::Scope> m_scope;
    size_t m_current = 0;
    double m_now = 0.0;
};

}  // namespace hvtest
