#include "apps/hv-match/MatchRunner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/ui/UIQuery.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/GameData.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/ModePanels.h"
#include "realtime/scene/Network.h"
#include "realtime/server/Server.h"
#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/LoopbackTransport.h"

namespace hvmatch {

namespace {

using game::MatchState;

constexpr const char* RoomName = "hv-match";
constexpr const char* EmbeddedAddress = "embedded";

enum class Stage { Connect, WaitForHost, Joining, Loading, InMatch, Done };

struct Member {
    std::unique_ptr<engine::World> world;
    Stage stage = Stage::Connect;
    game::Team team = game::Team::All;
    std::optional<MatchState> lastState;
    nlohmann::json states = nlohmann::json::array();
    double nextSpawnTry = 0.0;
    double nextJoinTry = 0.0;
};

std::string AssetsDir() {
    if (const char* env = std::getenv("HV_ASSETS")) return env;
    return std::string(HV_SOURCE_DIR) + "/assets";
}

realtime::RoomOptions MakeRoomOptions(const RunnerOptions& o) {
    namespace K = game;
    realtime::RoomOptions room;
    room.maxPlayers = o.clients;
    room.customProperties.Set(std::string(K::PropertiesKeys::GameModeKey), realtime::Value(o.mode));
    room.customProperties.Set(std::string(K::PropertiesKeys::SceneNameKey), realtime::Value(o.map));
    room.customProperties.Set(std::string(K::PropertiesKeys::CustomSceneName), realtime::Value(o.map));
    room.customProperties.Set(std::string(K::PropertiesKeys::TimeRoomKey), realtime::Value(int32_t(o.time)));
    room.customProperties.Set(std::string(K::PropertiesKeys::RoomGoal), realtime::Value(int32_t(o.goal)));
    room.customProperties.Set(std::string(K::PropertiesKeys::RoomRoundKey),
                              realtime::Value(int32_t(o.rounds > 1 ? game::RoundStyle::Rounds : game::RoundStyle::OneMacht)));
    room.customProperties.Set(std::string(K::PropertiesKeys::WithBotsKey), realtime::Value(false));
    room.customProperties.Set(std::string(K::PropertiesKeys::RoomFriendlyFire), realtime::Value(false));
    for (std::string_view key : game::PropertiesKeys::LobbyListedKeys) room.listedPropertyKeys.emplace_back(key);
    return room;
}

class Runner {
public:
    explicit Runner(const RunnerOptions& options) : m_o(options) {}

    RunnerResult Run();

private:
    void SetUpServer();
    void SetUpClients();
    void Drive(size_t index);
    void DriveMatch(size_t index, Member& m);
    void PrintClock();
    nlohmann::json Report(bool finished, double wallSeconds);

