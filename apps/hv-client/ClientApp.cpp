/*
 * Runs one player's client: it opens the window, starts in-process servers when no server address
 * is given, builds the engine world with its render, audio and input backends, and then steps all
 * of it once per frame. Start has to succeed before Frame is called, since it creates the objects
 * a frame uses. A frame handles events, advances the clock and the embedded servers, ticks the
 * world, runs the settings screen, scripted actions and match driver, and then swaps the window.
 * With embedded servers, the client's network reads the same clock, `now`. SetUpWorld, Frame and
 * inMatch open a World::Scope before they use statics such as hv_GameManager::Instance.
 */
#include "apps/hv-client/ClientApp.h"

#include "apps/hv-client/ClientAppImpl.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <imgui.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "apps/hv-client/ClientSettings.h"
#include "apps/hv-client/GeneratedSounds.h"
#include "apps/hv-client/SettingsScreen.h"
#include "client/EventScript.h"
#include "client/GlRenderer.h"
#include "client/SdlAudio.h"
#include "client/SdlInput.h"
#include "client/SdlWindow.h"
#include "client/TouchControls.h"
#include "client/UiPainter.h"
#include "engine/Engine.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchControlsSource.h"
#include "engine/maps/MapLoader.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/resources/AssetSearch.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIQuery.h"
#include "game/bots/AIShooterAgent.h"
#include "game/bots/BotScene.h"
#include "game/content/BotTemplates.h"
#include "game/content/LobbyScene.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/GameData.h"
#include "game/lobby/LobbyChatService.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/network/PropertiesKeys.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerNetwork.h"
#include "game/player/PlayerSettings.h"
#include "game/weapons/Gun.h"
#include "realtime/scene/Network.h"
#include "realtime/server/Server.h"
#include "realtime/server/chat/ChatServer.h"
#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/LoopbackTransport.h"

