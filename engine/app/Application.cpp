/*
 * Answers questions about the build from constants and preprocessor checks, and passes run
 * settings and the quit request to the current world. The settings live in that world's
 * ApplicationState, so each world has its own and a change does not reach the others.
 */
#include "engine/app/Application.h"

#include <filesystem>

#include "engine/core/World.h"
#include "engine/prefs/PrefsPath.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

// The build may pass the project version; this is the same number.
#ifndef HV_VERSION
#define HV_VERSION "0.1.0"
#endif

namespace engine {

const char* Application::companyName() { return "hv-games"; }
const char* Application::productName() { return "hv-arena"; }
const char* Application::version() { return HV_VERSION; }

// Android is tested first because its toolchains define __linux__ as well.
const char* Application::platform() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__linux__)
    return "Linux";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return "iOS";
#else
    return "macOS";
#endif
#else
    return "Unknown";
#endif
}

int Application::targetFrameRate() { return WorldStatic<ApplicationState>().targetFrameRate; }
void Application::setTargetFrameRate(int framesPerSecond) {
    WorldStatic<ApplicationState>().targetFrameRate = framesPerSecond;
}
bool Application::runInBackground() { return WorldStatic<ApplicationState>().runInBackground; }
void Application::setRunInBackground(bool run) { WorldStatic<ApplicationState>().runInBackground = run; }

void Application::Quit() { World::current().RequestQuit(); }

// Uses currentOrNull so that it can be asked when no world is current.
bool Application::isPlaying() {
    World* world = World::currentOrNull();
    return world && !world->isShutDown();
}

std::string Application::persistentDataPath() {
    const std::string path = ResolvePrefsPath(World::current().config());
    // An unresolved settings path gives an empty result rather than the parent of nothing.
    if (path.empty()) return {};
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace engine
