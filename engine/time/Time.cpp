/*
 * Forwards each static call to the TimeState of the current world. The world is looked up again on
 * every call, so no clock is cached here and results follow whichever world is current.
 */
#include "engine/time/Time.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

namespace {
TimeState& Clock() { return World::current().time(); }
}  // namespace

double Time::time() { return Clock().time; }
double Time::unscaledTime() { return Clock().unscaledTime; }
double Time::fixedTime() { return Clock().fixedTime; }
float Time::deltaTime() { return Clock().deltaTime; }
float Time::unscaledDeltaTime() { return Clock().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Clock().fixedDeltaTime; }
// The floor keeps the physics step above zero: a request of 0 or -1 stores 0.0001 s.
void Time::setFixedDeltaTime(float seconds) { Clock().fixedDeltaTime = std::max(seconds, 0.0001f); }
float Time::smoothDeltaTime() { return Clock().smoothDeltaTime; }
double Time::timeSinceLevelLoad() { return Clock().time - Clock().levelLoadTime; }
int64_t Time::frameCount() { return Clock().frameCount; }
double Time::realtimeSinceStartup() { return Clock().realtimeSinceStartup; }
float Time::timeScale() { return Clock().timeScale; }
// Zero is accepted and makes a scale of 0; -2 also becomes 0.
void Time::setTimeScale(float scale) { Clock().timeScale = std::max(scale, 0.0f); }
bool Time::inFixedTimeStep() { return Clock().inFixedStep; }

}  // namespace engine
