#pragma once
// What one hv-load run does: the load's shape, its bounds, and where the server is.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Limits.h"

namespace hvload {

/// Every setting of a run. Defaults: 4 rooms of 8 clients, 10 states per second each, for 10 seconds.
struct LoadOptions {
    int rooms = 4;                  // rooms, each filled with playersPerRoom clients
    int playersPerRoom = 8;         // clients per room (2.. so that a state has someone to reach)
    double statesPerSecond = 10.0;  // unreliable state messages each client sends to the others, per second
    double durationSeconds = 10.0;  // how long the clients send, seconds
    double drainSeconds = 1.0;      // servicing after the last send, so late messages still count, seconds
    double probesPerSecond = 2.0;   // reliable echo probes each client sends to itself through the server, per second
    double setupTimeoutSeconds = 20.0;  // connecting and filling the rooms must finish within this, seconds
    int sleepMicros = 500;              // pause after each pass over the clients, microseconds
    int threads = 0;                    // client threads (whole rooms each); 0: DefaultThreads()

    /// Room i is named roomPrefix + i, its seat j's user id and nick name are userPrefix + "i-j": several
    /// hv-load processes against one server each give their own prefixes so their rooms and users differ.
    std::string roomPrefix = "hv-load-";
    std::string userPrefix = "load-";

    /// External server "host:port" (loopback only); empty: start hv-server as a child on free ports.
    std::string server;
    /// Process id of the external server, so its CPU can be read from /proc; 0: not known (no CPU figure).
    int serverPid = 0;
    /// The hv-server program started when server is empty.
    std::string serverBinary;
    std::string serverLogLevel = "warn";  // the child's --log-level
    int serverPollTickMicros = 0;         // the child's --poll-tick-us
    std::string clientLogLevel = "warn";  // the clients' shared logger
    std::string jsonFile;                 // empty: no JSON report
    bool smoke = false;                   // the small preset `make bench` runs
    bool goals = false;                   // run the goal points one after another and judge them
    /// A cluster instead of one server: a redis-server, a lobby (role lobby) and roomServers room servers;
    /// the clients join through the lobby and follow its redirects.
    bool lobby = false;
    int roomServers = 1;
    std::string redisBinary = "/usr/bin/redis-server";

    int clientCount() const { return rooms * playersPerRoom; }
    /// Threads the run uses: threads (or DefaultThreads() for 0), never more than there are rooms.
    int threadCount() const;
    /// The rooms thread t of threadCount() fills: t, t + threadCount(), ...
    std::vector<int> RoomsOfThread(int thread) const;
    std::string RoomName(int room) const;
    std::string UserId(int room, int seat) const;
    /// Each problem as "--flag = value: rule"; empty when the run may start.
    std::vector<std::string> Validate() const;
};

/// The bounds every run stays within (the load never grows past them, whatever the flags say).
inline constexpr int MaxRooms = 2048;
inline constexpr int MaxPlayersPerRoom = 32;
inline constexpr int MaxClients = 12000;
inline constexpr int MaxThreads = 64;
/// Longest prefixes: a room name (prefix + up to 4 digits) and a user id, also the nick name (prefix +
/// "room-seat", up to 7 characters), stay within what the server accepts.
inline constexpr size_t MaxRoomPrefixBytes = realtime::MaxRoomNameBytes - 4;
inline constexpr size_t MaxUserPrefixBytes = realtime::MaxNickNameBytes - 7;

/// Half the machine's cores (at least 1): the other half is left to the server.
int DefaultThreads();
inline constexpr double MaxStatesPerSecond = 120.0;
inline constexpr double MaxDurationSeconds = 600.0;
inline constexpr double MaxDrainSeconds = 10.0;
inline constexpr double MaxProbesPerSecond = 20.0;
inline constexpr int MaxRoomServers = 8;

/// Sets the smoke preset: 1 room of 2 clients, 5 states per second, 2 seconds, a short drain.
void ApplySmokePreset(LoadOptions& options);

/// True for "localhost" and dotted IPv4 addresses in 127.0.0.0/8; nothing else (no name look-up is made).
bool IsLoopbackHost(std::string_view host);

/// The address to dial for an external server: "127.x.y.z:port" for a loopback host:port ("localhost"
/// becomes 127.0.0.1, so no resolver is asked), or the reason it is refused.
struct DialAddress {
    std::string address;  // empty when refused
    std::string problem;  // why it was refused
};
DialAddress LoopbackDialAddress(std::string_view hostPort);

}  // namespace hvload
