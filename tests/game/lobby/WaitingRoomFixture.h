#pragma once
// Client worlds that start in a rig of the lobby scene holding only the waiting room ("MainMenu") and play the
// map scenes with the match components, for the waiting-room flows.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIQuery.h"
#include "game/content/PlayerTemplates.h"
#include "game/content/WaitingRoomScene.h"
#include "game/core/GameData.h"
#include "game/lobby/WaitingPlayerUI.h"
#include "game/lobby/WaitingRoom.h"
#include "game/lobby/WaitingRoomUI.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "realtime/scene/Network.h"
#include "tests/support/net/NetHarness.h"

namespace lobbytest {

inline realtime::RoomOptions WaitingRoomOptions(const std::string& mode = "TDM", const std::string& map = "Arena") {
    realtime::RoomOptions options;
    auto set = [&](std::string_view key, realtime::Value value) {
        options.customProperties.Set(std::string(key), value);
    };
    set(game::PropertiesKeys::GameModeKey, realtime::Value(mode));
    set(game::PropertiesKeys::TimeRoomKey, realtime::Value(int32_t{300}));
    set(game::PropertiesKeys::RoomGoal, realtime::Value(int32_t{50}));
    set(game::PropertiesKeys::SceneNameKey, realtime::Value(map));
    set(game::PropertiesKeys::WithBotsKey, realtime::Value(true));
    set(game::PropertiesKeys::RoomFriendlyFire, realtime::Value(false));
    options.maxPlayers = 8;
    return options;
}

/// A lobby scene named `sceneName` that holds only the waiting room, the network callbacks hub and the game's
/// network events: the waiting room's flows without the lobby's sign-in and room list.
inline void RegisterWaitingRoomRig(engine::World& world, const std::string& sceneName) {
    game::RegisterWaitingRoomTemplates(world);
    world.scenes().Register(sceneName, [](engine::World&) {
        game::hv_NetworkEvents::CreateIfAbsent();  // kept across scenes, as the lobby makes it
        engine::GameObject::Create("NetworkCallbacks").AddComponent<game::hv_NetworkCallbacks>();
        game::BuildWaitingRoom();
    });
}

inline hvtest::NetHarnessConfig WaitingRoomConfig(size_t clients) {
    hvtest::NetHarnessConfig config;
    config.clients = clients;
    config.setupWorld = [](engine::World& world, size_t) {
        engine::RegisterMapScenes(world);
        game::InstallMatchScene(world);
        game::RegisterPlayerTemplates(world);
        RegisterWaitingRoomRig(world, "MainMenu");
        if (game::hv_GameData* data = game::hv_GameData::Instance()) {
            data->useCountDownOnStart = false;
            data->lobbyJoinMethod = game::LobbyJoinMethod::WaitingRoom;
        }
    };
    return config;
}

class WaitingRoomRig {
public:
    explicit WaitingRoomRig(size_t clients) : net(WaitingRoomConfig(clients)) {
        for (size_t i = 0; i < clients; ++i) net.With(i, [] { engine::SceneManager::LoadScene("MainMenu"); });
        net.Step(2);
    }

    hvtest::NetHarness net;

    game::hv_WaitingRoom* room(size_t i) {
        return net.With(i, [] { return game::hv_WaitingRoom::Instance(); });
    }
    game::hv_WaitingRoomUI* screen(size_t i) {
        return net.With(i, [] { return game::hv_WaitingRoomUI::Instance(); });
    }
    std::string scene(size_t i) { return net.client(i).scenes().activeScene().name(); }
    bool Click(size_t i, const std::string& path) {
        return net.With(i, [&] { return engine::UIQuery().Click(path); });
    }
    bool Visible(size_t i, const std::string& path) {
        return net.With(i, [&] { return engine::UIQuery().IsVisible(path); });
    }
    std::string Read(size_t i, const std::string& path) {
        return net.With(i, [&] { return engine::UIQuery().ReadText(path).value_or("<none>"); });
    }
    /// The names on client i's rows, in display order, with "*" after a ready player's.
    std::vector<std::string> Rows(size_t i) {
        std::vector<std::string> rows;
        for (const auto& ref : screen(i)->playerListCache)
            if (auto* row = ref.get()) rows.push_back(row->NameText->text() + (row->ReadyUI->activeSelf() ? "*" : ""));
        return rows;
    }
    /// Client 0 creates the room and the others join it one by one; each waits on its screen.
    bool Gather(const realtime::RoomOptions& options = WaitingRoomOptions()) {
        if (!net.CreateRoom(0, "arena", options) || !Shown(0)) return false;
        for (size_t i = 1; i < net.clientCount(); ++i)
            if (!Enter(i)) return false;
        return true;
    }
    bool Enter(size_t i) { return net.JoinRoom(i, "arena") && Shown(i); }
    bool Shown(size_t i) {
        return net.RunUntil([&] { return screen(i) && screen(i)->isShown(); }, 3.0);
    }
    bool AllInMap(const std::string& map = "Arena") {
        return net.RunUntil(
                [&] {
                    for (size_t i = 0; i < net.clientCount(); ++i)
                        if (scene(i) != map || !net.roomClient(i).isMessageQueueRunning()) return false;
                    return true;
                },
                8.0);
    }
};

}  // namespace lobbytest