namespace hvclient {

namespace {

// The embedded servers start under these names and SetUpWorld gives the same constants to the
// client side, so both ends have to keep using one string.
constexpr const char* EmbeddedAddress = "embedded";
constexpr const char* EmbeddedChatAddress = "embedded-chat";

// Keeps the low 24 bits of one random draw, padded to six hex digits: 0x2a becomes 00002a.
// Appended to a room name, it makes a clash between clients of the same name unlikely.
std::string RandomId() {
    std::random_device device;
    return fmt::format("{:06x}", device() & 0xffffffu);
}

// Bots have a capsule and no body model: they are drawn as figures of their collider's size.
std::vector<client::Figure> BotFigures() {
    std::vector<client::Figure> figures;
    for (game::hv_AIShooterAgent* agent : engine::FindObjectsOfType<game::hv_AIShooterAgent>()) {
        client::Figure figure;
        figure.feet = agent->transform().position();
        // An agent without a capsule is still drawn, with the default height and radius of
        // client::Figure.
        if (const auto* capsule = agent->gameObject().GetComponent<engine::CapsuleCollider>()) {
            figure.height = capsule->height();
            figure.radius = capsule->radius();
        }
        figure.color = TeamColor(agent->AITeam);
        figures.push_back(figure);
    }
    return figures;
}

}  // namespace

// Team::None and other values without a case of their own get the third colour, so a body whose
// side is not known yet is still drawn.
engine::Color TeamColor(game::Team team) {
    switch (team) {
    case game::Team::Team1: return {0.22f, 0.42f, 0.95f, 1.0f};
    case game::Team::Team2: return {0.92f, 0.24f, 0.18f, 1.0f};
    default: return {0.90f, 0.66f, 0.16f, 1.0f};
    }
}

// The order of the lookups decides the result: a bot's team first, then a remote player's, then
// the player settings. A remote team of None does not count as an answer, so such a body falls
// through to its settings, and to None if it has none.
game::Team BodyTeam(const engine::HumanoidRig& rig) {
    if (auto* bot = rig.GetComponentInParent<game::hv_AIShooterAgent>(true)) return bot->AITeam;
    if (auto* remote = rig.GetComponentInParent<game::hv_PlayerNetwork>(true);
        remote && remote->RemoteTeam != game::Team::None)
        return remote->RemoteTeam;
    if (auto* settings = rig.GetComponentInParent<game::hv_PlayerSettings>(true)) return settings->m_Team;
    return game::Team::None;
}

// Only stores the options; the window, servers and world are set up by Start.
ClientApp::ClientApp(ClientOptions options) : m(std::make_unique<Impl>()) { m->o = std::move(options); }

ClientApp::~ClientApp() {
    // The world (and the GL objects its renderer holds) goes while the context is still there.
    if (m->world) m->world->Shutdown();
    m->world.reset();
    // The render system was handed this shared pointer too, so the renderer is destroyed when its
    // last holder lets go. That has to happen before the window closes, hence the world first,
    // then this pointer.
    m->renderer.reset();
    m->window.Close();
}

// With a server address given, only the logger is made and `server` and `chatServer` stay null,
// which SetUpWorld and Frame test to choose the transport and to skip polling. Without one, a room
// server that fails to start ends start-up with the reason in `error`, while a chat server that
// fails is merely dropped.
bool ClientApp::Impl::SetUpServices(std::string& error) {
    log = std::make_shared<spdlog::logger>("hv-client", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    log->set_level(spdlog::level::warn);
    if (!o.server.empty()) return true;
    auto created = realtime::LoopbackNetwork::Create({});
    if (!created.ok()) {
        error = "the embedded network did not start";
        return false;
    }
    network = created.value();
    realtime::ServerConfig config;
    transport = std::make_unique<realtime::LoopbackServerTransport>(network, config.transportConfig());
    // The server works on the transport object without owning it, so the transport has to live
    // longer. Impl declares the transport first, and members are destroyed in reverse order.
    server = std::make_unique<realtime::RoomServer>(config, *transport, log);
    // `now` is the clock Frame later passes to Poll, so the server's time runs on from the value
    // it was started with.
    if (auto started = server->Start(now, EmbeddedAddress); !started.ok()) {
        error = "the embedded room server did not start: " + started.error().message;
        return false;
    }
    chatNetwork = *realtime::LoopbackNetwork::Create({});
    realtime::ChatServerConfig chat;
    chat.peer.logLevel = "warning";
    chatTransport = std::make_unique<realtime::LoopbackServerTransport>(chatNetwork, chat.transportConfig());
    chatServer = std::make_unique<realtime::ChatServer>(chat, *chatTransport, log);
    if (!chatServer->Start(now, EmbeddedChatAddress).ok()) chatServer.reset();  // the lobby plays on without chat
    return true;
}

// The order matters here: the network is configured and the scenes are registered before a scene
// is loaded, and the backends are created before LoadSettings, which writes the settings into
// them.
void ClientApp::Impl::SetUpWorld() {
    engine::WorldConfig config;
    config.name = "client";
    config.assetsDir = o.assets;
    config.logLevel = o.logLevel;
    config.navMeshCache = std::make_shared<engine::NavMeshCache>(engine::NavMeshCache::DefaultFolder());
    // Scripted runs leave the person's stored settings alone, unless given a file of their own.
    config.prefsPath = o.prefs;
    config.persistPrefs = o.frames == 0 || !o.prefs.empty();
    world = std::make_unique<engine::World>(config);
    engine::World::Scope scope(*world);

    realtime::NetworkConfig net;
    net.settings.appVersion = "hv-arena";
    net.settings.nickName = o.name.empty() ? "Player" : o.name;
    net.settings.regionCode = "eu";
    net.settings.serverAddress = o.server.empty() ? std::string(EmbeddedAddress) : o.server;
    // A client sent straight to a match joins the room before the match scene is loaded, so its
    // message queue is held after the join. DriveMatch waits in its Loading stage until the queue
    // is running again.
    if (!o.match.empty()) net.holdQueueAfterJoin = true;
    if (server) {
        net.transportFactory = realtime::LoopbackTransportFactory(network);
        // The lambda reads `now` through `this`, so Impl has to outlive the network system. The
        // destructor of ClientApp takes the world down while Impl is still whole.
        net.clock = [this] { return now; };
    } else {
        net.transportFactory = realtime::EnetTransportFactory();
    }
    world->System<realtime::NetworkSystem>().Configure(std::move(net));
    if (chatServer) {
        game::LobbyChatService service;
        service.address = EmbeddedChatAddress;
        // The capture copies the shared pointer, so the loopback network stays alive for as long
        // as this factory does, whatever happens to the member.
        service.transport = [network = chatNetwork](const realtime::ChatClientSettings&) {
            return std::make_unique<realtime::LoopbackClientTransport>(network);
        };
        service.clock = [this] { return now; };
        service.logger = log;
        game::LobbyChatService::Configure(*world, std::move(service));
    }

    engine::RegisterMapScenes(*world);
    game::InstallMatchScene(*world);
    game::InstallBotScene(*world);
    game::RegisterBotTemplates(*world);
    game::RegisterPlayerTemplates(*world);
    game::RegisterLobbyScene(*world);
    // May be null: the menu scene name then falls back to "MainMenu" below, and LoadSettings keeps
    // the defaults of ClientSettings.
    game::hv_GameData* data = game::hv_GameData::Instance();
    if (data && !o.match.empty()) data->lobbyJoinMethod = game::LobbyJoinMethod::DirectToMap;

    renderer = std::make_shared<client::GlRenderer>(window.gles());
    // DrawOverlay uses `touch` and `settingsScreen`, which are created further down, so nothing
    // may be drawn before this function is done.
    renderer->setOverlay([this] { DrawOverlay(); });
    painter.setOnClick([this] { sounds.PlayClick(); });
    painter.setModalSortingOrder(SettingsScreen::SortingOrder);
    renderer->setBodyColor([](const engine::HumanoidRig& rig) { return TeamColor(BodyTeam(rig)); });
    renderer->setFigures([](std::vector<client::Figure>& out) {
        for (const client::Figure& figure : BotFigures()) out.push_back(figure);
    });
    world->System<engine::RenderSystem>().SetBackend(renderer);
    audio = std::make_shared<client::SdlAudioBackend>();
    world->System<engine::AudioSystem>().SetBackend(audio);
    input = std::make_shared<client::SdlInputSource>();
    touch = std::make_shared<engine::TouchControlsSource>();
    // The keyboard/mouse and touch sources are also kept as members, because ApplySettings,
    // PumpEvents and FaceOthers go on steering them after they are registered.
    engine::Input::AddSource(input);
    engine::Input::AddSource(touch);
    engine::Input::AddSource(std::make_shared<client::WheelButtonSource>());
    LoadSettings();

    // With a match on the command line no menu is loaded; DriveMatch connects and loads the match
    // scene itself.
    if (o.match.empty()) engine::SceneManager::LoadScene(data ? data->MainMenuScene : "MainMenu");
    // With no name given this yields, for example, hv-client-00002a. DriveMatch uses it only when
    // no room was named in the options.
    roomName = fmt::format("{}-{}", o.name.empty() ? "hv-client" : o.name, RandomId());
}

// Builds the defaults from the game data, the command line and the device, and lets
// ClientSettings::Load work from them. The settings are applied before the settings screen is
// made, so the screen starts on values already in effect.
void ClientApp::Impl::LoadSettings() {
    ClientSettings defaults;
    if (const game::hv_GameData* data = game::hv_GameData::Instance()) {
        defaults.sensitivity = data->DefaultSettings.DefaultSensitivity;
        defaults.masterVolume = data->DefaultSettings.DefaultVolume;
    }
    defaults.fullscreen = !o.windowed;
    defaults.touchControls = SDL_GetNumTouchDevices() > 0;  // on by default on touch devices
    settings = ClientSettings::Load(defaults);
    ApplySettings(true);
    // Changes made on the screen are applied with `started` false, so --windowed no longer
    // overrides a person's choice of fullscreen.
    settingsScreen = std::make_unique<SettingsScreen>(settings, *input, [this] { ApplySettings(false); });
}

// Writes the whole set each time, not just what changed, so it can be called after a change to any
// one setting. The touch controls are the exception, for the reason given there. It needs the
// input, audio, renderer and touch objects to exist.
void ClientApp::Impl::ApplySettings(bool started) {
    input->setBindings(settings.bindings);
    audio->setEffectsVolume(settings.effectsVolume);
    engine::AudioListener::setVolume(settings.masterVolume);
    renderer->setFog(settings.fog);
    renderer->setParticles(settings.particles);
    // Scripted runs (screenshots, tests, benchmarks) never wait for the display.
    window.SetVsync(settings.vsync && o.vsync && o.frames == 0);
    window.SetFullscreen(settings.fullscreen && !(started && o.windowed));
    // The touch controls follow their setting when it changes (a finger on the screen switches them on too).
    if (started || settings.touchControls != touchSetting)
        touch->setEnabled(settings.touchControls || (started && o.touchControls));
    touchSetting = settings.touchControls;
    // Bodies already in play take the new sensitivity; new ones read the stored value.
    for (game::hv_FirstPersonController* controller : engine::FindObjectsOfType<game::hv_FirstPersonController>())
        controller->m_MouseLook.Sensitivity = settings.sensitivity;
}

// The mouse turns the player (relative mode, the widgets ignore it) while the game holds the cursor and the
// settings screen is closed.
bool ClientApp::Impl::mouseLook() const {
    return engine::Cursor::lockState() == engine::CursorLockMode::Locked && !settingsScreen->open();
}

// The script is loaded before the window opens, so a bad script ends the run without a window
// flashing up. Each failure prints its reason here, and Run turns the false into exit code 2.
bool ClientApp::Start() {
    if (m->o.assets.empty()) m->o.assets = engine::DefaultAssetsDir(std::string(HV_SOURCE_DIR) + "/assets");
    client::WindowConfig window;
    window.title = "hv-arena";
    window.width = m->o.width;
    window.height = m->o.height;
    window.fullscreen = !m->o.windowed;
    window.vsync = m->o.vsync && m->o.frames == 0;
    std::string error;
    if (!m->o.script.empty() && !client::EventScript::Load(m->o.script, m->script, error)) {
        std::fprintf(stderr, "hv-client: --script %s: %s\n", m->o.script.c_str(), error.c_str());
        return false;
    }
    if (!m->window.Open(window, error) || !m->SetUpServices(error)) {
        std::fprintf(stderr, "hv-client: %s\n", error.c_str());
        return false;
    }
    m->SetUpWorld();
    // The renderer is created in SetUpWorld, so its shaders can be checked only after that call.
    if (!m->renderer->ready()) {
        std::fprintf(stderr, "hv-client: the renderer's shaders did not build\n");
        return false;
    }
    // Set last, so that the time spent on set-up does not count toward the first frame's step.
    m->lastFrame = std::chrono::steady_clock::now();
    return true;
}

void ClientApp::Impl::PumpEvents() {
    // This runs before the world ticks, so the script's events are pushed for the coming frame,
    // hence the + 1. If the count is 9 here, frame 10's events go out now, and RunUiActions takes
    // frame 10's widget actions after the tick.
    script.PushDue(engine::Time::frameCount() + 1, window.id());
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The widgets see the event first, because the uiWants answers passed to the input source
        // below depend on what they made of it.
        window.ProcessUiEvent(event);
        if (event.type == SDL_QUIT) quit = true;
        // Key repeats are ignored, or holding F11 down would flip the window back and forth.
        if (event.type == SDL_KEYDOWN && !event.key.repeat &&
            (event.key.keysym.sym == SDLK_F11 ||
             (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0)))
            window.ToggleFullscreen();
        // While the input source is capturing, F10 belongs to the capture and must not toggle the
        // screen.
        if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.sym == SDLK_F10 && !input->capturing())
            settingsScreen->Toggle();
        if (event.type == SDL_FINGERDOWN && !touch->enabled()) touch->setEnabled(true);  // a touch device
        // Events handled above are passed on as well, so the shortcut keys also reach the input
        // source.
        input->HandleEvent(event, window.uiWantsKeyboard(), window.uiWantsPointer());
    }
    int width = 0, height = 0;
    window.DrawableSize(width, height);
    // The stored size starts at 0 by 0, so the first call with a real window size also sets the
    // resolution and the touch layout. The layout is built for a given pixel size and has to be
    // rebuilt whenever that changes.
    if (width != screenWidth || height != screenHeight) {
        screenWidth = width;
        screenHeight = height;
        engine::Screen::SetResolution(width, height);
        input->setScreenSize(width, height);
        touch->setLayout(client::GameTouchLayout(static_cast<float>(width), static_cast<float>(height)));
    }
}

