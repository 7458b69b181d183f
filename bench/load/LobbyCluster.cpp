/*
 * Builds a private cluster out of child processes and takes it down again. Start makes a temporary
 * folder with a fresh key file, launches redis, then the room servers, then the lobby, and hands
 * each server the same key file and redis address. Any failing step calls Stop, which works from
 * whichever members are set and so copes with a half-built cluster. CPU figures and the check for
 * ended children cover the servers, not redis.
 */
#include "bench/load/LobbyCluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <fmt/format.h>

namespace hvload {
namespace {

// The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
// back. The socket is closed before returning because redis has to bind that number itself.
std::optional<uint16_t> FreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    std::optional<uint16_t> port;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A connect to loopback succeeds once something listens on the port and is refused at once
// otherwise, which makes it a cheap readiness test.
bool TcpAccepts(uint16_t port) {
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

}  // namespace

std::string LobbyCluster::StartRedis(const std::string& binary, uint16_t& redisPort) {
    if (::access(binary.c_str(), X_OK) != 0)
        return fmt::format("cannot run redis-server '{}': {} (Debian package redis-server, or --redis-binary)", binary,
                           std::strerror(errno));
    const std::optional<uint16_t> port = FreeTcpPort();
    if (!port) return "cannot pick a free TCP port for redis-server";
    std::vector<std::string> args{binary,     "--port", std::to_string(*port), "--bind", "127.0.0.1",
                                  "--save",   "",       "--appendonly",        "no",     "--logfile",
                                  "/dev/null"};
    // The pointers lead into the strings of args, so args must not change until the child has
    // called execv.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return fmt::format("cannot start redis-server: fork failed: {}", std::strerror(errno));
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal only covers a parent that dies after prctl. If it died earlier, the
        // child already has another parent and leaves here instead of living on.
        if (::getppid() != parent) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Stored before the wait, so that Stop can end a redis that never accepts.
    m_redis = pid;
    redisPort = *port;
    for (int i = 0; i < 1000; ++i) {
        if (TcpAccepts(*port)) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "redis-server did not accept connections within 10 s";
}

std::string LobbyCluster::Start(const std::string& redisBinary, int roomServers, ServerLaunch launch) {
    std::string pattern = (std::filesystem::temp_directory_path() / "hv-load-XXXXXX").string();
    // mkdtemp replaces the X's in pattern and creates the folder for this user only. m_folder is
    // set after it succeeds, so Stop removes nothing but a folder made here.
    if (!::mkdtemp(pattern.data())) return fmt::format("cannot make a temporary folder: {}", std::strerror(errno));
    m_folder = pattern;
    launch.secretFile = m_folder + "/cluster.secret";
    {
        // A fresh random key for this run only.
        std::random_device random;
        std::ofstream secret(launch.secretFile);
        for (int i = 0; i < 48; ++i) secret << static_cast<char>('a' + random() % 26);
    }
    ::chmod(launch.secretFile.c_str(), 0600);

    uint16_t redisPort = 0;
    if (std::string problem = StartRedis(redisBinary, redisPort); !problem.empty()) {
        Stop();
        return problem;
    }
    launch.directoryUrl = fmt::format("redis://127.0.0.1:{}", redisPort);
    launch.role = "room";
    for (int i = 0; i < roomServers; ++i) {
        m_rooms.push_back(std::make_unique<ServerProcess>());
        // The server joins m_rooms before it starts, so Stop also reaches the one that failed.
        if (std::string problem = m_rooms.back()->Start(launch); !problem.empty()) {
            Stop();
            return "room server: " + problem;
        }
    }
    launch.role = "lobby";
    m_lobby = std::make_unique<ServerProcess>();
    if (std::string problem = m_lobby->Start(launch); !problem.empty()) {
        Stop();
        return "lobby: " + problem;
    }
    return {};
}

// Servers go before redis, which they were pointed at. Each member is cleared once dealt with, so
// a second call, such as the destructor's, finds nothing to do and returns an empty text.
std::string LobbyCluster::Stop() {
    std::string out;
    if (m_lobby) out += "lobby " + m_lobby->Stop();
    for (size_t i = 0; i < m_rooms.size(); ++i) out += fmt::format("; room server {} {}", i + 1, m_rooms[i]->Stop());
    m_lobby.reset();
    m_rooms.clear();
    if (m_redis > 0) {
        ::kill(m_redis, SIGTERM);
        int status = 0;
        ::waitpid(m_redis, &status, 0);
        m_redis = -1;
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        m_folder.clear();
    }
    return out;
}

std::optional<double> LobbyCluster::CpuSeconds() const {
    if (!m_lobby) return std::nullopt;
    auto total = m_lobby->CpuSeconds();
    for (const auto& room : m_rooms) {
        const auto cpu = room->CpuSeconds();
        // One unreadable server voids the whole sum; a partial total would pass for a cheaper
        // cluster.
        if (!total || !cpu) return std::nullopt;
        *total += *cpu;
    }
    return total;
}

// Asks the lobby first and stops at the first child that has ended. Room servers are numbered from
// 1, as in Stop's text.
bool LobbyCluster::HasEnded(std::string& how) {
    if (m_lobby && m_lobby->HasEnded(how)) {
        how = "the lobby " + how;
        return true;
    }
    for (size_t i = 0; i < m_rooms.size(); ++i) {
        if (m_rooms[i]->HasEnded(how)) {
            how = fmt::format("room server {} {}", i + 1, how);
            return true;
        }
    }
    return false;
}

}  // namespace hvload
