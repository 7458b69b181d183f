/*
 * Drives a room server and several client worlds on simulated time. Step is the one place where
 * the clock moves, and the waiting methods reach it through RunUntil, so a wait costs frames, not
 * wall time. Requests such as joining or loading a scene are issued inside With, which makes the
 * right world current, and their outcome is then read from client state while stepping. The
 * constructor builds network, transport, server and worlds in that order, and the destructor
 * undoes it.
 */
#include "tests/support/net/NetHarness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "tests/support/TestWorld.h"

namespace hvtest {

// Both time-outs are shorter than RunUntil's default 10 s, so a client can give up before the
// harness does. Ten ping intervals of 0.5 s fit into the 5 s server time-out.
realtime::ClientSettings NetHarnessClientSettings(size_t index, const NetHarnessConfig& config) {
    realtime::ClientSettings settings;
    settings.appVersion = config.appVersion;
    settings.nickName = fmt::format("Player{}", index + 1);
    settings.regionCode = "eu";
    settings.serverAddress = config.address;
    settings.connectTimeoutSeconds = 5.0;
    settings.serverTimeoutSeconds = 5.0;
    settings.pingIntervalSeconds = 0.5;
    return settings;
}

// The clock reads m_config, not the moved-from parameter, which works because m_config is declared
// before m_now.
NetHarness::NetHarness(NetHarnessConfig config) : m_config(std::move(config)), m_now(m_config.startSeconds) {
    m_log = std::make_shared<spdlog::logger>("net-harness", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    m_log->set_level(m_config.quietLogs ? spdlog::level::warn : spdlog::level::debug);
    auto network = realtime::LoopbackNetwork::Create(m_config.conditions);
    EXPECT_TRUE(network.ok()) << (network.ok() ? "" : network.error().message);
    // Bad conditions fail the test above, but the constructor goes on with a default network
    // because everything below needs one.
    m_network = network.ok() ? network.value() : *realtime::LoopbackNetwork::Create({});
    m_transport = std::make_unique<realtime::LoopbackServerTransport>(m_network, m_config.server.transportConfig());
    m_server = std::make_unique<realtime::RoomServer>(m_config.server, *m_transport, m_log);
    realtime::Result<void> started = m_server->Start(m_now, m_config.address);
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error().message);

    for (size_t i = 0; i < m_config.clients; ++i) {
        Member member;
        engine::WorldConfig worldConfig = TestWorldConfig(fmt::format("client{}", i));
        worldConfig.navMeshCache = m_navMeshes;  // the client worlds share each map's mesh, as hv-match's do
        member.world = std::make_unique<engine::World>(worldConfig);
        engine::World::Scope scope(*member.world);
        realtime::NetworkConfig net;
        net.settings = NetHarnessClientSettings(i, m_config);
        net.transportFactory = realtime::LoopbackTransportFactory(m_network);
        // The lambda holds this, so the worlds must not outlive the harness, and the harness must
        // stay at its address (copying is deleted).
        net.clock = [this] { return m_now; };
        member.world->System<realtime::NetworkSystem>().Configure(std::move(net));
        if (m_config.setupWorld) m_config.setupWorld(*member.world, i);
        // Only the pointer moves; the World keeps its address, so the scope still open on it stays
        // valid until the iteration ends.
        m_clients.push_back(std::move(member));
    }
    if (!m_clients.empty()) Use(0);
}

NetHarness::~NetHarness() {
    // The scope refers to one of the worlds, so it ends before they are destroyed.
    m_scope.reset();
    // Worlds first: their clients hold transports on the network the server listens on.
    m_clients.clear();
    // The server was given a reference to the transport, so it goes first.
    m_server.reset();
    m_transport.reset();
}

realtime::NetworkSystem& NetHarness::net(size_t index) { return client(index).System<realtime::NetworkSystem>(); }

void NetHarness::Use(size_t index) {
    m_scope.reset();  // the previous scope goes first, so the new one restores nothing stale
    m_scope = std::make_unique<engine::World::Scope>(client(index));
    m_current = index;
}

// The server polls before the worlds tick, so what a client sends in its tick is handled in the
// next frame at the earliest. A world that is not ticking is skipped while the clock and the
// server go on.
void NetHarness::Step(int frames) {
    for (int f = 0; f < frames; ++f) {
        m_now += m_config.dt;
        m_server->Poll(m_now);
        for (Member& member : m_clients)
            if (member.ticking) member.world->Tick(m_config.dt);
    }
}

// Runs whole frames, so the clock may pass the requested time: 0.03 s with a dt of 0.02 takes two
// frames.
void NetHarness::StepSeconds(double seconds) {
    const double end = m_now + seconds - 1e-9;
    while (m_now < end) Step();
}

bool NetHarness::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = m_now + maxSeconds;
    // The condition is tested before the first step and again after the last one, so one that
    // already holds costs no time, and a limit of 0 still tests it once.
    while (!done()) {
        if (m_now >= end) return false;
        Step();
    }
    return true;
}

