// hv-server: the dedicated room service and the chat service on UDP.
// Flags become a ServerConfig, the config is validated, then the services are polled until SIGINT or SIGTERM.
// With --drain-seconds, SIGTERM first drains: no new rooms, the running ones play on until they end or the time
// is up; a second SIGTERM (or SIGINT) stops at once.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "realtime/server/MetricsExporter.h"
#include "realtime/server/Server.h"
#include "realtime/server/chat/ChatServer.h"
#include "realtime/transport/EnetTransport.h"
#include "realtime/transport/SocketWait.h"

namespace {

// The one process-level flag: a signal handler may do nothing but set a volatile sig_atomic_t, so the stop
// request cannot live in an object. Only the main loop reads it.
constexpr std::sig_atomic_t Serving = 0, DrainRequested = 1, StopRequested = 2;
volatile std::sig_atomic_t g_stopRequest = Serving;

extern "C" void RequestDrain(int) { g_stopRequest = g_stopRequest == Serving ? DrainRequested : StopRequested; }
extern "C" void RequestStop(int) { g_stopRequest = StopRequested; }

// The longest wait between Polls, seconds. The UDP library keeps its own retransmission and keep-alive timers,
// which only run inside a Poll; this bounds how late they can be.
constexpr double MaxWaitSeconds = 0.005;

// How often the services' counters are handed to the metrics exporter, seconds.
constexpr double MetricsPublishSeconds = 1.0;

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    realtime::ServerConfig config;
    std::string regionsFile;
    std::string staffFile;
    uint16_t metricsPort = 0;
    std::string metricsAddress = "127.0.0.1";
    std::string role = "both";
    int pollTickMicros = 0;
    double drainSeconds = 0.0;

    CLI::App app{"hv-server: the hv-arena room service over UDP (lobbies, rooms, properties, events)."};
    app.add_option("--port", config.port, "UDP port of the room service")->capture_default_str();
    app.add_option("--chat-port", config.chatPort, "UDP port of the chat service")->capture_default_str();
    app.add_option("--bind", config.bindHost, "local address to listen on (0.0.0.0: every address)")
            ->capture_default_str();
    app.add_option("--regions", regionsFile,
                   "JSON file mapping region codes to server addresses, e.g. {\"eu\": \"127.0.0.1:7350\"}; "
                   "without it this server answers every region code")
            ->check(CLI::ExistingFile);
    app.add_option("--staff-file", staffFile,
                   "JSON file of staff accounts, {\"accounts\": [{\"name\": ..., \"role\": ..., \"passwordHash\": "
                   "...}]} with hashes made by hv-hash-password; without it every staff login is refused");
    app.add_option("--metrics-port", metricsPort,
                   "TCP port serving metrics in the Prometheus text format at /metrics (0: off)")
            ->capture_default_str();
    app.add_option("--metrics-address", metricsAddress, "local address the metrics port listens on")
            ->capture_default_str();
    app.add_option("--max-rooms", config.maxRooms, "most rooms alive at once")->capture_default_str();
    app.add_option("--max-players", config.maxPlayers, "most connected players on the server")->capture_default_str();
    app.add_option("--max-players-per-room", config.maxPlayersPerRoom,
                   "cap on a room's player count (also used when a room asks for no limit)")
            ->capture_default_str();
    app.add_option("--accept-version", config.acceptedAppVersions,
                   "application version to serve (repeatable; none given: every version)");
    app.add_option("--log-level", config.peer.logLevel, "trace, debug, info, warn, error, critical or off")
            ->capture_default_str();
    app.add_option("--poll-tick-us", pollTickMicros,
                   "shortest time between two polls, microseconds (0: poll as soon as a frame arrives); a longer "
                   "tick handles more frames per poll and packs more of them into each datagram")
            ->check(CLI::Range(0, 20000))
            ->capture_default_str();
    app.add_option("--drain-seconds", drainSeconds,
                   "on SIGTERM, take no new rooms and let the running ones play on for this long at most before "
                   "stopping (0: stop at once); a second SIGTERM or SIGINT stops at once")
            ->check(CLI::Range(0.0, 86400.0))
            ->capture_default_str();
    app.add_option("--directory", config.cluster.directoryUrl,
                   "redis://HOST:PORT of the room directory shared by the servers of a cluster (none: alone)");
    app.add_option("--public-address", config.cluster.publicAddress,
                   "HOST:PORT clients reach this server's room service at; names this server in the cluster");
    app.add_option("--role", role,
                   "in a cluster: both (lobby and rooms), lobby (no rooms of its own) or room "
                   "(rooms entered through a lobby only)")
            ->check(CLI::IsMember({"both", "lobby", "room"}))
            ->capture_default_str();
    app.add_option("--cluster-secret-file", config.cluster.secretFile,
                   "file holding the cluster's ticket key (at least 32 bytes, the same on every server)");
    app.add_option("--directory-ttl-ms", config.cluster.directoryTtlMs,
                   "expiry of this server's entries in the directory, ms; heartbeats every third of it")
            ->capture_default_str();
    app.add_option("--ticket-lifetime-ms", config.cluster.ticketLifetimeMs,
                   "how long a redirect's ticket may be redeemed, ms")
            ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    realtime::ParseClusterRole(role, config.cluster.role);

