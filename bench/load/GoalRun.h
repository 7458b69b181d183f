#pragma once
// --goals: the room service's goal points in one invocation, each figure beside its target.
#include <memory>
#include <string>
#include <vector>

#include "bench/load/LoadOptions.h"
#include "bench/load/LoadPoint.h"

namespace spdlog {
class logger;
}

namespace hvload {

/// The goal run's pause after each pass over a thread's clients, microseconds, unless --sleep-us is given: a
/// message waits for its receiver's next pass, so the default pause would hide the server's latency at 100
/// clients (0.70 ms p50 at 500 us against 0.30 ms at 100 us).
inline constexpr int GoalSleepMicros = 100;

/// One load of the goal run: rooms of 10 clients at 10 states per second.
struct GoalPoint {
    int clients = 0;
    int rooms = 0;
    int playersPerRoom = 10;
    double statesPerSecond = 10.0;
};

/// 100, 1,000 and 10,000 clients.
std::vector<GoalPoint> GoalPoints();

/// One goal: what is measured, its target, the figure, and whether it is met.
struct GoalRow {
    std::string goal;
    std::string target;
    std::string measured;
    bool met = false;
};

/// The goals judged on the outcomes of GoalPoints(), in that order. A point that did not run, or failed,
/// misses every goal it carries.
std::vector<GoalRow> JudgeGoals(const LoadOptions& options, const std::vector<PointOutcome>& outcomes);

/// The points side by side, then the goals with PASS or MISS.
std::string FormatGoals(const LoadOptions& options, const std::vector<PointOutcome>& outcomes,
                        const std::vector<GoalRow>& rows);

/// Runs every point with options (its rooms, players and rate replaced), one after the other, each against
/// a server of its own unless options.server names one. Returns the outcomes in the order of GoalPoints().
std::vector<PointOutcome> RunGoals(const LoadOptions& options, const std::shared_ptr<spdlog::logger>& clientLogger);

/// The options of one point.
LoadOptions PointOptions(const LoadOptions& options, const GoalPoint& point);

}  // namespace hvload
