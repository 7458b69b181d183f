#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class World;

struct RunResult {
    int64_t frames = 0;     // frames stepped (one per world per frame for RunFixed)
    bool untilMet = false;  // stopped because `until` returned true
    bool quit = false;      // stopped because the world(s) asked to quit
};

/// Steps the worlds in turn, each frame `deltaTime` seconds long, as fast as possible (headless runs and
/// tests). Before each frame `until` (if any) is asked, with the first world current; the run stops when it
/// is true, after `maxFrames` frames (negative: no limit), or once every world has asked to quit. A world
/// that asked to quit is no longer stepped.
RunResult RunFixed(std::vector<World*> worlds, float deltaTime, std::function<bool()> until = {},
                   int64_t maxFrames = -1);

struct RealtimeLoopConfig {
    std::function<bool()> until;             // stop when true (asked before each frame, the world current)
    int64_t maxFrames = -1;                  // negative: no limit
    int platformFrameRate = 60;              // frames/s when Application::targetFrameRate() is -1 or 0; 0 = unpaced
    float maxDeltaTime = 0.25f;              // s, the longest frame handed to the world (after a stall)
    std::function<double()> clock;           // s, monotonic; default: the steady clock
    std::function<void(double)> sleepUntil;  // sleeps until that clock reading; default: the thread sleeps
};

/// Steps one world with the measured time between frames until it asks to quit (or `until` / `maxFrames`),
/// sleeping to keep to the world's Application::targetFrameRate().
RunResult RunRealtime(World& world, const RealtimeLoopConfig& config = {});

}  // namespace engine