    if (!regionsFile.empty()) {
        auto regions = realtime::LoadRegionTable(regionsFile);
        if (!regions) {
            std::fprintf(stderr, "hv-server: %s\n", regions.error().message.c_str());
            return 2;
        }
        config.regions = std::move(regions).value();
    }
    if (!staffFile.empty()) {
        auto accounts = realtime::LoadStaffFile(staffFile);
        if (!accounts) {
            std::fprintf(stderr, "hv-server: %s\n", accounts.error().message.c_str());
            return 2;
        }
        config.staffAccounts = std::move(accounts).value();
    }
    if (const auto problems = config.Validate(); !problems.empty()) {
        for (const std::string& problem : problems) std::fprintf(stderr, "hv-server: %s\n", problem.c_str());
        return 2;
    }

    auto logger =
            std::make_shared<spdlog::logger>("hv-server", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    logger->set_level(spdlog::level::from_str(config.peer.logLevel));

    realtime::EnetServerTransport roomTransport(config.transportConfig(), logger);
    realtime::RoomServer rooms(config, roomTransport, logger);
    if (auto started = rooms.Start(MonotonicSeconds()); !started) {
        logger->critical("cannot start the room service on {}: {}", config.roomAddress(), started.error().ToString());
        return 1;
    }

    realtime::ChatServerConfig chatConfig;
    chatConfig.bindHost = config.bindHost;
    chatConfig.port = config.chatPort;
    chatConfig.peer.logLevel = config.peer.logLevel;
    chatConfig.directoryUrl = config.cluster.directoryUrl;
    chatConfig.serverId = config.cluster.publicAddress;
    if (const auto problems = chatConfig.Validate(); !problems.empty()) {
        for (const std::string& problem : problems) std::fprintf(stderr, "hv-server: chat: %s\n", problem.c_str());
        return 2;
    }
    realtime::EnetServerTransport chatTransport(chatConfig.transportConfig(), logger);
    realtime::ChatServer chat(chatConfig, chatTransport, logger);
    if (auto started = chat.Start(MonotonicSeconds()); !started) {
        logger->critical("cannot start the chat service on {}: {}", chatConfig.address(), started.error().ToString());
        return 1;
    }

    // Every service of the process, polled in turn on one clock and shut down in turn at exit.
    std::vector<realtime::Service*> services{&rooms, &chat};

    std::unique_ptr<realtime::MetricsExporter> metrics;
    if (metricsPort != 0) {
        auto started = realtime::MetricsExporter::Start(metricsAddress, metricsPort);
        if (!started) {
            logger->critical("{}", started.error().message);
            return 1;
        }
        metrics = std::move(started).value();
        logger->info("metrics on http://{}:{}/metrics", metricsAddress, metrics->port());
    }
    double nextMetricsPublish = 0.0;

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestDrain);
    logger->info("serving (Ctrl-C to stop)");
    // Poll, then wait on the services' sockets until a frame arrives or the next timed work is due: a frame is
    // handled as soon as it comes in, and an idle server sleeps.
    std::vector<int> handles;
    const double pollTick = pollTickMicros * 1e-6;
    double drainEnd = 0.0;
    while (g_stopRequest != StopRequested) {
        const double now = MonotonicSeconds();
        if (g_stopRequest == DrainRequested && !rooms.isDraining()) {
            if (drainSeconds <= 0.0) break;
            rooms.StopTakingRooms();
            drainEnd = now + drainSeconds;
            logger->info("draining: no new rooms; {} running rooms play on for {} s at most", rooms.roomCount(),
                         drainSeconds);
        }
        if (rooms.isDraining() && rooms.roomCount() == 0) {
            logger->info("drained: every room has ended");
            break;
        }
        if (rooms.isDraining() && now >= drainEnd) {
            logger->warn("drain time is up with {} rooms still running", rooms.roomCount());
            break;
        }
        double due = now + MaxWaitSeconds;
        handles.clear();
        for (realtime::Service* service : services) {
            service->Poll(now);
            due = std::min(due, service->nextDueSeconds());
            handles.push_back(service->waitHandle());
        }
        // The exporter gets copies on this thread: its HTTP thread never reads the services.
        if (metrics && now >= nextMetricsPublish) {
            metrics->Publish(rooms.stats(), chat.stats(), realtime::MetricsExporter::ProcessCpuSeconds());
            nextMetricsPublish = now + MetricsPublishSeconds;
        }
        // A poll tick: frames that arrive meanwhile are handled together, and their replies leave together.
        if (const double rest = now + pollTick - MonotonicSeconds(); rest > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(rest));
        realtime::WaitUntilReadable(handles, due - MonotonicSeconds());
    }

    logger->info("stopping: {}", rooms.stats().ToString());
    if (const realtime::ClusterNode* cluster = rooms.cluster())
        logger->info("cluster: {}", cluster->stats().ToString());
    logger->info("chat: {}", chat.stats().ToString());
    for (realtime::Service* service : services) service->Shutdown();
    return 0;
}
