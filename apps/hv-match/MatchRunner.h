#pragma once
// The headless match: N client worlds in one process that connect to a room server (an embedded one unless an
// address is given), create or join one room, pick sides, spawn and play the match to its end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hvmatch {

struct RunnerOptions {
    std::string map = "Arena";
    std::string mode = "TDM";     // a game mode's value name
    int clients = 3;
    int time = 60;                // round length, s of game time
    int goal = 10;
    int rounds = 1;
    uint64_t seed = 1;
    std::string server;           // HOST:PORT; empty: embedded server
    std::string logLevel = "warning";
    float dt = 0.02f;             // s per frame
};

struct RunnerResult {
    bool finished = false;
    nlohmann::json report;
};

/// Runs the whole match; prints state changes, the clock every 10 seconds and the final standings.
RunnerResult RunMatch(const RunnerOptions& options);

} // namespace hvmatch
