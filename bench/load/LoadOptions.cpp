/*
 * Checks and derives the settings of a run before anything is started. Validate() collects one
 * message per broken rule, using small range and prefix helpers, and an empty list means the run
 * may start. Rooms are dealt out to threads by number, and room and user names are built from a
 * prefix and those numbers, so threads need no shared list to agree on them. A given server
 * address is accepted when its host is loopback, decided from the text alone without a resolver.
 */
#include "bench/load/LoadOptions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "realtime/transport/HostPort.h"

namespace hvload {
namespace {

void CheckInt(std::vector<std::string>& problems, const char* flag, int value, int low, int high) {
    // Both ends are allowed values.
    if (value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be in [{}, {}]", flag, value, low, high));
}

void CheckNumber(std::vector<std::string>& problems, const char* flag, double value, double low, double high) {
    // NaN compares false with both bounds and would slip through, so finiteness is tested first.
    if (!std::isfinite(value) || value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be in [{}, {}]", flag, value, low, high));
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts are needed since tolower() is undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/// Letters, digits, '-', '_' and '.': a prefix that reads the same in the server's log and in a shell.
void CheckPrefix(std::vector<std::string>& problems, const char* flag, const std::string& prefix, size_t most) {
    const bool plain = std::all_of(prefix.begin(), prefix.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
    // all_of() is true for an empty string, so emptiness needs its own test.
    if (prefix.empty() || prefix.size() > most || !plain)
        problems.push_back(fmt::format("{} = \"{}\": 1 to {} letters, digits, '-', '_' or '.'", flag, prefix, most));
}

}  // namespace

int DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the count is unknown, and one core halves to 0;
    // both end up as 1 thread.
    return std::max(1, static_cast<int>(cores / 2));
}

int LoadOptions::threadCount() const {
    const int wanted = threads > 0 ? threads : DefaultThreads();
    // More threads than rooms would leave some idle: 8 wanted for 3 rooms gives 3. The lower bound
    // of 1 also keeps the step in RoomsOfThread() above zero when rooms has not been validated.
    return std::max(1, std::min(wanted, rooms));
}

std::vector<int> LoadOptions::RoomsOfThread(int thread) const {
    std::vector<int> out;
    // Deals rooms out in turn, so each room has exactly one thread and the shares differ by at
    // most one room. With 10 rooms on 4 threads, thread 1 gets rooms 1, 5 and 9.
    for (int room = thread; room < rooms; room += threadCount()) out.push_back(room);
    return out;
}

std::string LoadOptions::RoomName(int room) const { return fmt::format("{}{}", roomPrefix, room); }

// The dash keeps users apart: room 1 seat 12 ends in "1-12" and room 11 seat 2 in "11-2", where
// plain digits would both read "112".
std::string LoadOptions::UserId(int room, int seat) const { return fmt::format("{}{}-{}", userPrefix, room, seat); }

std::vector<std::string> LoadOptions::Validate() const {
    std::vector<std::string> problems;
    CheckInt(problems, "--rooms", rooms, 1, MaxRooms);
    CheckInt(problems, "--players", playersPerRoom, 2, MaxPlayersPerRoom);
    // The product has its own limit, since both factors can be in range and still be too many
    // together: 400 rooms of 32 are 12800 clients, above 12000.
    if (rooms >= 1 && playersPerRoom >= 2 && clientCount() > MaxClients)
        problems.push_back(fmt::format("--rooms x --players = {}: at most {} clients", clientCount(), MaxClients));
    CheckNumber(problems, "--rate", statesPerSecond, 0.1, MaxStatesPerSecond);
    CheckNumber(problems, "--duration", durationSeconds, 0.5, MaxDurationSeconds);
    CheckNumber(problems, "--drain", drainSeconds, 0.0, MaxDrainSeconds);
    CheckNumber(problems, "--probe-rate", probesPerSecond, 0.0, MaxProbesPerSecond);
    CheckNumber(problems, "--setup-timeout", setupTimeoutSeconds, 1.0, 120.0);
    CheckInt(problems, "--sleep-us", sleepMicros, 0, 20000);
    CheckInt(problems, "--threads", threads, 0, MaxThreads);
    CheckPrefix(problems, "--room-prefix", roomPrefix, MaxRoomPrefixBytes);
    CheckPrefix(problems, "--user-prefix", userPrefix, MaxUserPrefixBytes);
    if (serverPid < 0) problems.push_back(fmt::format("--server-pid = {}: must be a process id", serverPid));
    if (serverPid > 0 && server.empty())
        problems.push_back("--server-pid: only with --server (a server hv-load starts is measured anyway)");
    if (lobby && !server.empty()) problems.push_back("--lobby: starts its own cluster; it cannot use --server");
    if (lobby) CheckInt(problems, "--room-servers", roomServers, 1, MaxRoomServers);
    if (!server.empty()) {
        // Called here for its verdict alone; RunPoint() calls it again to get the address.
        if (const DialAddress dial = LoopbackDialAddress(server); dial.address.empty())
            problems.push_back(fmt::format("--server = \"{}\": {}", server, dial.problem));
    } else if (serverBinary.empty()) {
        // Also applies with --lobby, which leaves server empty and starts its room servers from
        // the same program.
        problems.push_back("--server-binary: empty (give the hv-server program or --server HOST:PORT)");
    }
    return problems;
}

void ApplySmokePreset(LoadOptions& options) {
    options.rooms = 1;
    options.playersPerRoom = 2;
    options.statesPerSecond = 5.0;
    options.durationSeconds = 2.0;
    options.drainSeconds = 0.5;
    options.smoke = true;
}

bool IsLoopbackHost(std::string_view host) {
    if (EqualsIgnoringCase(host, "localhost")) return true;
    // inet_pton takes only the strict dotted form a.b.c.d (no octal, hex or short forms).
    const std::string text(host);
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

DialAddress LoopbackDialAddress(std::string_view hostPort) {
    auto parsed = realtime::ParseHostPort(hostPort);
    if (!parsed) return {{}, parsed.error().message};
    if (parsed->port == 0) return {{}, "the port must not be 0"};
    if (!IsLoopbackHost(parsed->host))
        return {{},
                fmt::format("\"{}\" is not a loopback address; hv-load only sends to this machine "
                            "(127.0.0.0/8 or localhost)",
                            parsed->host)};
    const std::string host = EqualsIgnoringCase(parsed->host, "localhost") ? std::string("127.0.0.1") : parsed->host;
    return {fmt::format("{}:{}", host, parsed->port), {}};
}

}  // namespace hvload
