/*
 * Plays one whole match in this process, with an engine world per client, against an embedded
 * loopback server or a given outside one, and returns a JSON report with a hash of the final
 * state. Run sets up the server and then the clients, and steps frame by frame: server, worlds,
 * scripted joins and leaves, then each client's stage machine. Much of the engine, network and
 * game state belongs to the current world, so a World::Scope must be open before a client's state
 * is touched. A non-empty m_failure ends the loop; the report is built in every case.
 */
#include "apps/hv-match/MatchRunner.h"

#include "apps/hv-match/BotMatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "apps/hv-match/MatchStateHash.h"
#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/resources/AssetSearch.h"
#include "engine/ui/UIQuery.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/ModePanels.h"
#include "realtime/scene/Network.h"
#include "realtime/server/Server.h"
#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/LoopbackTransport.h"

namespace hvmatch {

namespace {

using game::MatchState;

// The server starts on this name and the embedded clients connect to it, so both sides must use
// the same constant.
constexpr const char* EmbeddedAddress = "embedded";

// The order counts, because stages are compared with < and >=. Player1 goes from Connect to
// Joining, the others pass through WaitForHost and fall back to it when a join is refused. Done is
// greater than InMatch, so a client whose match is over can still be the observer or the master.
enum class Stage { Later, Connect, WaitForHost, Joining, Loading, InMatch, Done };

// What became of a client: it played on, left the room, or was stopped without a goodbye.
enum class Fate { Played, Left, Dropped };

const char* ToString(Fate fate) {
    switch (fate) {
    case Fate::Played: return "played";
    case Fate::Left: return "left";
    case Fate::Dropped: return "dropped";
    }
    return "";
}

// One client of the run: its world, how far it has come, and what is recorded about it for the
// report. The times are seconds of game time.
struct Member {
    std::unique_ptr<engine::World> world;
    int number = 0;  // 1 = Player1
    Stage stage = Stage::Connect;
    Fate fate = Fate::Played;
    game::Team team = game::Team::All;
    // Empty until the first look, so the first match state is recorded as a change too.
    std::optional<MatchState> lastState;
    nlohmann::json states = nlohmann::json::array();
    nlohmann::json spawns = nlohmann::json::array();      // for the report, in metres
    nlohmann::json spawnState = nlohmann::json::array();  // for the state hash, in centimetres
    std::optional<double> joinAt, leaveAt, fateAt;
    // Zero means that no attempt has been made; Drive sets it at the first one.
    double connectStart = 0.0;
    double nextSpawnTry = 0.0;
    double nextJoinTry = 0.0;
};

double Hundredths(double value) { return std::round(value * 100.0) / 100.0; }

realtime::RoomOptions MakeRoomOptions(const RunnerOptions& o) {
    namespace K = game;
    realtime::RoomOptions room;
    room.maxPlayers = RoomSeats(o);
    room.customProperties.Set(std::string(K::PropertiesKeys::GameModeKey), realtime::Value(o.mode));
    room.customProperties.Set(std::string(K::PropertiesKeys::SceneNameKey), realtime::Value(o.map));
    room.customProperties.Set(std::string(K::PropertiesKeys::CustomSceneName), realtime::Value(o.map));
    room.customProperties.Set(std::string(K::PropertiesKeys::TimeRoomKey), realtime::Value(int32_t(o.time)));
    room.customProperties.Set(std::string(K::PropertiesKeys::RoomGoal), realtime::Value(int32_t(o.goal)));
    // SetUpClients uses the same test for the scene's round style, so room and scenes agree.
    room.customProperties.Set(
            std::string(K::PropertiesKeys::RoomRoundKey),
            realtime::Value(int32_t(o.rounds > 1 ? game::RoundStyle::Rounds : game::RoundStyle::OneMacht)));
    room.customProperties.Set(std::string(K::PropertiesKeys::WithBotsKey), realtime::Value(o.bots > 0));
    room.customProperties.Set(std::string(K::PropertiesKeys::RoomFriendlyFire), realtime::Value(false));
    for (std::string_view key : game::PropertiesKeys::LobbyListedKeys) room.listedPropertyKeys.emplace_back(key);
    return room;
}

/// The side a client plays: alternating teams in the team modes (TDM, CTF), everyone for himself in FFA.
game::Team TeamFor(const std::string& mode, size_t client) {
    if (mode != "TDM" && mode != "CTF") return game::Team::All;
    // Takes the index from 0, not the player number from 1: Player1 is index 0 and plays for
    // Team1, Player2 for Team2, Player3 for Team1 again.
    return client % 2 == 0 ? game::Team::Team1 : game::Team::Team2;
}

/// Capture the flag: the captures of each team (its team score).
void AddCaptures(nlohmann::json& report, const std::string& mode, const nlohmann::json& teamScores) {
    if (mode != "CTF") return;
    report["captures"] = {{"Team1", teamScores[0]}, {"Team2", teamScores[1]}};
}

/// Capture the flag waits until both sides have a player: a client takes its side (with no body yet) so that
/// the wait can end; the match spawns every player with a side when it starts.
void TakeSideWhileWaiting(game::hv_GameManager& gm, game::Team team) {
    if (gm.GameMatchState != MatchState::Waiting || team == game::Team::All) return;
    // This runs every frame of the wait, so the team is set only while it differs from the wanted
    // one.
    if (game::hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()) != team) gm.SetLocalPlayerToTeam(team);
}

std::optional<double> EventFor(const std::vector<ClientAt>& events, int number) {
    // If a client is listed twice, the first entry wins. No entry gives nullopt, which callers
    // read as "never".
    for (const ClientAt& e : events)
        if (e.client == number) return e.seconds;
    return std::nullopt;
}

// The spawn point of the side's list nearest to where the body appeared, as "Team1 #3" (1-based).
std::string SpawnPointLabel(const game::hv_GameManager& gm, game::Team team, const engine::Vector3& at) {
    const auto& list = team == game::Team::Team1   ? gm.DeltaSpawnPoint
                       : team == game::Team::Team2 ? gm.ReconSpawnPoint
                                                   : gm.AllSpawnPoints;
    // The list's size stands for "none found", which also covers an empty list and one with only
    // null entries.
    size_t best = list.size();
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < list.size(); ++i)
        if (const engine::Transform* t = list[i].get()) {
            const engine::Vector3 d = t->position() - at;
            // Squared distance on the ground, which is enough for comparing. Height is left out,
            // so a body that stands above or below its point still matches it. On a tie the
            // earlier point stays.
            const float distance = d.x * d.x + d.z * d.z;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
    if (best == list.size()) return "none";
    return fmt::format("{} #{}", ToString(team), best + 1);
}

// Holds all the state of one run. Nothing resets the clocks, members or kill feed, so an object is
// good for a single call of Run.
class Runner {
public:
    explicit Runner(const RunnerOptions& options) : m_o(options) {}