    RunnerOptions m_o;
    std::shared_ptr<spdlog::logger> m_log;
    std::shared_ptr<realtime::LoopbackNetwork> m_network;
    std::unique_ptr<realtime::LoopbackServerTransport> m_transport;
    std::unique_ptr<realtime::RoomServer> m_server;
    std::vector<Member> m_members;
    double m_now = 1.0;
    int m_lastClockBucket = -1;
};

void Runner::SetUpServer() {
    m_log = std::make_shared<spdlog::logger>("hv-match", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    m_log->set_level(spdlog::level::warn);
    if (!m_o.server.empty()) return;
    auto network = realtime::LoopbackNetwork::Create({});
    m_network = network.ok() ? network.value() : nullptr;
    realtime::ServerConfig config;
    m_transport = std::make_unique<realtime::LoopbackServerTransport>(m_network, config.transportConfig());
    m_server = std::make_unique<realtime::RoomServer>(config, *m_transport, m_log);
    if (auto started = m_server->Start(m_now, EmbeddedAddress); !started.ok())
        std::fprintf(stderr, "hv-match: the embedded server did not start: %s\n", started.error().message.c_str());
}

void Runner::SetUpClients() {
    const bool embedded = m_o.server.empty();
    for (int i = 0; i < m_o.clients; ++i) {
        Member member;
        engine::WorldConfig config;
        config.name = fmt::format("client{}", i);
        config.persistPrefs = false;
        config.assetsDir = AssetsDir();
        config.seed = m_o.seed + static_cast<uint64_t>(i);
        config.logLevel = m_o.logLevel;
        member.world = std::make_unique<engine::World>(config);
        engine::World& world = *member.world;
        engine::World::Scope scope(world);

        realtime::NetworkConfig net;
        net.settings.appVersion = "hv-match";
        net.settings.nickName = fmt::format("Player{}", i + 1);
        net.settings.regionCode = "eu";
        net.settings.serverAddress = embedded ? std::string(EmbeddedAddress) : m_o.server;
        if (embedded) {
            net.transportFactory = realtime::LoopbackTransportFactory(m_network);
            net.clock = [this] { return m_now; };
        } else {
            net.transportFactory = realtime::EnetTransportFactory();
        }
        world.System<realtime::NetworkSystem>().Configure(std::move(net));

        engine::RegisterMapScenes(world);
        game::MatchSceneOptions scene;
        scene.roundStyle = m_o.rounds > 1 ? game::RoundStyle::Rounds : game::RoundStyle::OneMacht;
        game::InstallMatchScene(world, scene);
        game::RegisterPlayerTemplates(world);
        world.scenes().Register("MainMenu", [](engine::World&) {});
        if (game::hv_GameData* data = game::hv_GameData::Instance()) data->lobbyJoinMethod = game::LobbyJoinMethod::DirectToMap;

        if (m_o.mode == "TDM") member.team = i % 2 == 0 ? game::Team::Team1 : game::Team::Team2;
        m_members.push_back(std::move(member));
    }
}

void Runner::Drive(size_t index) {
    Member& m = m_members[index];
    engine::World::Scope scope(*m.world);
    realtime::RoomClient& client = realtime::Network::client();
    const double t = m.world->time().time;
    switch (m.stage) {
    case Stage::Connect:
        if (!client.isConnected()) (void)client.ConnectUsingSettings();
        if (client.isConnectedAndReady()) {
            if (index == 0) {
                if (client.CreateRoom(RoomName, MakeRoomOptions(m_o)).ok()) m.stage = Stage::Joining;
            } else {
                m.stage = Stage::WaitForHost;
            }
        }
        break;
    case Stage::WaitForHost:
        if (m_members[0].stage == Stage::InMatch && t >= m.nextJoinTry) {
            m.nextJoinTry = t + 1.0;
            if (client.JoinRoom(RoomName).ok()) m.stage = Stage::Joining;
        }
        break;
    case Stage::Joining:
        if (client.inRoom()) {
            // Straight into the map: the queue holds until the map scene runs.
            if (realtime::Network::LoadLevel(m_o.map)) m.stage = Stage::Loading;
            else {
                std::fprintf(stderr, "hv-match: unknown map %s\n", m_o.map.c_str());
                m.stage = Stage::Done;
            }
        } else if (client.state() != realtime::ConnectionState::Joining && index != 0) {
            m.stage = Stage::WaitForHost;  // refused (full, closed): try again
        }
        break;
    case Stage::Loading:
        if (m.world->scenes().activeScene().name() == m_o.map && client.isMessageQueueRunning()) m.stage = Stage::InMatch;
        break;
    case Stage::InMatch:
        DriveMatch(index, m);
        break;
    case Stage::Done:
        break;
    }
}

void Runner::DriveMatch(size_t index, Member& m) {
    game::hv_GameManager* gm = game::hv_GameManager::Instance();
    game::hv_MatchTimeManager* timer = game::hv_MatchTimeManager::Instance();
    if (!gm || !timer) return;
    const double t = m.world->time().time;
    if (m.lastState != gm->GameMatchState) {
        m.lastState = gm->GameMatchState;
        std::printf("[%7.2f s] Player%zu: match state %s\n", t, index + 1, std::string(ToString(gm->GameMatchState)).c_str());
        m.states.push_back({{"t", std::round(t * 100.0) / 100.0}, {"state", std::string(ToString(gm->GameMatchState))}});
    }
    // The last round ends the match.
    if (timer->roundStyle == game::RoundStyle::Rounds && !timer->isFinish && timer->roundsFinished() >= m_o.rounds - 1)
        timer->roundStyle = game::RoundStyle::OneMacht;
    const bool canSpawn = !timer->isFinish && !gm->GameFinish && gm->GameMatchState != MatchState::Waiting &&
                          gm->GameMatchState != MatchState::Finishing;
    if (canSpawn && !gm->LocalPlayer() && t >= m.nextSpawnTry) {
        m.nextSpawnTry = t + 1.0;
        if (gm->SpawnPlayer(m.team))
            std::printf("[%7.2f s] Player%zu: spawned for %s\n", t, index + 1, std::string(ToString(m.team)).c_str());
    }
    if (timer->matchOver()) m.stage = Stage::Done;
}

void Runner::PrintClock() {
    Member& host = m_members[0];
    if (host.stage != Stage::InMatch) return;
    engine::World::Scope scope(*host.world);
    auto* timer = game::hv_MatchTimeManager::Instance();
    if (!timer || !timer->Initialized || timer->isFinish || timer->CurrentTime <= 0.0f) {
        m_lastClockBucket = -1;
        return;
    }
    const int bucket = static_cast<int>(std::ceil(timer->CurrentTime / 10.0f));
    if (bucket == m_lastClockBucket) return;
    m_lastClockBucket = bucket;
    std::printf("[%7.2f s] clock %s\n", host.world->time().time, game::hv_MatchTimeManager::FormatTime(timer->CurrentTime).c_str());
}

nlohmann::json Runner::Report(bool finished, double wallSeconds) {
    nlohmann::json report;
    report["map"] = m_o.map;
    report["mode"] = m_o.mode;
    report["clients"] = m_o.clients;
    report["time"] = m_o.time;
    report["goal"] = m_o.goal;
    report["rounds"] = m_o.rounds;
    report["seed"] = m_o.seed;
    report["server"] = m_o.server.empty() ? "embedded" : m_o.server;
    report["finished"] = finished;
    report["wallSeconds"] = std::round(wallSeconds * 100.0) / 100.0;
    Member& host = m_members[0];
    engine::World::Scope scope(*host.world);
    report["gameSeconds"] = std::round(host.world->time().time * 100.0) / 100.0;
    auto* timer = game::hv_MatchTimeManager::Instance();
    report["roundsPlayed"] = timer ? timer->roundsFinished() : 0;
    const realtime::RoomView room = realtime::Network::room();
    report["teamScores"] = {{"Team1", game::hv_Extensions::GetRoomScore(room, game::Team::Team1)},
                            {"Team2", game::hv_Extensions::GetRoomScore(room, game::Team::Team2)}};
    const engine::UIQuery ui(nullptr, true);
    report["finalHeading"] = ui.ReadText("FinalPanel/FinalHeading").value_or("");
    report["winnerText"] = ui.ReadText("FinalPanel/FinalWinner").value_or("");
    nlohmann::json standings = nlohmann::json::array();
    if (auto* results = game::hv_GameFinish::Instance())
        for (const auto& row : results->rows())
            standings.push_back({{"name", row.name}, {"team", row.team}, {"kills", row.kills}, {"deaths", row.deaths}, {"score", row.score}});
    report["standings"] = standings;
    nlohmann::json players = nlohmann::json::array();
    for (size_t i = 0; i < m_members.size(); ++i) {
        Member& m = m_members[i];
        engine::World::Scope inner(*m.world);
        auto* gm = game::hv_GameManager::Instance();
        auto* t = game::hv_MatchTimeManager::Instance();
        players.push_back({{"name", realtime::Network::nickName()},
                           {"team", std::string(ToString(m.team))},
                           {"matchOver", t ? t->matchOver() : false},
                           {"roundsFinished", t ? t->roundsFinished() : 0},
                           {"winner", gm ? gm->isLocalPlayerWinner() : false},
                           {"finalState", gm ? std::string(ToString(gm->GameMatchState)) : std::string()},
                           {"states", m.states}});
    }
    report["players"] = players;
    return report;
}

RunnerResult Runner::Run() {
    SetUpServer();
    if (m_o.server.empty() && !m_server) return {};
    SetUpClients();
    std::printf("hv-match: %s on %s, %d clients, %d s rounds, goal %d, %d round(s), %s server\n", m_o.mode.c_str(),
                m_o.map.c_str(), m_o.clients, m_o.time, m_o.goal, m_o.rounds,
                m_o.server.empty() ? "embedded" : m_o.server.c_str());
    const auto wallStart = std::chrono::steady_clock::now();
    const double limit = m_o.rounds * (m_o.time + 40.0) + 60.0;  // s of game time
    bool finished = false;
    double gameTime = 0.0;
    while (gameTime < limit) {
        if (m_server) {
            m_now += m_o.dt;
            m_server->Poll(m_now);
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(m_o.dt));
        }
        for (Member& m : m_members) m.world->Tick(m_o.dt);
        for (size_t i = 0; i < m_members.size(); ++i) Drive(i);
        PrintClock();
        gameTime += m_o.dt;
        finished = true;
        for (const Member& m : m_members) finished = finished && m.stage == Stage::Done;
        if (finished) break;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    RunnerResult result;
    result.finished = finished;
    result.report = Report(finished, wall);
    std::printf("hv-match: %s after %.1f s of game time (%.1f s wall)\n", finished ? "match over" : "gave up",
                gameTime, wall);
    std::printf("final: %s %s\n", result.report["finalHeading"].get<std::string>().c_str(),
                result.report["winnerText"].get<std::string>().c_str());
    std::printf("team scores: %d - %d\n", result.report["teamScores"]["Team1"].get<int>(),
                result.report["teamScores"]["Team2"].get<int>());
    int place = 1;
    for (const auto& row : result.report["standings"])
        std::printf("%d. %s (%s) kills %d deaths %d score %d\n", place++, row["name"].get<std::string>().c_str(),
                    row["team"].get<std::string>().c_str(), row["kills"].get<int>(), row["deaths"].get<int>(),
                    row["score"].get<int>());
    return result;
}

} // namespace

RunnerResult RunMatch(const RunnerOptions& options) { return Runner(options).Run(); }

} // namespace hvmatch
