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
    float step = 1.0f / 60;  // s of game time per frame of a run with `frames` (tests play whole rounds faster)
    std::string match;       // straight into a match on this map (tests, benchmarks); empty: the lobby
    std::string mode = "TDM";
    int players = 8;  // room size; the bots fill it
    bool bots = true;
    std::string script;          // file of timed window events (keys, mouse, touches) replayed through SDL
    std::string report;          // JSON of what the last frame showed, written at exit
    std::string until;           // quit once the interface shows this widget (a name or path; tests)
    std::string untilText;       // quit once a shown text contains this (tests)
    int untilAfter = 0;          // frames before which the --until condition is not looked at
    int linger = 0;              // frames run on after the --until condition (its frame is the one reported)
    int team = 1;                // side of a team --match (1 or 2)
    std::string room;            // the room of --match: joined, or created when there is none
    bool faceOthers = false;     // the mouse turns the player toward the nearest other player (tests)
    bool touchControls = false;  // on-screen touch controls (on by themselves when a touch is seen)
    bool vsync = true;
    std::string assets;  // asset folder (default: $HV_ASSETS, the installed kit's, the source tree's)
    std::string logLevel = "warning";
    std::string prefs;  // stored settings file (default: the world's); given, scripted runs keep their changes too
    /// Each problem as a sentence; empty when the options are usable.
    std::vector<std::string> Validate() const;
};

}  // namespace hvclient