    RunnerResult Run();

private:
    template <class... Args>
    void Say(fmt::format_string<Args...> format, Args&&... args) {
        // Returns before formatting, so a quiet run does no text work here. Anything the report
        // needs must be stored apart from the call.
        if (m_o.quiet) return;
        std::fputs(fmt::format(format, std::forward<Args>(args)...).c_str(), stdout);
        std::fputc('\n', stdout);
    }
    void SetUpServer();
    void SetUpClients();
    void ListenToKillFeed(size_t index);
    void Script();
    void DropMaster();
    void Drive(size_t index);
    void DriveMatch(Member& m);
    void NoteSpawn(Member& m, const game::hv_GameManager& gm);
    void PrintClock();
    bool AllDone() const;
    bool AllInMatch() const;
    size_t ObserverIndex() const;
    nlohmann::json Report(const std::string& ending, double wallSeconds);
    /// The bot part of the report (and the picture) from the master's world.
    void ReportBots(nlohmann::json& report);
    Member* MasterMember();
    void WatchBots();
    nlohmann::json FinalState(size_t observer);

    RunnerOptions m_o;
    std::string m_roomName;
    std::shared_ptr<spdlog::logger> m_log;
    std::shared_ptr<realtime::LoopbackNetwork> m_network;
    // Declared before m_server, which is built on it: members are destroyed in reverse order, so
    // the server goes first.
    std::unique_ptr<realtime::LoopbackServerTransport> m_transport;
    std::unique_ptr<realtime::RoomServer> m_server;
    std::shared_ptr<engine::NavMeshCache> m_navMeshes;  // one mesh per map for every client world
    std::vector<Member> m_members;
    nlohmann::json m_killFeed = nlohmann::json::array();
    std::string m_failure;    // set when the run cannot go on
    // Kept apart from m_gameTime, which starts at 0. Both advance by the same step per frame, but
    // this one only with the embedded server.
    double m_now = 1.0;       // the embedded server's clock, s
    double m_gameTime = 0.0;  // s since the first frame
    uint64_t m_frames = 0;
    bool m_masterDropped = false;
    // -1 means that no clock line has been printed for the running countdown, so the next one is
    // printed at once.
    int m_lastClockBucket = -1;
    BotWatch m_botWatch;
    // Game time at which every client still playing was first in the match. If that never happens
    // it stays 0 and the bots' rate covers the whole run.
    double m_playingSince = 0.0;
};

// Asks each client in its own world whether it is the master. The result points into m_members, so
// it is good only while that vector does not grow, and it is null while no playing client is a
// master in the match, so callers must test it.
Member* Runner::MasterMember() {
    for (Member& m : m_members) {
        if (m.fate != Fate::Played || m.stage < Stage::InMatch) continue;
        engine::World::Scope scope(*m.world);
        if (realtime::Network::inRoom() && realtime::Network::isMasterClient()) return &m;
    }
    return nullptr;
}

void Runner::WatchBots() {
    if (m_o.bots <= 0) return;
    // Looked up again every frame, so when the master leaves or is dropped the sampling moves on
    // to the new master's world.
    if (Member* master = MasterMember()) {
        engine::World::Scope scope(*master->world);
        m_botWatch.Sample(m_gameTime);
    }
}

void Runner::ReportBots(nlohmann::json& report) {
    if (m_o.bots <= 0) return;
    Member* master = MasterMember();
    if (!master) return;
    engine::World::Scope scope(*master->world);
    nlohmann::json bots = m_botWatch.Report(m_gameTime - m_playingSince);
    int playerKills = 0, playerDeaths = 0;
    // Reads "players" and, further down, "playerSuicides", so Report must fill both before it
    // calls this. With 20 bot kills and 5 player kills the total is 25.
    for (const auto& p : report["players"]) {
        playerKills += p.value("kills", 0);
        playerDeaths += p.value("deaths", 0);
    }
    int botDeaths = 0;
    for (const auto& b : bots["bots"]) botDeaths += b["deaths"].get<int>();
    bots["kills"] = bots["botKills"].get<int>() + playerKills;
    bots["deaths"] = botDeaths + playerDeaths;
    bots["suicides"] = bots["botSuicides"].get<int>() + report.value("playerSuicides", 0);
    // A picture that cannot be written gives only a warning; the bot report is still added and the
    // run's result does not change.
    if (!m_o.svg.empty() && !m_botWatch.WriteSvg(m_o.svg, bots))
        std::fprintf(stderr, "hv-match: cannot write the picture %s\n", m_o.svg.c_str());
    report["botMatch"] = bots;
}

void Runner::SetUpServer() {
    m_log = std::make_shared<spdlog::logger>("hv-match", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    m_log->set_level(spdlog::level::warn);
    // With an outside server m_server stays null, and Run takes that as the sign to keep real
    // time.
    if (!m_o.server.empty()) return;
    // Everything random in the embedded service is drawn from the run's seed.
    realtime::LoopbackConditions conditions;
    conditions.seed = m_o.seed;
    auto network = realtime::LoopbackNetwork::Create(conditions);
    m_network = network.ok() ? network.value() : nullptr;
    realtime::ServerConfig config;
    config.randomSeed = m_o.seed;
    m_transport = std::make_unique<realtime::LoopbackServerTransport>(m_network, config.transportConfig());
    m_server = std::make_unique<realtime::RoomServer>(config, *m_transport, m_log);
    if (auto started = m_server->Start(m_now, EmbeddedAddress); !started.ok()) {
        // Run sees the text, skips the clients and the loop, and goes straight to a short report.
        m_failure = fmt::format("the embedded server did not start: {}", started.error().message);
        m_server.reset();
    }
}

// Builds every client's world before the first frame. Nothing connects here; Drive does that
// later, one stage at a time.
void Runner::SetUpClients() {
    const bool embedded = m_o.server.empty();
    m_navMeshes = std::make_shared<engine::NavMeshCache>(m_o.navMeshCache);
    for (int i = 0; i < m_o.clients; ++i) {
        Member member;
        member.number = i + 1;
        member.joinAt = EventFor(m_o.joinLate, member.number);
        member.leaveAt = EventFor(m_o.leave, member.number);
        member.stage = member.joinAt ? Stage::Later : Stage::Connect;
        engine::WorldConfig config;
        config.name = fmt::format("client{}", i);
        config.persistPrefs = false;
        config.assetsDir = AssetsDir();
        // Each world gets its own seed, still fixed by the run's: seed 7 with three clients gives
        // 7, 8 and 9.
        config.seed = m_o.seed + static_cast<uint64_t>(i);
        config.logLevel = m_o.logLevel;
        config.navMeshCache = m_navMeshes;
        member.world = std::make_unique<engine::World>(config);
        engine::World& world = *member.world;
        // The registrations and Instance() calls below act on the current world, so the scope must
        // stay open to the end of this pass, including ListenToKillFeed.
        engine::World::Scope scope(world);

        realtime::NetworkConfig net;
        net.settings.appVersion = "hv-match";
        net.settings.nickName = fmt::format("Player{}-{}", member.number, m_o.runId);
        net.settings.regionCode = "eu";
        net.settings.serverAddress = embedded ? std::string(EmbeddedAddress) : m_o.server;
        // Every join is followed by the map load: what the room delivers in between waits for the map scene.
        net.holdQueueAfterJoin = true;
        if (embedded) {
            net.transportFactory = realtime::LoopbackTransportFactory(m_network);
            // Embedded clients read the server's clock instead of the wall clock, so simulated
            // time can run faster than real time without the two drifting apart. The lambda holds
            // this, so the Runner must outlive its use.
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
        // Has to come before the map loads, since it hooks the map build.
        if (m_o.bots > 0) InstallBots(world);
        world.scenes().Register("MainMenu", [](engine::World&) {});
        if (game::hv_GameData* data = game::hv_GameData::Instance())
            data->lobbyJoinMethod = game::LobbyJoinMethod::DirectToMap;

        member.team = TeamFor(m_o.mode, i);
        m_members.push_back(std::move(member));
        // Passes an index, not a reference: the next push_back may move the members to new memory.
        // The worlds themselves stay put behind their unique_ptr.
        ListenToKillFeed(m_members.size() - 1);
    }
}

// Every world hears the kill feed; the observer's copy is printed and kept, so each line shows once.
void Runner::ListenToKillFeed(size_t index) {
    game::hv_NetworkEvents::CreateIfAbsent();
    game::hv_NetworkEvents::KillFeedReceived().Add([this, index](const game::KillFeed& feed) {
        // Checked for each event and not once at set-up, so when the observer leaves or is
        // dropped, the next client in the match takes over the feed.
        if (index != ObserverIndex()) return;
        // A weapon kill reads like "A killed B (gun 3, headshot)"; other events bring their own
        // text.
        const std::string line = feed.messageType == game::KillFeedMessageType::WeaponKillEvent
                                         ? fmt::format("{} killed {} (gun {}{})", feed.Killer, feed.Killed, feed.GunID,
                                                       feed.HeadShot ? ", headshot" : "")
                                         : feed.Message;
        Say("[{:7.2f} s] kill feed: {}", m_gameTime, line);
        // Stored in quiet runs too. Report later searches these texts to count suicides.
        m_killFeed.push_back({{"t", Hundredths(m_gameTime)}, {"line", line}});
    });
}

// The first client still playing and in the match. Falls back to 0 when there is none, so callers
// that index with the result need at least one member.
size_t Runner::ObserverIndex() const {
    for (size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i].fate == Fate::Played && m_members[i].stage >= Stage::InMatch) return i;
    return 0;
}

// Runs between the worlds' ticks and Drive, so a late joiner that becomes due here starts to
// connect in the same frame.
void Runner::Script() {
    for (Member& m : m_members) {
        if (m.fate != Fate::Played) continue;
        if (m.stage == Stage::Later && m_gameTime >= *m.joinAt) {
            m.stage = Stage::Connect;
            Say("[{:7.2f} s] Player{}: joins late", m_gameTime, m.number);
        }
        // Not tied to a stage: a client whose leaving time comes before it has joined is marked as
        // left and never connects.
        if (m.leaveAt && m_gameTime >= *m.leaveAt) {
            engine::World::Scope scope(*m.world);
            if (realtime::Network::inRoom()) (void)realtime::Network::LeaveRoom();
            // The world is still ticked after this, unlike a dropped one, so the leave message can
            // go out.
            m.fate = Fate::Left;
            m.fateAt = m_gameTime;
            Say("[{:7.2f} s] Player{}: leaves the room", m_gameTime, m.number);
        }
    }
    if (m_o.dropMaster && !m_masterDropped && m_gameTime >= *m_o.dropMaster) DropMaster();
}

// The room's master as it is now (else Player1) stops at once: its world is no longer stepped, so its transport
// falls silent without a goodbye and the server times it out as it would a crashed client.
void Runner::DropMaster() {
    // Set before the search, so the drop is tried once even when nobody is found to stop.
    m_masterDropped = true;
    Member* master = nullptr;
    for (Member& m : m_members) {
        if (m.fate != Fate::Played) continue;
        engine::World::Scope scope(*m.world);
        if (realtime::Network::inRoom() && realtime::Network::isMasterClient()) {
            master = &m;
            break;
        }
    }
    // Without a known master, Player1 is taken if it still plays; if it has gone too, nobody is
    // dropped.
    if (!master && m_members[0].fate == Fate::Played) master = &m_members[0];
    if (!master) return;
    master->fate = Fate::Dropped;
    master->fateAt = m_gameTime;
    Say("[{:7.2f} s] Player{}: the master stops without a goodbye", m_gameTime, master->number);
}

// Moves one client's stage on, at most one step per call. Whatever is not ready is simply looked
// at again next frame; only m_failure stops the whole run.
void Runner::Drive(size_t index) {
    Member& m = m_members[index];
    if (m.fate != Fate::Played) return;
    engine::World::Scope scope(*m.world);
    realtime::RoomClient& client = realtime::Network::client();
    const double t = m_gameTime;
    switch (m.stage) {
    case Stage::Later: break;
    case Stage::Connect:
        if (!client.isConnected()) {
            // The timeout counts from the first attempt: started at 2 s with a limit of 10 s, the
            // client fails once the game time passes 12 s.
            if (m.connectStart == 0.0) m.connectStart = t;
            if (auto connecting = client.ConnectUsingSettings(); !connecting.ok() && !client.isConnected()) {
                m_failure = fmt::format("Player{} cannot connect to {}: {}", m.number,
                                        m_o.server.empty() ? EmbeddedAddress : m_o.server, connecting.error().message);
                return;
            }
        }
        if (client.isConnectedAndReady()) {
            if (index == 0) {
                // If the room cannot be requested the stage stays Connect, so the next frame tries
                // again.
                if (client.CreateRoom(m_roomName, MakeRoomOptions(m_o)).ok()) m.stage = Stage::Joining;
            } else {
                m.stage = Stage::WaitForHost;
            }
        } else if (t - m.connectStart > m_o.connectTimeout) {
            m_failure = fmt::format("Player{} had no answer from the room server {} within {} s (--connect-timeout)",
                                    m.number, m_o.server.empty() ? EmbeddedAddress : m_o.server, m_o.connectTimeout);
        }
        break;
    case Stage::WaitForHost:
        // Guests join only once Player1 is in its match, and ask at most once a second, also after
        // a refusal.
        if (m_members[0].stage >= Stage::InMatch && t >= m.nextJoinTry) {
            m.nextJoinTry = t + 1.0;
            if (client.JoinRoom(m_roomName).ok()) m.stage = Stage::Joining;
        }
        break;
    case Stage::Joining:
        if (client.inRoom()) {
            // Straight into the map: the queue holds until the map scene runs.
            if (realtime::Network::LoadLevel(m_o.map)) {
                m.stage = Stage::Loading;
            } else {
                m_failure = fmt::format("Player{} cannot load the map {}", m.number, m_o.map);
                m.stage = Stage::Done;
            }
        } else if (client.state() != realtime::ConnectionState::Joining && index != 0) {
            m.stage = Stage::WaitForHost;  // refused (full, closed): try again
        }
        break;
    case Stage::Loading:
        // Needs both: the scene must be the map, and the message queue, held since the join, must
        // run again. Otherwise DriveMatch could start before the room's held messages are
        // delivered.
        if (m.world->scenes().activeScene().name() == m_o.map && client.isMessageQueueRunning())
            m.stage = Stage::InMatch;
        break;
    case Stage::InMatch: DriveMatch(m); break;
    case Stage::Done: break;
    }
}

void Runner::DriveMatch(Member& m) {
    game::hv_GameManager* gm = game::hv_GameManager::Instance();
    game::hv_MatchTimeManager* timer = game::hv_MatchTimeManager::Instance();
    // Right after the load the managers may not exist yet; the next frame looks again.
    if (!gm || !timer) return;
    const double t = m_gameTime;
    // Polled once a frame, so only changes are recorded, and a state that comes and goes within
    // one frame is not seen.
    if (m.lastState != gm->GameMatchState) {
        m.lastState = gm->GameMatchState;
        Say("[{:7.2f} s] Player{}: match state {}", t, m.number, ToString(gm->GameMatchState));
        m.states.push_back({{"t", Hundredths(t)}, {"state", std::string(ToString(gm->GameMatchState))}});
    }
    // The last round ends the match.
    if (timer->roundStyle == game::RoundStyle::Rounds && !timer->isFinish && timer->roundsFinished() >= m_o.rounds - 1)
        timer->roundStyle = game::RoundStyle::OneMacht;
    TakeSideWhileWaiting(*gm, m.team);
    const bool canSpawn = !timer->isFinish && !gm->GameFinish && gm->GameMatchState != MatchState::Waiting &&
                          gm->GameMatchState != MatchState::Finishing;
    // Applies whenever the local body is missing while play is on, with at most one try a second.
    if (canSpawn && !gm->LocalPlayer() && t >= m.nextSpawnTry) {
        m.nextSpawnTry = t + 1.0;
        if (gm->SpawnPlayer(m.team)) NoteSpawn(m, *gm);
    }
    // From here DriveMatch is no longer called for this client, but its world keeps ticking while
    // others finish.
    if (timer->matchOver()) m.stage = Stage::Done;
}

void Runner::NoteSpawn(Member& m, const game::hv_GameManager& gm) {
    const engine::GameObject* body = gm.LocalPlayer();
    if (!body) return;
    const engine::Vector3 at = body->transform().position();
    // The label is worked out from where the body stands, so it names the nearest point of the
    // side's list.
    const std::string point = SpawnPointLabel(gm, m.team, at);
    Say("[{:7.2f} s] Player{}: spawned for {} at {} ({:.2f}, {:.2f}, {:.2f})", m_gameTime, m.number, ToString(m.team),
        point, at.x, at.y, at.z);
    // Recorded twice: this entry is for readers, the one below goes into the state hash, so a
    // change to one does not alter the other.
    m.spawns.push_back({{"t", Hundredths(m_gameTime)},
                        {"point", point},
                        {"position", {Hundredths(at.x), Hundredths(at.y), Hundredths(at.z)}}});
    m.spawnState.push_back({point, Centimetres(at.x), Centimetres(at.y), Centimetres(at.z)});
}

void Runner::PrintClock() {
    Member& host = m_members[ObserverIndex()];
    if (host.stage != Stage::InMatch || host.fate != Fate::Played) return;
    engine::World::Scope scope(*host.world);
    auto* timer = game::hv_MatchTimeManager::Instance();
    if (!timer || !timer->Initialized || timer->isFinish || timer->CurrentTime <= 0.0f) {
        // Forgets the last value between rounds, so a new countdown prints its first line even if
        // it starts in the same bucket.
        m_lastClockBucket = -1;
        return;
    }
    // One line per ten seconds: 300 s and 290.1 s both give 30, and 290 s gives 29, which prints
    // again.
    const int bucket = static_cast<int>(std::ceil(timer->CurrentTime / 10.0f));
    if (bucket == m_lastClockBucket) return;
    m_lastClockBucket = bucket;
    Say("[{:7.2f} s] clock {}", m_gameTime, game::hv_MatchTimeManager::FormatTime(timer->CurrentTime));
}

bool Runner::AllInMatch() const {
    for (const Member& m : m_members)
        if (m.fate == Fate::Played && m.stage < Stage::InMatch) return false;
    return !m_members.empty();
}

bool Runner::AllDone() const {
    bool anyPlayed = false;
    for (const Member& m : m_members) {
        if (m.fate != Fate::Played) continue;
        anyPlayed = true;
        if (m.stage != Stage::Done) return false;
    }
    // If every client has left or been dropped, there is no finished match to see: the answer
    // stays false and the run goes on to its time limit.
    return anyPlayed;
}

// The final state the hash covers: per client in client order (not by name, which carries the run id).
nlohmann::json Runner::FinalState(size_t observer) {
    nlohmann::json state;
    {
        engine::World::Scope scope(*m_members[observer].world);
        auto* timer = game::hv_MatchTimeManager::Instance();
        const realtime::RoomView room = realtime::Network::room();
        state["roundsPlayed"] = timer ? timer->roundsFinished() : 0;
        state["teamScores"] = {game::hv_Extensions::GetRoomScore(room, game::Team::Team1),
                               game::hv_Extensions::GetRoomScore(room, game::Team::Team2)};
    }
    // The frame count is part of the hashed state, so two runs with equal scores but different
    // lengths get different hashes.
    state["frames"] = m_frames;
    state["killFeed"] = m_killFeed.size();
    nlohmann::json players = nlohmann::json::array();
    for (Member& m : m_members) {
        engine::World::Scope scope(*m.world);
        auto* gm = game::hv_GameManager::Instance();
        auto* timer = game::hv_MatchTimeManager::Instance();
        const realtime::NetworkPlayer local = realtime::Network::localPlayer();
        nlohmann::json p;
        p["team"] = std::string(ToString(m.team));
        p["fate"] = ToString(m.fate);
        p["kills"] = game::hv_Extensions::GetKills(local);
        p["deaths"] = game::hv_Extensions::GetDeaths(local);
        p["score"] = game::hv_Extensions::GetPlayerScore(local);
        p["finalState"] = gm ? std::string(ToString(gm->GameMatchState)) : std::string();
        p["roundsFinished"] = timer ? timer->roundsFinished() : 0;
        p["spawns"] = m.spawnState;
        // Written as null first, so the key exists even for a client without a body.
        p["position"] = nullptr;
        if (const engine::GameObject* body = gm ? gm->LocalPlayer() : nullptr) {
            const engine::Vector3 at = body->transform().position();
            p["position"] = {Centimetres(at.x), Centimetres(at.y), Centimetres(at.z)};
        }
        players.push_back(p);
    }
    state["players"] = players;
    return state;
}

// Collects the result after the loop has ended, while the worlds still exist. The order matters:
// players and suicides come before ReportBots, which adds them to the bots' numbers.
nlohmann::json Runner::Report(const std::string& ending, double wallSeconds) {
    nlohmann::json report;
    report["map"] = m_o.map;
    report["mode"] = m_o.mode;
    report["clients"] = m_o.clients;
    report["time"] = m_o.time;
    report["goal"] = m_o.goal;
    report["rounds"] = m_o.rounds;
    report["seed"] = m_o.seed;
    report["runId"] = m_o.runId;
    report["server"] = m_o.server.empty() ? "embedded" : m_o.server;
    report["ending"] = ending;
    // Compares with the text that Run sets, so the two must be changed together.
    report["finished"] = ending == "match over";
    report["wallSeconds"] = Hundredths(wallSeconds);
    report["gameSeconds"] = Hundredths(m_gameTime);
    report["killFeed"] = m_killFeed;
    // Happens when the server did not start. The report then lacks the keys below, and Run returns
    // before it reads them.
    if (m_members.empty()) return report;
    const size_t observer = ObserverIndex();
    const nlohmann::json state = FinalState(observer);
    report["roundsPlayed"] = state["roundsPlayed"];
    report["teamScores"] = {{"Team1", state["teamScores"][0]}, {"Team2", state["teamScores"][1]}};
    AddCaptures(report, m_o.mode, state["teamScores"]);
    {
        engine::World::Scope scope(*m_members[observer].world);
        const engine::UIQuery ui(nullptr, true);
        // A text that is not found becomes an empty string, so the key is present either way.
        report["finalHeading"] = ui.ReadText("FinalPanel/FinalHeading").value_or("");
        report["winnerText"] = ui.ReadText("FinalPanel/FinalWinner").value_or("");
        nlohmann::json standings = nlohmann::json::array();
        if (auto* results = game::hv_GameFinish::Instance())
            for (const auto& row : results->rows())
                standings.push_back({{"name", row.name},
                                     {"team", row.team},
                                     {"kills", row.kills},
                                     {"deaths", row.deaths},
                                     {"score", row.score}});
        report["standings"] = standings;
    }
    nlohmann::json players = nlohmann::json::array();
    for (size_t i = 0; i < m_members.size(); ++i) {
        Member& m = m_members[i];
        engine::World::Scope inner(*m.world);
        auto* gm = game::hv_GameManager::Instance();
        auto* t = game::hv_MatchTimeManager::Instance();
        nlohmann::json p = {{"name", realtime::Network::nickName()},
                            {"team", std::string(ToString(m.team))},
                            {"fate", ToString(m.fate)},
                            {"matchOver", t ? t->matchOver() : false},
                            {"roundsFinished", t ? t->roundsFinished() : 0},
                            {"winner", gm ? gm->isLocalPlayerWinner() : false},
                            {"finalState", gm ? std::string(ToString(gm->GameMatchState)) : std::string()},
                            {"kills", game::hv_Extensions::GetKills(realtime::Network::localPlayer())},
                            {"deaths", game::hv_Extensions::GetDeaths(realtime::Network::localPlayer())},
                            {"headShots", gm ? gm->Headshots : 0},
                            {"suicides", game::hv_GameManager::Statics().SuicideCount},
                            {"states", m.states},
                            {"spawns", m.spawns}};
        // Each client's own view of the bot table, so that the worlds can be compared with one
        // another.
        if (m_o.bots > 0) p["botStandings"] = BotStandings();
        if (m.joinAt) p["joinedLateAt"] = *m.joinAt;
        if (m.fateAt) p["fateAt"] = Hundredths(*m.fateAt);
        players.push_back(p);
    }
    report["players"] = players;
    int suicides = 0;
    // Counted from the stored feed lines by their wording. The two texts are joined by "or", so a
    // line counts once even if it holds both.
    for (const auto& line : m_killFeed)
        if (line["line"].get<std::string>().find(game::hv_GameTexts::CommittedSuicide) != std::string::npos ||
            line["line"].get<std::string>().find(game::hv_GameTexts::DeathByFall) != std::string::npos)
            ++suicides;
    report["playerSuicides"] = suicides;
    ReportBots(report);
    // Hashes the state and not the report, so wall time, run id and player names do not affect it.
    report["stateHash"] = MatchStateHash(state);
    return report;
}

// Sets up, steps the frames until the match is over, something fails or the time limit is reached,
// then builds the report and prints the standings.
RunnerResult Runner::Run() {
    m_roomName = fmt::format("hv-match-{}", m_o.runId);
    const auto wallStart = std::chrono::steady_clock::now();
    SetUpServer();
    if (m_failure.empty()) SetUpClients();
    Say("hv-match: {} on {}, {} clients, {} s rounds, goal {}, {} round(s), {} server, seed {}, run id {}", m_o.mode,
        m_o.map, m_o.clients, m_o.time, m_o.goal, m_o.rounds, m_o.server.empty() ? "embedded" : m_o.server, m_o.seed,
        m_o.runId);
    // An upper bound for a match that never ends: two rounds of 300 s give 2 * 340 + 60 = 740 s.
    const double limit = m_o.rounds * (m_o.time + 40.0) + 60.0;  // s of game time
    bool finished = false;
    std::optional<std::chrono::steady_clock::time_point> playingSince;
    double playingGameStart = 0.0;
    while (m_failure.empty() && m_gameTime < limit) {
        if (m_server) {
            // The clock moves and the server is served before the worlds tick, so the clients see
            // the new time and what the server has just sent.
            m_now += m_o.dt;
            m_server->Poll(m_now);
        } else {
            // An outside server runs in real time, so each frame waits for its length; the
            // embedded one needs no waiting.
            std::this_thread::sleep_for(std::chrono::duration<double>(m_o.dt));
        }
        for (Member& m : m_members)
            if (m.fate != Fate::Dropped) m.world->Tick(m_o.dt);
        ++m_frames;
        m_gameTime += m_o.dt;
        Script();
        // Stops at the first failure, so a later client cannot overwrite its message.
        for (size_t i = 0; i < m_members.size() && m_failure.empty(); ++i) Drive(i);
        PrintClock();
        // Taken once, at the first frame with everybody in the match, so connecting and loading do
        // not count as playing time.
        if (!playingSince && AllInMatch()) {
            playingSince = std::chrono::steady_clock::now();
            playingGameStart = m_gameTime;
            m_playingSince = m_gameTime;
        }
        WatchBots();
        finished = AllDone();
        if (finished) break;
    }
    const auto wallEnd = std::chrono::steady_clock::now();
    const double wall = std::chrono::duration<double>(wallEnd - wallStart).count();
    // A failure outranks the rest, and "gave up" means that the time limit came first.
    const std::string ending = !m_failure.empty() ? "failed: " + m_failure : finished ? "match over" : "gave up";
    if (!m_failure.empty()) std::fprintf(stderr, "hv-match: %s\n", m_failure.c_str());
    RunnerResult result;
    result.finished = finished;
    result.ending = ending;
    result.gameSeconds = m_gameTime;
    result.wallSeconds = wall;
    // Otherwise the playing times keep the result's default values.
    if (playingSince) {
        result.playingGameSeconds = m_gameTime - playingGameStart;
        result.playingWallSeconds = std::chrono::duration<double>(wallEnd - *playingSince).count();
    }
    result.report = Report(ending, wall);
    Say("hv-match: {} after {:.1f} s of game time ({:.1f} s wall)", ending, m_gameTime, wall);
    // The lines below read keys that a report without members does not have, so this return must
    // stay ahead of them.
    if (m_members.empty() || m_o.quiet || !m_failure.empty()) return result;
    const nlohmann::json& r = result.report;
    Say("final: {} {}", r["finalHeading"].get<std::string>(), r["winnerText"].get<std::string>());
    Say("team scores: {} - {}", r["teamScores"]["Team1"].get<int>(), r["teamScores"]["Team2"].get<int>());
    int place = 1;
    for (const auto& row : r["standings"])
        Say("{}. {} ({}) kills {} deaths {} score {}", place++, row["name"].get<std::string>(),
            row["team"].get<std::string>(), row["kills"].get<int>(), row["deaths"].get<int>(), row["score"].get<int>());
    Say("state hash: {}", r["stateHash"].get<std::string>());
    return result;
}

}  // namespace

// The source folder is fixed at build time; DefaultAssetsDir makes the final choice of folder.
std::string AssetsDir() { return engine::DefaultAssetsDir(std::string(HV_SOURCE_DIR) + "/assets"); }

std::vector<std::string> AvailableMaps(const std::string& assetsDir) {
    std::vector<std::string> maps;
    std::error_code error;
    // With an error code, a missing maps folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(assetsDir) / "maps", error))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            maps.push_back(entry.path().stem().string());
    // Directory order is not specified, so the names are sorted to give the same list everywhere.
    std::sort(maps.begin(), maps.end());
    return maps;
}

// A fresh Runner for every call, so no state passes from one match to the next, and its worlds and
// server are gone when the result is returned.
RunnerResult RunMatch(const RunnerOptions& options) { return Runner(options).Run(); }

}  // namespace hvmatch