void ClientApp::Impl::DrawOverlay() {
    window.BeginUiFrame();
    // While the mouse turns the player, the widgets must not react to the pointer.
    painter.setPointerBlocked(mouseLook());
    painter.Paint();
    if (touch->enabled()) DrawTouchControls();
    window.EndUiFrame();
}

// The on-screen controls over everything else (the touch layer only maps touches; drawing them is ours).
void ClientApp::Impl::DrawTouchControls() {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const float h = static_cast<float>(screenHeight);
    for (const engine::TouchStick& stick : touch->layout().sticks) {
        if (stick.mode != engine::TouchStickMode::Joystick) continue;
        const engine::Vector2 c = stick.area.center();
        // Touch areas measure y from the bottom of the screen and ImGui from the top, so each y is
        // flipped. At a height of 720, a button at y 100 that is 80 high has its top edge at 720 -
        // 180 = 540 and its bottom edge at 620.
        draw->AddCircle(ImVec2(c.x, h - c.y), stick.radius, IM_COL32(255, 255, 255, 110), 32, 3.0f);
    }
    for (const engine::TouchButton& button : touch->layout().buttons) {
        const engine::ScreenRect& r = button.area;
        draw->AddRectFilled(ImVec2(r.x, h - (r.y + r.height)), ImVec2(r.x + r.width, h - r.y),
                            IM_COL32(255, 255, 255, 50), 12.0f);
        draw->AddText(ImVec2(r.x + 8.0f, h - (r.y + r.height) + 8.0f), IM_COL32(255, 255, 255, 200),
                      button.name.c_str());
    }
}

