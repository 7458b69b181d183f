#pragma once
// What a headless match plays: the room's settings, the clients, the seed, the server, and the scripted
// events (late joins, leaves, the master's drop).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvmatch {

/// A scripted event of one client: which (1 = Player1, the room's creator) and when (s of game time).
struct ClientAt {
    int client = 0;
    double seconds = 0.0;
};

/// "CLIENT:SECONDS" (a decimal client number and a decimal number of seconds); nullopt when malformed.
std::optional<ClientAt> ParseClientAt(std::string_view text);

struct RunnerOptions {
    std::string map = "Arena";
    std::string mode = "TDM";  // a game mode's value name
    int clients = 3;
    int time = 60;  // round length, s of game time
    int goal = 10;
    int rounds = 1;
    uint64_t seed = 1;
    std::string server;  // HOST:PORT; empty: embedded server
    std::string runId;   // part of the nick names and the room name
    std::string logLevel = "warning";
    std::string navMeshCache;          // folder for built navigation meshes; empty: built once per run, kept in memory
    float dt = 0.02f;                  // s per frame
    double connectTimeout = 5.0;       // s of game time a client may take to connect to the room server
    std::vector<ClientAt> joinLate;    // these clients connect at their time instead of at once
    std::vector<ClientAt> leave;       // these clients leave the room at their time
    std::optional<double> dropMaster;  // the room's master is stopped without a goodbye at this time
    bool quiet = false;                // no progress lines on standard output
    int bots = 0;                      // bots in the room (its bot setting on, the seats sized for them)
    std::string svg;                   // file for the top-down picture of a bot match; empty: none

    /// Game seconds of the rounds themselves (without countdowns).
    double matchSeconds() const { return static_cast<double>(rounds) * time; }
    /// Each problem as one line naming the flag; empty when the match can be played. `maps` are the names
    /// of the maps there are.
    std::vector<std::string> Validate(const std::vector<std::string>& maps) const;
};

}  // namespace hvmatch
