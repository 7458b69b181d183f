#include "apps/hv-client/ClientApp.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <imgui.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "client/EventScript.h"
#include "client/GlRenderer.h"
#include "client/Screenshot.h"
#include "client/SdlAudio.h"
#include "client/SdlInput.h"
#include "client/SdlWindow.h"
#include "client/UiPainter.h"
#include "engine/Engine.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchControlsSource.h"
#include "engine/maps/MapLoader.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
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
#include "game/player/PlayerNetwork.h"
#include "game/player/PlayerSettings.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"
#include "realtime/scene/Network.h"
#include "realtime/server/Server.h"
#include "realtime/server/chat/ChatServer.h"
#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/LoopbackTransport.h"

namespace hvclient {

namespace {

constexpr const char* EmbeddedAddress = "embedded";
constexpr const char* EmbeddedChatAddress = "embedded-chat";
constexpr float FixedFrame = 1.0f / 60.0f;  // s per frame of scripted runs (screenshots, tests, benchmarks)

enum class Stage { Connect, Joining, Loading, InMatch };

engine::Color TeamColor(game::Team team) {
    switch (team) {
    case game::Team::Team1: return {0.22f, 0.42f, 0.95f, 1.0f};
    case game::Team::Team2: return {0.92f, 0.24f, 0.18f, 1.0f};
    default: return {0.90f, 0.66f, 0.16f, 1.0f};
    }
}

game::Team BodyTeam(const engine::HumanoidRig& rig) {
    if (auto* bot = rig.GetComponentInParent<game::hv_AIShooterAgent>(true)) return bot->AITeam;
    if (auto* remote = rig.GetComponentInParent<game::hv_PlayerNetwork>(true);
        remote && remote->RemoteTeam != game::Team::None)
        return remote->RemoteTeam;
    if (auto* settings = rig.GetComponentInParent<game::hv_PlayerSettings>(true)) return settings->m_Team;
    return game::Team::None;
}

std::string RandomId() {
    std::random_device device;
    return fmt::format("{:06x}", device() & 0xffffffu);
}

nlohmann::json ToJson(const engine::Color& c) { return {c.r, c.g, c.b}; }

// Bots have a capsule and no body model: they are drawn as figures of their collider's size.
std::vector<client::Figure> BotFigures() {
    std::vector<client::Figure> figures;
    for (game::hv_AIShooterAgent* agent : engine::FindObjectsOfType<game::hv_AIShooterAgent>()) {
        client::Figure figure;
        figure.feet = agent->transform().position();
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
    void Drive();
    void DriveMatch();
    realtime::RoomOptions MatchRoom() const;
};

ClientApp::ClientApp(ClientOptions options) : m(std::make_unique<Impl>()) { m->o = std::move(options); }

ClientApp::~ClientApp() {
    // The world (and the GL objects its renderer holds) goes while the context is still there.
    if (m->world) m->world->Shutdown();
    m->world.reset();
    m->renderer.reset();
    m->window.Close();
}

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
    server = std::make_unique<realtime::RoomServer>(config, *transport, log);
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

void ClientApp::Impl::SetUpWorld() {
    engine::WorldConfig config;
    config.name = "client";
    config.assetsDir = o.assets;
    config.logLevel = o.logLevel;
    config.navMeshCache = std::make_shared<engine::NavMeshCache>(engine::NavMeshCache::DefaultFolder());
    // Scripted runs leave the person's stored settings alone.
    config.persistPrefs = o.frames == 0;
    world = std::make_unique<engine::World>(config);
    engine::World::Scope scope(*world);

    realtime::NetworkConfig net;
    net.settings.appVersion = "hv-arena";
    net.settings.nickName = o.name.empty() ? "Player" : o.name;
    net.settings.regionCode = "eu";
    net.settings.serverAddress = o.server.empty() ? std::string(EmbeddedAddress) : o.server;
    if (!o.match.empty()) net.holdQueueAfterJoin = true;
    if (server) {
        net.transportFactory = realtime::LoopbackTransportFactory(network);
        net.clock = [this] { return now; };
    } else {
        net.transportFactory = realtime::EnetTransportFactory();
    }
    world->System<realtime::NetworkSystem>().Configure(std::move(net));
    if (chatServer) {
        game::LobbyChatService service;
        service.address = EmbeddedChatAddress;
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
    game::hv_GameData* data = game::hv_GameData::Instance();
    if (data && !o.match.empty()) data->lobbyJoinMethod = game::LobbyJoinMethod::DirectToMap;

    renderer = std::make_shared<client::GlRenderer>(window.gles());
    renderer->setOverlay([this] { DrawOverlay(); });
    renderer->setBodyColor([](const engine::HumanoidRig& rig) { return TeamColor(BodyTeam(rig)); });
    renderer->setFigures([](std::vector<client::Figure>& out) {
        for (const client::Figure& figure : BotFigures()) out.push_back(figure);
    });
    world->System<engine::RenderSystem>().SetBackend(renderer);
    world->System<engine::AudioSystem>().SetBackend(std::make_shared<client::SdlAudioBackend>());
    input = std::make_shared<client::SdlInputSource>();
    // The game fires on K; a person fires with the left mouse button (and the pad's right trigger).
    input->Bind(engine::KeyCode::Mouse0, engine::KeyCode::K);
    touch = std::make_shared<engine::TouchControlsSource>();
    touch->setEnabled(o.touchControls);
    engine::Input::AddSource(input);
    engine::Input::AddSource(touch);

    if (o.match.empty()) engine::SceneManager::LoadScene(data ? data->MainMenuScene : "MainMenu");
    roomName = fmt::format("{}-{}", o.name.empty() ? "hv-client" : o.name, RandomId());
}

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
    if (!m->renderer->ready()) {
        std::fprintf(stderr, "hv-client: the renderer's shaders did not build\n");
        return false;
    }
    m->lastFrame = std::chrono::steady_clock::now();
    return true;
}

void ClientApp::Impl::PumpEvents() {
    script.PushDue(engine::Time::frameCount() + 1, window.id());
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        window.ProcessUiEvent(event);
        if (event.type == SDL_QUIT) quit = true;
        if (event.type == SDL_KEYDOWN && !event.key.repeat &&
            (event.key.keysym.sym == SDLK_F11 ||
             (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0)))
            window.ToggleFullscreen();
        if (event.type == SDL_FINGERDOWN && !touch->enabled()) touch->setEnabled(true);  // a touch device
        input->HandleEvent(event, window.uiWantsKeyboard(), window.uiWantsPointer());
    }
    int width = 0, height = 0;
    window.DrawableSize(width, height);
    if (width != screenWidth || height != screenHeight) {
        screenWidth = width;
        screenHeight = height;
        engine::Screen::SetResolution(width, height);
        input->setScreenSize(width, height);
        touch->setLayout(engine::TouchLayout::Default(static_cast<float>(width), static_cast<float>(height)));
    }
}

void ClientApp::Impl::DrawOverlay() {
    window.BeginUiFrame();
    painter.setPointerBlocked(engine::Cursor::lockState() == engine::CursorLockMode::Locked);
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
    for (std::string_view key : game::PropertiesKeys::LobbyListedKeys) room.listedPropertyKeys.emplace_back(key);
    return room;
}

void ClientApp::Impl::Drive() {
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

void ClientApp::Impl::DriveMatch() {
    realtime::RoomClient& client = realtime::Network::client();
    switch (stage) {
    case Stage::Connect:
        if (!connecting) {
            connecting = true;
            if (auto started = client.ConnectUsingSettings(); !started.ok())
                std::fprintf(stderr, "hv-client: cannot connect: %s\n", started.error().message.c_str());
        }
        if (client.isConnectedAndReady() && client.CreateRoom(roomName, MatchRoom()).ok()) stage = Stage::Joining;
        break;
    case Stage::Joining:
        if (client.inRoom() && realtime::Network::LoadLevel(o.match)) stage = Stage::Loading;
        break;
    case Stage::Loading:
        if (engine::SceneManager::activeSceneName() == o.match && client.isMessageQueueRunning())
            stage = Stage::InMatch;
        break;
    case Stage::InMatch: {
        game::hv_GameManager* gm = game::hv_GameManager::Instance();
        const double t = engine::Time::realtimeSinceStartup();
        if (gm && !gm->LocalPlayer() && !gm->GameFinish && gm->GameMatchState != game::MatchState::Waiting &&
            gm->GameMatchState != game::MatchState::Finishing && t >= nextSpawnTry) {
            nextSpawnTry = t + 1.0;
            (void)gm->SpawnPlayer(o.mode == "TDM" ? game::Team::Team1 : game::Team::All);
        }
        break;
    }
    }
}

bool ClientApp::Frame() {
    Impl& s = *m;
    const auto start = std::chrono::steady_clock::now();
    float dt = FixedFrame;
    if (s.o.frames == 0) dt = std::clamp(std::chrono::duration<float>(start - s.lastFrame).count(), 0.0001f, 0.25f);
    s.lastFrame = start;
    {
        engine::World::Scope scope(*s.world);
        s.PumpEvents();
        if (s.quit) engine::Application::Quit();
    }
    s.now += dt;
    if (s.server) s.server->Poll(s.now);
    if (s.chatServer) s.chatServer->Poll(s.now);
    s.world->Tick(dt);
    {
        engine::World::Scope scope(*s.world);
        s.Drive();
        s.window.SetRelativeMouse(engine::Cursor::lockState() == engine::CursorLockMode::Locked);
    }
    ++m_stats.frames;
    m_stats.lastDrawCalls = s.renderer->drawCalls();
    m_stats.drawCalls += m_stats.lastDrawCalls;
    const bool last = s.o.frames > 0 && m_stats.frames >= s.o.frames;
    if (last && !s.o.screenshot.empty()) {
        client::WriteScreenshot(s.o.screenshot, s.screenWidth, s.screenHeight);
    }
    const auto worked = std::chrono::steady_clock::now();
    m_stats.cpuSeconds += std::chrono::duration<double>(worked - start).count();
    s.window.Swap();
    // Pacing where the display does not (vsync off or refused): the world's target frame rate, else 60.
    if (s.o.frames == 0) {
        engine::World::Scope scope(*s.world);
        const int target = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 60;
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(1.0 / target));
        if (SDL_GL_GetSwapInterval() == 0) std::this_thread::sleep_until(due);
    }
    m_stats.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return !s.world->quitRequested() && !last;
}

bool ClientApp::inMatch() const {
    if (m->o.match.empty() || m->stage != Stage::InMatch) return false;
    engine::World::Scope scope(*m->world);
    const game::hv_GameManager* gm = game::hv_GameManager::Instance();
    return gm && gm->LocalPlayer();
}

nlohmann::json ClientApp::Report() {
    engine::World::Scope scope(*m->world);
    nlohmann::json r;
    r["scene"] = engine::SceneManager::activeSceneName();
    r["frames"] = m_stats.frames;
    r["framesPerSecond"] = m_stats.framesPerSecond();
    r["cpuMsPerFrame"] = m_stats.cpuMsPerFrame();
    r["drawCalls"] = m_stats.lastDrawCalls;
    r["widgets"] = m->painter.widgetsDrawn();
    r["width"] = m->screenWidth;
    r["height"] = m->screenHeight;
    r["touchControls"] = m->touch->enabled();
    nlohmann::json texts = nlohmann::json::array();
    for (const engine::Text* text : engine::FindObjectsOfType<engine::Text>())
        if (text->isVisible() && !text->plainText().empty()) texts.push_back(text->plainText());
    r["texts"] = texts;
    const engine::UIQuery ui;
    r["crosshair"] = nullptr;
    if (engine::GameObject* cross = ui.Find("Crosshair"); cross && cross->activeInHierarchy())
        if (auto* rect = cross->GetComponent<engine::RectTransform>()) {
            const engine::UIRect box = rect->GetWorldRect();
            r["crosshair"] = {box.x + box.width * 0.5f, m->screenHeight - (box.y + box.height * 0.5f)};
        }
    r["player"] = nullptr;
    if (game::hv_GameManager* gm = game::hv_GameManager::Instance(); gm && gm->LocalPlayer()) {
        engine::GameObject* body = gm->LocalPlayer();
        const engine::Vector3 at = body->transform().position();
        const engine::Vector3 ahead = body->transform().forward();
        nlohmann::json p = {{"position", {at.x, at.y, at.z}}, {"forward", {ahead.x, ahead.y, ahead.z}}};
        if (auto* guns = body->GetComponentInChildren<game::hv_GunManager>())
            if (game::hv_Gun* gun = guns->CurrentGun.get()) p["bullets"] = gun->bulletsLeft;
        r["player"] = p;
    }
    // Bodies the camera sees (in front, on screen, nothing solid in between): where and in which colour.
    nlohmann::json bodies = nlohmann::json::array();
    // The camera drawn last is the one on top: the player's eye in a match.
    const std::vector<engine::Camera*> cameras = engine::Camera::allCameras();
    if (engine::Camera* camera = cameras.empty() ? nullptr : cameras.back()) {
        const engine::Vector3 eye = camera->transform().position();
        const auto note = [&](const engine::Vector3& at, const engine::Color& color, const engine::GameObject& owner) {
            const engine::Vector3 screen = camera->WorldToScreenPoint(at);
            if (screen.z <= 0.5f || screen.x < 0 || screen.y < 0 || screen.x >= m->screenWidth ||
                screen.y >= m->screenHeight)
                return;
            const engine::Vector3 towards = at - eye;
            const float distance = towards.magnitude();
            engine::RaycastHit hit;
            // Something solid in between that is not the body itself.
            if (engine::Physics::Raycast(eye, towards / distance, hit, distance) && hit.distance < distance - 0.6f &&
                (!hit.gameObject() || &hit.gameObject()->transform().root() != &owner.transform().root()))
                return;
            bodies.push_back({{"x", screen.x},
                              {"y", m->screenHeight - screen.y},
                              {"distance", distance},
                              {"color", ToJson(color)}});
        };
        for (engine::HumanoidRig* rig : engine::FindObjectsOfType<engine::HumanoidRig>()) {
            const engine::Transform* chest = rig->GetBone(engine::HumanBodyBones::Chest);
            if (!chest || &rig->transform().root() == &camera->transform().root()) continue;
            note(chest->position(), TeamColor(BodyTeam(*rig)), rig->gameObject());
        }
        for (game::hv_AIShooterAgent* agent : engine::FindObjectsOfType<game::hv_AIShooterAgent>())
            note(agent->transform().position() + engine::Vector3(0.0f, 1.2f, 0.0f), TeamColor(agent->AITeam),
                 agent->gameObject());
    }
    r["bodies"] = bodies;
    r["ui"] = ui.Dump();
    return r;
}

int ClientApp::Run() {
    if (!Start()) return 2;
    while (Frame()) {}
    if (!m->o.report.empty()) {
        std::FILE* out = std::fopen(m->o.report.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "hv-client: cannot write the report %s\n", m->o.report.c_str());
            return 1;
        }
        const std::string text = Report().dump(2);
        std::fputs(text.c_str(), out);
        std::fclose(out);
    }
    return 0;
}

}  // namespace hvclient
