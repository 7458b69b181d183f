/*
 * Drives worlds frame by frame until a condition, a frame limit or a quit request ends the run,
 * and reports which. One loop steps several worlds by a fixed time without waiting; the other
 * measures time for a single world and sleeps between frames.
 */
#include "engine/app/MainLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/app/Application.h"
#include "engine/core/World.h"

namespace engine {

namespace {

bool Stepping(const World* world) { return world && !world->quitRequested() && !world->isShutDown(); }

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepUntilSteady(double seconds) {
    const auto due = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    std::this_thread::sleep_until(due);
}

}  // namespace

RunResult RunFixed(std::vector<World*> worlds, float deltaTime, std::function<bool()> until, int64_t maxFrames) {
    RunResult result;
    // NaN, infinite and negative steps become 0, so frames still run but no time passes.
    const float dt = std::isfinite(deltaTime) ? std::max(deltaTime, 0.0f) : 0.0f;
    while (true) {
        // Asked before the frame limit, so a condition met by the last allowed frame is still
        // reported as untilMet.
        if (until && !worlds.empty() && worlds.front()) {
            World::Scope scope(*worlds.front());
            if (until()) {
                result.untilMet = true;
                break;
            }
        }
        if (maxFrames >= 0 && result.frames >= maxFrames) break;
        // Null entries count as not stepping, so an empty or all-null list ends here with quit
        // set.
        if (std::none_of(worlds.begin(), worlds.end(), Stepping)) {
            result.quit = true;
            break;
        }
        // Checked again for each world, since an earlier Tick in the same frame may have made a
        // later one quit.
        for (World* world : worlds)
            if (Stepping(world)) world->Tick(dt);
        ++result.frames;
    }
    return result;
}

RunResult RunRealtime(World& world, const RealtimeLoopConfig& config) {
    // The due time is a reading of this clock, so a custom clock needs a sleepUntil that uses the
    // same time base.
    const std::function<double()> clock = config.clock ? config.clock : SteadySeconds;
    const std::function<void(double)> sleepUntil = config.sleepUntil ? config.sleepUntil : SleepUntilSteady;
    // Read afresh on each call, so a rate changed during Tick already paces that frame.
    auto frameRate = [&] {
        const int target = world.Static<ApplicationState>().targetFrameRate;
        return target > 0 ? target : config.platformFrameRate;
    };

    RunResult result;
    double previousStart = clock();
    while (true) {
        if (!Stepping(&world)) {
            result.quit = true;
            break;
        }
        if (config.until) {
            World::Scope scope(world);
            if (config.until()) {
                result.untilMet = true;
                break;
            }
        }
        if (config.maxFrames >= 0 && result.frames >= config.maxFrames) break;

        const double start = clock();
        double dt = start - previousStart;
        // The first frame has no previous one: it counts as one nominal frame.
        if (result.frames == 0) dt = frameRate() > 0 ? 1.0 / frameRate() : 0.0;
        previousStart = start;
        // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
        dt = std::clamp(dt, 0.0, static_cast<double>(std::max(config.maxDeltaTime, 0.0f)));
        world.Tick(static_cast<float>(dt));
        ++result.frames;

        const int rate = frameRate();
        if (rate > 0 && Stepping(&world)) {
            // Counted from the frame's start, so work time is deducted: at 60 frames per second a
            // 5 ms Tick leaves about 11.7 ms to sleep. A late frame skips the sleep.
            const double due = start + 1.0 / rate;
            if (clock() < due) sleepUntil(due);
        }
    }
    return result;
}

}  // namespace engine