realtime::RoomOptions ClientApp::Impl::MatchRoom() const {
    namespace K = game;
    realtime::RoomOptions room;
    room.maxPlayers = o.players;
    room.customProperties.Set(std::string(K::PropertiesKeys::GameModeKey), realtime::Value(o.mode));
    room.customProperties.Set(std::string(K::PropertiesKeys::SceneNameKey), realtime::Value(o.match));
    room.customProperties.Set(std::string(K::PropertiesKeys::CustomSceneName), realtime::Value(o.match));
    room.customProperties.Set(std::string(K::PropertiesKeys::TimeRoomKey), realtime::Value(int32_t(600)));
    room.customProperties.Set(std::string(K::PropertiesKeys::RoomGoal), realtime::Value(int32_t(50)));
    room.customProperties.Set(std::string(K::PropertiesKeys::RoomRoundKey),
                              realtime::Value(int32_t(game::RoundStyle::OneMacht)));
    room.customProperties.Set(std::string(K::PropertiesKeys::WithBotsKey), realtime::Value(o.bots));
    room.customProperties.Set(std::string(K::PropertiesKeys::RoomFriendlyFire), realtime::Value(false));
    // The properties set above belong to the room; this list names the keys that are to be shown
    // in the lobby as well.
    for (std::string_view key : game::PropertiesKeys::LobbyListedKeys) room.listedPropertyKeys.emplace_back(key);
    return room;
}

