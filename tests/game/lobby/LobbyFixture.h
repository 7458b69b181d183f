#pragma once
// Client worlds in the lobby scene on an embedded room server (NetHarness) and a chat server on a loopback
// network of its own, stepped together on the harness's clock.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/content/LobbyScene.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/GameData.h"
#include "game/lobby/FriendList.h"
#include "game/lobby/FriendListUI.h"
#include "game/lobby/Lobby.h"
#include "game/lobby/LobbyChat.h"
#include "game/lobby/LobbyChatService.h"
#include "game/lobby/LobbyUI.h"
#include "game/match/MatchScene.h"
#include "realtime/scene/Network.h"
#include "realtime/server/chat/ChatServer.h"
#include "realtime/transport/LoopbackNetwork.h"
#include "realtime/transport/LoopbackTransport.h"
#include "tests/support/net/NetHarness.h"

namespace lobbytest {

struct LobbySetup {
    size_t clients = 2;
    game::LobbyJoinMethod joinMethod = game::LobbyJoinMethod::WaitingRoom;
    /// The game's maps as matches are played in them (the match scene and the players); otherwise each map is
    /// an empty scene with a marker.
    bool matchMaps = false;
    /// Runs in every world after the lobby scene is registered.
    std::function<void(engine::World&, size_t)> extraSetup;
    /// The room server's staff accounts.
    std::vector<realtime::StaffAccount> staffAccounts;
};

class Lobby {
public:
    explicit Lobby(LobbySetup setup = {}) : m_setup(std::move(setup)), net(Config()) {
        realtime::ChatServerConfig chat;
        chat.peer.logLevel = "off";
        m_chatTransport = std::make_unique<realtime::LoopbackServerTransport>(m_chatNetwork, chat.transportConfig());
        m_chatServer = std::make_unique<realtime::ChatServer>(chat, *m_chatTransport, m_quiet);
        EXPECT_TRUE(m_chatServer->Start(net.now(), "chat").ok());
        for (size_t i = 0; i < net.clientCount(); ++i) {
            game::LobbyChatService service;
            service.address = "chat";
            service.transport = [network = m_chatNetwork](const realtime::ChatClientSettings&) {
                return std::make_unique<realtime::LoopbackClientTransport>(network);
            };
            service.clock = [this] { return net.now(); };
            service.logger = m_quiet;
            game::LobbyChatService::Configure(net.client(i), std::move(service));
        }
    }

private:
    LobbySetup m_setup;
    std::shared_ptr<spdlog::logger> m_quiet =
            std::make_shared<spdlog::logger>("lobby-chat-test", std::make_shared<spdlog::sinks::null_sink_mt>());
    std::shared_ptr<realtime::LoopbackNetwork> m_chatNetwork = *realtime::LoopbackNetwork::Create({});
    // Before the worlds: their chat clients go before the chat server they talk to.
    std::unique_ptr<realtime::LoopbackServerTransport> m_chatTransport;
    std::unique_ptr<realtime::ChatServer> m_chatServer;

public:
    hvtest::NetHarness net;

    void Step(int frames = 1) {
        for (int f = 0; f < frames; ++f) {
            m_chatServer->Poll(net.now() + net.dt());
            net.Step();
        }
    }
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0) {
        const double end = net.now() + maxSeconds;
        while (!done()) {
            if (net.now() >= end) return false;
            Step();
        }
        return true;
    }
    void RunFor(double seconds) {
        const double end = net.now() + seconds;
        while (net.now() < end) Step();
    }

    /// Loads the lobby scene in client i's world and waits for its start-up to end.
    bool Open(size_t i) {
        net.With(i, [] { engine::SceneManager::LoadScene("MainMenu"); });
        return RunUntil([&] { return Visible(i, "PlayerNameWindow") || Visible(i, "RoomListWindow"); });
    }
    /// Client i types its name and waits until it is in the service's lobby with the room list shown.
    bool SignIn(size_t i, const std::string& name) {
        if (!Open(i)) return false;
        if (!net.With(i, [&] { return engine::UIQuery().Retype("PlayerNameWindow/NameField", name, true); }))
            return false;
        return RunUntil([&] { return net.roomClient(i).inLobby() && Visible(i, "RoomListWindow"); });
    }

    bool Visible(size_t i, const std::string& path) {
        return net.With(i, [&] { return engine::UIQuery().IsVisible(path); });
    }
    std::string Read(size_t i, const std::string& path) {
        return net.With(i, [&] { return engine::UIQuery().ReadText(path).value_or("<none>"); });
    }
    bool Click(size_t i, const std::string& path) {
        return net.With(i, [&] { return engine::UIQuery().Click(path); });
    }
    bool Type(size_t i, const std::string& path, const std::string& text, bool submit = false) {
        return net.With(i, [&] { return engine::UIQuery().Retype(path, text, submit); });
    }
    game::hv_Lobby& lobby(size_t i) {
        return *net.With(i, [] { return game::hv_Lobby::Instance(); });
    }
    game::hv_LobbyUI& ui(size_t i) {
        return *net.With(i, [] { return game::hv_LobbyUI::Instance(); });
    }
    game::hv_LobbyChat& chat(size_t i) { return *lobby(i).Chat.get(); }
    game::hv_FriendList& friends(size_t i) {
        return *net.With(i, [] { return game::hv_FriendList::Instance(); });
    }
    realtime::RoomClient& client(size_t i) { return net.roomClient(i); }

    /// Client i's lobby shows a row for the room (waits for it).
    bool WaitForRow(size_t i, const std::string& roomName) {
        return RunUntil([&] { return Read(i, "RoomList/RoomRow/RoomName") == roomName; });
    }

private:
    hvtest::NetHarnessConfig Config() {
        hvtest::NetHarnessConfig config;
        config.clients = m_setup.clients;
        config.server.staffAccounts = m_setup.staffAccounts;
        config.setupWorld = [setup = m_setup](engine::World& world, size_t index) {
            game::RegisterLobbyScene(world, "MainMenu");
            world.scenes().Register("Empty", [](engine::World&) {});
            if (setup.matchMaps) {
                engine::RegisterMapScenes(world);
                game::InstallMatchScene(world);
                game::RegisterPlayerTemplates(world);
            } else {
                for (const char* map : {"Arena", "Warehouse", "Outpost"})
                    world.scenes().Register(map, [](engine::World&) { engine::GameObject::Create("MapMarker"); });
            }
            if (game::hv_GameData* data = game::hv_GameData::Instance()) {
                data->lobbyJoinMethod = setup.joinMethod;
                data->GameVersion = "net-harness";
                if (setup.matchMaps) data->useCountDownOnStart = false;
            }
            if (setup.extraSetup) setup.extraSetup(world, index);
        };
        return config;
    }
};

}  // namespace lobbytest