bool NetHarness::Connect(size_t index) {
    realtime::RoomClient& c = roomClient(index);
    if (!c.isConnected() && !With(index, [&] { return c.ConnectUsingSettings().ok(); })) return false;
    // The wait also ends when the connection drops, so a refused client returns early; the second
    // check tells the two endings apart.
    return RunUntil([&] { return c.isConnectedAndReady() || !c.isConnected(); }) && c.isConnectedAndReady();
}

bool NetHarness::ConnectAll() {
    for (size_t i = 0; i < m_clients.size(); ++i) {
        realtime::RoomClient& c = roomClient(i);
        if (!c.isConnected() && !With(i, [&] { return c.ConnectUsingSettings().ok(); })) return false;
    }
    // All clients were started above, so their handshakes overlap in one shared wait. Unlike in
    // Connect, a client that drops here keeps the wait going until its time limit.
    return RunUntil([&] {
        for (size_t i = 0; i < m_clients.size(); ++i)
            if (!roomClient(i).isConnectedAndReady()) return false;
        return true;
    });
}

bool NetHarness::CreateRoom(size_t index, const std::string& roomName, const realtime::RoomOptions& options) {
    if (!roomClient(index).isConnectedAndReady() && !Connect(index)) return false;
    realtime::RoomClient& c = roomClient(index);
    if (!With(index, [&] { return c.CreateRoom(roomName, options).ok(); })) return false;
    // Leaving Joining means either success or refusal, and inRoom decides which. This relies on
    // CreateRoom having entered Joining before it returned.
    return RunUntil([&] { return c.state() != realtime::ConnectionState::Joining; }) && c.inRoom();
}

bool NetHarness::JoinRoom(size_t index, const std::string& roomName) {
    if (!roomClient(index).isConnectedAndReady() && !Connect(index)) return false;
    realtime::RoomClient& c = roomClient(index);
    if (!With(index, [&] { return c.JoinRoom(roomName).ok(); })) return false;
    if (!RunUntil([&] { return c.state() != realtime::ConnectionState::Joining; }) || !c.inRoom()) return false;
    // The target is the count the newcomer sees now; the wait lets the clients already in the room
    // catch up with it.
    return WaitForPlayers(c.currentRoom().playerCount());
}

bool NetHarness::JoinAll(const std::string& roomName, const realtime::RoomOptions& options) {
    if (m_clients.empty() || !ConnectAll()) return false;
    if (!CreateRoom(0, roomName, options)) return false;
    for (size_t i = 1; i < m_clients.size(); ++i)
        if (!JoinRoom(i, roomName)) return false;
    return WaitForPlayers(static_cast<int>(m_clients.size()));
}

bool NetHarness::WaitForPlayers(int count, double maxSeconds) {
    return RunUntil(
            [&] {
                for (size_t i = 0; i < m_clients.size(); ++i) {
                    const realtime::RoomClient& c = roomClient(i);
                    // Clients outside a room are skipped, so with nobody in a room the wait
                    // succeeds at once. Rooms are not told apart: the count must hold for each
                    // client that is in one.
                    if (c.inRoom() && c.currentRoom().playerCount() != count) return false;
                }
                return true;
            },
            maxSeconds);
}

bool NetHarness::LoadSceneEverywhere(const std::string& sceneName, double maxSeconds) {
    // Fixes who is waited for at the start. With nobody in a room the list stays empty and the
    // result is true.
    std::vector<size_t> loading;
    for (size_t i = 0; i < m_clients.size(); ++i) {
        if (!roomClient(i).inRoom()) continue;
        // LoadLevel takes no client argument and acts on the current world, hence With. A refusal
        // returns at once, though clients earlier in the order have already begun loading.
        if (!With(i, [&] { return realtime::Network::LoadLevel(sceneName); })) return false;
        loading.push_back(i);
    }
    return RunUntil(
            [&] {
                for (size_t i : loading)
                    if (client(i).scenes().activeScene().name() != sceneName || !roomClient(i).isMessageQueueRunning())
                        return false;
                return true;
            },
            maxSeconds);
}

// Does not step, so the other clients learn of the departure only in later frames.
void NetHarness::Disconnect(size_t index) {
    With(index, [&] { roomClient(index).Disconnect(); });
}

void NetHarness::RegisterTemplate(const std::string& name, const engine::TemplateBuilder& builder) {
    for (Member& member : m_clients) member.world->templates().Register(name, builder);
}

void NetHarness::RegisterScene(const std::string& name, const engine::SceneBuilder& builder) {
    for (Member& member : m_clients) member.world->scenes().Register(name, builder);
}

}  // namespace hvtest