// The game's weapons and movement ask whether the device has on-screen controls. The weapons always read the
// aim input here (the right mouse button, or the aim button of the touch controls); movement runs by the stick's
// deflection while the touch controls are on, else by the run key.
void ClientApp::Impl::ApplyDevice() {
    // Drive calls this every frame, so a new body, a newly added gun or touch controls switched on
    // in mid-game are picked up without any event.
    game::hv_GameManager* gm = game::hv_GameManager::Instance();
    engine::GameObject* body = gm ? gm->LocalPlayer() : nullptr;
    if (!body) return;
    for (game::hv_Gun* gun : body->GetComponentsInChildren<game::hv_Gun>(true)) gun->isMobile = false;
    if (auto* controller = body->GetComponentInChildren<game::hv_FirstPersonController>())
        controller->isMobile = touch->enabled();
}

void ClientApp::Impl::Drive() {
    ApplyDevice();
    if (o.faceOthers) FaceOthers();
    if (o.match.empty()) {
        // A name given on the command line signs in as if typed.
        if (!o.name.empty() && !nameEntered) {
            const engine::UIQuery ui;
            if (ui.IsVisible("PlayerNameWindow"))
                nameEntered = ui.Retype("PlayerNameWindow/NameField", o.name, true);
            else if (ui.IsVisible("RoomListWindow"))
                nameEntered = true;
        }
        return;
    }
    DriveMatch();
}

