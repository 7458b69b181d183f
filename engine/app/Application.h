#pragma once
#include <string>

namespace engine {

/// Facts about the running application and the current world's run settings.
struct Application {
    /// "hv-games"; part of stored-setting keys.
    static const char* companyName();
    /// "hv-arena"; part of stored-setting keys.
    static const char* productName();
    /// The project version, "0.1.0".
    static const char* version();
    /// "Linux", "Windows", "macOS", "Android", "iOS" or "Unknown".
    static const char* platform();

    /// Frames per second the main loop aims for; -1 or 0 mean the platform default.
    static int targetFrameRate();
    static void setTargetFrameRate(int framesPerSecond);
    /// Whether the client keeps stepping while its window is in the background.
    static bool runInBackground();
    static void setRunInBackground(bool run);

    /// Asks the current world to quit; its main loop stops after this frame.
    static void Quit();
    /// True while a world is current and has not shut down.
    static bool isPlaying();
    /// The folder of the current world's stored settings file (empty when unknown).
    static std::string persistentDataPath();
};

/// Per-world run settings behind the Application facade.
struct ApplicationState {
    int targetFrameRate = -1;
    bool runInBackground = false;
};

}  // namespace engine
