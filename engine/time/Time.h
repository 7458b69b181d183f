/*
 * Static access to the current world's clock, with setters for the physics step and the time
 * scale.
 */
#pragma once
#include <cstdint>

namespace engine {

/// The current world's clock.
struct Time {
    // Running times are double because floats near 16384 s lie about 2 ms apart.
    static double time();
    static double unscaledTime();
    static double fixedTime();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float seconds);
    static float smoothDeltaTime();
    static double timeSinceLevelLoad();
    static int64_t frameCount();
    static double realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float scale);
    static bool inFixedTimeStep();
};

}  // namespace engine
