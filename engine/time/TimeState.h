#pragma once
#include <cstdint>

namespace engine {

/// The clock of one world. Read through the Time facade.
struct TimeState {
    double time = 0.0;                  // s, scaled, constant within a frame (the step's time inside a physics step)
    double unscaledTime = 0.0;          // s
    double fixedTime = 0.0;             // s, time of the last physics step
    double realtimeSinceStartup = 0.0;  // s, sum of the unscaled frame lengths handed to the world
    double levelLoadTime = 0.0;         // s, `time` when the active scene was loaded
    float deltaTime = 0.0f;             // s, this frame (the step inside a physics step)
    float unscaledDeltaTime = 0.0f;     // s
    float smoothDeltaTime = 0.0f;       // s, smoothed deltaTime
    float fixedDeltaTime = 0.02f;       // s
    float maximumDeltaTime = 0.3333f;   // s
    float timeScale = 1.0f;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