// Moves a directly started match forward by at most one stage per call, because each case only
// sets the stage that the next frame will look at. A request that is not accepted leaves the stage
// as it is and is tried again on the next frame.
void ClientApp::Impl::DriveMatch() {
    realtime::RoomClient& client = realtime::Network::client();
    switch (stage) {
    case Stage::Connect:
        // The flag is set before the attempt, so a connection that cannot be started is reported
        // once and not on every frame.
        if (!connecting) {
            connecting = true;
            if (auto started = client.ConnectUsingSettings(); !started.ok())
                std::fprintf(stderr, "hv-client: cannot connect: %s\n", started.error().message.c_str());
        }
        // Clients started with the same room name meet in that room, whichever comes first
        // creating it. Without a name, each creates a room of its own.
        if (client.isConnectedAndReady() &&
            (o.room.empty() ? client.CreateRoom(roomName, MatchRoom()) : client.JoinOrCreateRoom(o.room, MatchRoom()))
                    .ok())
            stage = Stage::Joining;
        break;
    case Stage::Joining:
        if (client.inRoom() && realtime::Network::LoadLevel(o.match)) stage = Stage::Loading;
        break;
    case Stage::Loading:
        // The scene being active is not enough: the held message queue has to be running too.
        if (engine::SceneManager::activeSceneName() == o.match && client.isMessageQueueRunning())
            stage = Stage::InMatch;
        break;
    case Stage::InMatch: {
        game::hv_GameManager* gm = game::hv_GameManager::Instance();
        const double t = engine::Time::realtimeSinceStartup();
        // Covers the first spawn and any later time the player has no body while the match is on.
        // Attempts are a second apart in real time, so one made at 12.3 is followed by the next at
        // 13.3 at the earliest.
        if (gm && !gm->LocalPlayer() && !gm->GameFinish && gm->GameMatchState != game::MatchState::Waiting &&
            gm->GameMatchState != game::MatchState::Finishing && t >= nextSpawnTry) {
            nextSpawnTry = t + 1.0;
            // Joined as a person joins, on the side menu (which then hides and gives the mouse to the game).
            const engine::UIQuery ui;
            const game::Team side = o.team == 2 ? game::Team::Team2 : game::Team::Team1;
            const std::string join = o.mode != "TDM" ? "SideMenu/JoinAuto"
                                     : o.team == 2   ? "SideMenu/JoinTeam2"
                                                     : "SideMenu/JoinTeam1";
            // If the menu button is not visible or the click has no effect, the player is spawned
            // directly. Outside TDM the team option plays no part, and the spawn is made for
            // Team::All.
            if (!(ui.IsVisible(join) && ui.Click(join)))
                (void)gm->SpawnPlayer(o.mode == "TDM" ? side : game::Team::All);
        }
        break;
    }
    }
}

