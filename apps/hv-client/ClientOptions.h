#pragma once
#include <string>
#include <vector>

namespace hvclient {

/// What `hv-client` was asked to do (see main.cpp for the flags).
struct ClientOptions {
    std::string server;     // HOST:PORT of a room server; empty: an embedded one in this process
    std::string name;       // nick name; given: typed into the lobby and signed in at once
    bool windowed = false;  // else fullscreen on the desktop's resolution
    int width = 1280, height = 720;
    std::string screenshot;  // write a PNG after `frames` frames and quit
    int frames = 0;          // frames to run (0: until the window closes)
    std::string match;       // straight into a match on this map (tests, benchmarks); empty: the lobby
    std::string mode = "TDM";
    int players = 8;  // room size; the bots fill it
    bool bots = true;
    std::string script;          // file of timed window events (keys, mouse, touches) replayed through SDL
    std::string report;          // JSON of what the last frame showed, written at exit
    bool touchControls = false;  // on-screen touch controls (on by themselves when a touch is seen)
    bool vsync = true;
    std::string assets;  // asset folder (default: $HV_ASSETS, the installed kit's, the source tree's)
    std::string logLevel = "warning";
    /// Each problem as a sentence; empty when the options are usable.
    std::vector<std::string> Validate() const;
};

}  // namespace hvclient
