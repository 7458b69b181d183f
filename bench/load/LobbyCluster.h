#pragma once
// hv-load's cluster: a redis-server of its own, room servers and a lobby in front of them, all children on
// free loopback ports.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/load/ServerProcess.h"

namespace hvload {

/// The children of a --lobby run. Stop() (also run by the destructor) stops the servers, then redis, and
/// removes the cluster's secret file.
class LobbyCluster {
public:
    LobbyCluster() = default;
    ~LobbyCluster() { Stop(); }
    LobbyCluster(const LobbyCluster&) = delete;
    LobbyCluster& operator=(const LobbyCluster&) = delete;

    /// Starts redis (redisBinary), roomServers servers of role room and one lobby, each from `launch`.
    /// Empty on success, else what went wrong (whatever started is stopped again).
    std::string Start(const std::string& redisBinary, int roomServers, ServerLaunch launch);
    /// How each child ended, in one line.
    std::string Stop();

    /// "127.0.0.1:port" of the lobby.
    std::string lobbyAddress() const { return m_lobby ? m_lobby->address() : std::string(); }
    pid_t lobbyPid() const { return m_lobby ? m_lobby->pid() : -1; }
    /// CPU seconds of every hv-server child (lobby and room servers) so far; nullopt when one is unreadable.
    std::optional<double> CpuSeconds() const;
    /// True when a server child has ended on its own; how says which and how.
    bool HasEnded(std::string& how);

private:
    std::string StartRedis(const std::string& binary, uint16_t& redisPort);

    pid_t m_redis = -1;
    std::string m_folder;  // private temporary folder of the secret file
    std::vector<std::unique_ptr<ServerProcess>> m_rooms;
    std::unique_ptr<ServerProcess> m_lobby;
};

}  // namespace hvload