bool ClientApp::Frame() {
    Impl& s = *m;
    const auto start = std::chrono::steady_clock::now();
    float dt = s.o.step;
    // Interactive runs follow real time within limits: after a stall of two seconds the world
    // still moves only 0.25 s. Runs with a frame count use the fixed step, so their game time does
    // not depend on the machine's speed.
    if (s.o.frames == 0) dt = std::clamp(std::chrono::duration<float>(start - s.lastFrame).count(), 0.0001f, 0.25f);
    s.lastFrame = start;
    {
        engine::World::Scope scope(*s.world);
        s.PumpEvents();
        // Quitting is only requested here; the frame is finished as usual and the return value
        // below reports it.
        if (s.quit) engine::Application::Quit();
    }
    s.now += dt;
    // The clock is moved on before the servers are polled and the world ticks, so both see the
    // same time within a frame.
    if (s.server) s.server->Poll(s.now);
    if (s.chatServer) s.chatServer->Poll(s.now);
    s.world->Tick(dt);
    {
        engine::World::Scope scope(*s.world);
        s.settingsScreen->Frame();
        s.sounds.Frame();
        s.RunUiActions();
        s.Drive();
        // Comes last because the settings screen, the scripted clicks and Drive can all change
        // whether the mouse belongs to the game.
        s.window.SetRelativeMouse(s.mouseLook());
    }
    ++m_stats.frames;
    m_stats.lastDrawCalls = s.renderer->drawCalls();
    m_stats.drawCalls += m_stats.lastDrawCalls;
    const bool limit = s.o.frames > 0 && m_stats.frames >= s.o.frames;
    // The condition asked for: the report and the screenshot show the frame it was met; the run lingers on
    // (so that another player's client sees this one a while longer) and then ends.
    if (!s.met && m_stats.frames >= s.o.untilAfter && s.Met()) {
        s.met = true;
        s.endFrame = m_stats.frames + s.o.linger;
        if (s.o.linger > 0) TakeRecord();
    }
    const bool last = limit || (s.met && m_stats.frames >= s.endFrame);
    // Has to come before the swap, while the picture just drawn is still in the back buffer.
    if (last && !s.recorded) TakeRecord();
    const auto worked = std::chrono::steady_clock::now();
    m_stats.cpuSeconds += std::chrono::duration<double>(worked - start).count();
    s.window.Swap();
    // Pacing where the display does not (vsync off or refused): the world's target frame rate, else 60.
    if (s.o.frames == 0) {
        engine::World::Scope scope(*s.world);
        // The deadline counts from the start of the frame, so work already done shortens the wait:
        // at 60 frames per second and 10 ms of work about 6.7 ms remain. A deadline already past
        // does not wait at all.
        const int target = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 60;
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(1.0 / target));
        if (SDL_GL_GetSwapInterval() == 0) std::this_thread::sleep_until(due);
    }
    m_stats.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return !s.world->quitRequested() && !last;
}

bool ClientApp::inMatch() const {
    // The stage is checked first because the world does not exist before Start; it can be InMatch
    // only once frames have run.
    if (m->o.match.empty() || m->stage != Stage::InMatch) return false;
    engine::World::Scope scope(*m->world);
    const game::hv_GameManager* gm = game::hv_GameManager::Instance();
    return gm && gm->LocalPlayer();
}

// Returns 2 when start-up failed, 1 when the report file cannot be opened, and otherwise 0.
int ClientApp::Run() {
    if (!Start()) return 2;
    while (Frame()) {}
    if (!m->o.report.empty()) {
        // No record exists if the person quit before a frame limit or condition was reached, so
        // the report is made now from the world as it stands.
        if (!m->recorded) m->record = Report().dump(2);
        std::FILE* out = std::fopen(m->o.report.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "hv-client: cannot write the report %s\n", m->o.report.c_str());
            return 1;
        }
        std::fputs(m->record.c_str(), out);
        std::fclose(out);
    }
    return 0;
}

}  // namespace hvclient
