#pragma once
// hv-server as a child process on free loopback ports: start, readiness, CPU time, stop.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace hvload {

/// How the child is started.
struct ServerLaunch {
    std::string binary;   // path of the hv-server program
    int maxRooms = 4;     // --max-rooms
    int maxPlayers = 32;  // --max-players
    std::string logLevel = "warn";
    int pollTickMicros = 0;             // --poll-tick-us
    double readyTimeoutSeconds = 10.0;  // both ports must be bound within this, seconds
    // In a cluster (directoryUrl not empty): the public address is 127.0.0.1 and the room port.
    std::string directoryUrl;   // --directory
    std::string role = "both";  // --role
    std::string secretFile;     // --cluster-secret-file
    int directoryTtlMs = 3000;  // --directory-ttl-ms
};

/// The child server. Stop() (also run by the destructor) sends SIGTERM and waits; a child that does not
/// end in a few seconds is killed. The child also gets SIGTERM if this process dies first.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    /// Picks two free UDP ports on 127.0.0.1, starts the child bound to 127.0.0.1 only, and waits until it
    /// listens on both. Empty on success, else what went wrong (the child, if any, is stopped again).
    std::string Start(const ServerLaunch& launch);
    /// SIGTERM, wait (bounded), SIGKILL if still alive. The text describes how the child ended.
    std::string Stop();

    bool isRunning() const { return m_pid > 0; }
    /// True when the child has ended on its own (it is reaped; how says how it ended).
    bool HasEnded(std::string& how) { return isRunning() && Reap(false, how); }
    pid_t pid() const { return m_pid; }
    uint16_t port() const { return m_port; }
    /// "127.0.0.1:port" of the room service.
    std::string address() const;
    /// utime + stime of the child so far, seconds; nullopt when it cannot be read.
    std::optional<double> CpuSeconds() const;

private:
    /// Reaps the child if it has exited; true when it is gone (the text says how it ended).
    bool Reap(bool wait, std::string& how);

    pid_t m_pid = -1;
    uint16_t m_port = 0;
    uint16_t m_chatPort = 0;
};

/// CPU seconds (utime + stime) of a process from /proc/<pid>/stat; nullopt when unreadable.
std::optional<double> ProcessCpuSeconds(pid_t pid);
/// CPU seconds (user + system) of this process so far.
double OwnCpuSeconds();

}  // namespace hvload
