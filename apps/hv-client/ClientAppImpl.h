#pragma once
// What a ClientApp holds: the window, the embedded services, the world and its client backends, the settings, the
// script and the state of the frame loop (ClientApp.cpp), and of the report side (ClientAppReport.cpp).
#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include "apps/hv-client/ClientApp.h"
#include "apps/hv-client/ClientSettings.h"
#include "apps/hv-client/GeneratedSounds.h"
#include "apps/hv-client/SettingsScreen.h"
#include "client/EventScript.h"
#include "client/GlRenderer.h"
#include "client/SdlAudio.h"
#include "client/SdlInput.h"
#include "client/SdlWindow.h"
#include "client/UiPainter.h"
#include "engine/core/World.h"
#include "engine/input/TouchControlsSource.h"
#include "engine/math/Color.h"
#include "game/core/Enums.h"
#include "realtime/server/Server.h"
#include "realtime/server/chat/ChatServer.h"
#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/LoopbackTransport.h"

namespace engine {
class HumanoidRig;
}

namespace hvclient {

enum class Stage { Connect, Joining, Loading, InMatch };

/// The colour bodies of a side are drawn in.
engine::Color TeamColor(game::Team team);
/// The side of a posed body: a bot's, a remote player's or the local player's.
game::Team BodyTeam(const engine::HumanoidRig& rig);

struct ClientApp::Impl {
    ClientOptions o;
    client::SdlWindow window;
    // The embedded services live longer than the world whose clients talk to them.
    std::shared_ptr<spdlog::logger> log;
    std::shared_ptr<realtime::LoopbackNetwork> network;
    std::unique_ptr<realtime::LoopbackServerTransport> transport;
    std::unique_ptr<realtime::RoomServer> server;
    std::shared_ptr<realtime::LoopbackNetwork> chatNetwork;
    std::unique_ptr<realtime::LoopbackServerTransport> chatTransport;
    std::unique_ptr<realtime::ChatServer> chatServer;
    std::unique_ptr<engine::World> world;
    std::shared_ptr<client::GlRenderer> renderer;
    std::shared_ptr<client::SdlInputSource> input;
    std::shared_ptr<engine::TouchControlsSource> touch;
    std::shared_ptr<client::SdlAudioBackend> audio;
    ClientSettings settings;
    std::unique_ptr<SettingsScreen> settingsScreen;
    nlohmann::json snapshots = nlohmann::json::object();  // the player's state at the script's snapshot lines
    bool touchSetting = false;                            // the touch-controls setting last applied
    bool met = false;                                     // the --until condition was met (at frame endFrame - linger)
    int64_t endFrame = 0;
    bool recorded = false;  // the report and screenshot were taken
    std::string record;     // the report taken
    GeneratedSounds sounds;
    client::UiPainter painter;
    client::EventScript script;
    Stage stage = Stage::Connect;
    std::string roomName;
    double now = 1.0;  // s, the embedded services' clock
    double nextSpawnTry = 0.0;
    bool nameEntered = false;
    bool connecting = false;
    bool quit = false;
    int screenWidth = 0, screenHeight = 0;
    std::chrono::steady_clock::time_point lastFrame;

    bool SetUpServices(std::string& error);
    void SetUpWorld();
    void PumpEvents();
    void DrawOverlay();
    void DrawTouchControls();
    void LoadSettings();
    /// Puts the settings into effect; `started`: at start-up, where --windowed and --touch have the last word.
    void ApplySettings(bool started);
    void RunUiActions();
    bool mouseLook() const;
    /// The local player's state for the report (null before the body is there).
    nlohmann::json PlayerReport() const;
    void ApplyDevice();
    void FaceOthers();
    bool ShowsText(const std::string& part) const;
    /// The --until or --until-text condition holds.
    bool Met() const;
    void Drive();
    void DriveMatch();
    realtime::RoomOptions MatchRoom() const;
};

}  // namespace hvclient
