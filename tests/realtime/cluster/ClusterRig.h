#pragma once
// Real processes for the cluster tests: a redis-server and hv-server processes on loopback, each on free
// ports, stopped (SIGKILL) when the rig goes; and room clients on the real clock. Every wait is bounded by
// a time-out; no test asserts how long anything took.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "realtime/client/Client.h"
#include "tests/support/net/ChildProcess.h"
#include "tests/support/net/ClientCluster.h"
#include "tests/support/net/FreePort.h"

namespace realtime::cluster_testing {

inline std::string HvServerBinary() {
#ifdef HV_SERVER_BINARY
    return HV_SERVER_BINARY;
#else
    return std::string(HV_BINARY_DIR) + "/apps/hv-server/hv-server";
#endif
}

/// The redis-server program on PATH (or the Debian place), empty when there is none.
inline std::string RedisServerBinary() {
    for (const char* candidate : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
        if (::access(candidate, X_OK) == 0) return candidate;
    return {};
}

using testsupport::FreePort;

inline bool TcpAccepts(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

inline double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// Waits (servicing `step` every millisecond) until done() or maxSeconds pass; returns done().
inline bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step, double maxSeconds = 10.0) {
    const double end = WallSeconds() + maxSeconds;
    while (!done() && WallSeconds() < end) {
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

using testsupport::ChildProcess;

/// The cluster secret every server is given, in a file of a private temporary folder.
class SecretFile {
public:
    SecretFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hv-cluster-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_folder = pattern;
        std::ofstream(path()) << secret;
    }
    ~SecretFile() {
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }
    std::string path() const { return m_folder + "/cluster.secret"; }
    const std::string secret = "cluster-test-secret-0123456789-abcdefghijklmnop";

private:
    std::string m_folder;
};

struct ServerNode {
    uint16_t port = 0;
    uint16_t chatPort = 0;
    ChildProcess process;
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};

/// A redis-server and hv-server processes around it.
class ClusterRig {
public:
    static constexpr int DirectoryTtlMs = 1000;

    /// Starts redis; false (with `problem` set) when it cannot.
    bool StartDirectory(std::string& problem) {
        const std::string redis = RedisServerBinary();
        if (redis.empty()) {
            problem = "redis-server is not installed (Debian package redis-server; scripts/install-deps.sh)";
            return false;
        }
        const std::optional<uint16_t> port = FreePort(SOCK_STREAM);
        if (!port) {
            problem = "no free TCP port";
            return false;
        }
        m_redisPort = *port;
        if (!m_redis.Start(redis, {"--port", std::to_string(m_redisPort), "--bind", "127.0.0.1", "--save", "",
                                   "--appendonly", "no", "--logfile", "/dev/null"})) {
            problem = "redis-server did not start";
            return false;
        }
        if (!WaitFor([&] { return TcpAccepts(m_redisPort); }, {}, 10.0)) {
            problem = "redis-server does not accept connections";
            return false;
        }
        return true;
    }

    /// The directory goes away (SIGKILL), the servers stay.
    void KillDirectory() { m_redis.Kill(); }

    /// Starts an hv-server in the cluster with `role`; its index.
    size_t StartServer(const std::string& role = "both") {
        auto node = std::make_unique<ServerNode>();
        node->port = FreePort(SOCK_DGRAM).value_or(0);
        node->chatPort = FreePort(SOCK_DGRAM).value_or(0);
        node->process.Start(HvServerBinary(),
                            {"--bind", "127.0.0.1", "--port", std::to_string(node->port), "--chat-port",
                             std::to_string(node->chatPort), "--directory",
                             "redis://127.0.0.1:" + std::to_string(m_redisPort), "--public-address", node->address(),
                             "--role", role, "--cluster-secret-file", secret.path(), "--directory-ttl-ms",
                             std::to_string(DirectoryTtlMs), "--log-level", "warn"});
        servers.push_back(std::move(node));
        return servers.size() - 1;
    }

private:
    uint16_t m_redisPort = 0;
    ChildProcess m_redis;  // declared first, so it goes last: the servers leave the directory before it

public:
    SecretFile secret;
    std::vector<std::unique_ptr<ServerNode>> servers;
};

/// Room clients on the real clock, each with a recorder.
struct Players {
    RoomClient& Add(const std::string& nick, const ServerNode& server) {
        ClientSettings settings;
        settings.appVersion = "cluster";
        settings.nickName = nick;
        settings.userId = nick;
        settings.serverAddress = server.address();
        settings.connectTimeoutSeconds = 3.0;
        settings.serverTimeoutSeconds = 8.0;
        clients.push_back(MakeRoomClient(settings));
        recorders.push_back(std::make_unique<testing::RecordingListener>());
        clients.back()->AddListener(recorders.back().get());
        return *clients.back();
    }
    testing::RecordingListener& saw(const RoomClient& client) {
        for (size_t i = 0; i < clients.size(); ++i)
            if (clients[i].get() == &client) return *recorders[i];
        return *recorders.front();
    }
    void Service() {
        const double now = WallSeconds();
        for (auto& client : clients) client->Service(now);
    }
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0) {
        return WaitFor(
                done, [this] { Service(); }, maxSeconds);
    }
    /// Connects, trying again while the server may still be starting.
    bool Connect(RoomClient& client) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!client.ConnectUsingSettings()) return false;
            RunUntil([&] { return client.isConnectedAndReady() || client.state() == ConnectionState::Disconnected; });
            if (client.isConnectedAndReady()) return true;
        }
        return false;
    }
    bool Lists(const RoomClient& client, const std::string& room) const {
        for (const RoomListing& listing : client.roomList())
            if (listing.name == room) return true;
        return false;
    }

    std::vector<std::unique_ptr<RoomClient>> clients;
    std::vector<std::unique_ptr<testing::RecordingListener>> recorders;
};

}  // namespace realtime::cluster_testing
