#pragma once
// A room of N client worlds that play map scenes with the match components installed.
#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/ui/UIQuery.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/GameData.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"
#include "tests/support/net/NetHarness.h"

namespace matchtest {

struct MatchSetup {
    size_t clients = 3;
    bool countdown = false;
    int countdownTime = 5;
    game::MatchSceneOptions scene{};
    /// The server's time-out for a client that stopped sending, s (see Match::Drop).
    double peerTimeoutSeconds = 10.0;
    realtime::LoopbackConditions conditions{};
    /// Runs after the match hook in every world (adds test objects to every map scene).
    std::function<void(engine::World&)> extraHook = nullptr;
};

inline realtime::RoomOptions MatchRoom(const std::string& mode, int seconds, int goal,
                                       const std::string& map = "Arena") {
    realtime::RoomOptions options;
    options.customProperties.Set(std::string(game::PropertiesKeys::GameModeKey), realtime::Value(mode));
    options.customProperties.Set(std::string(game::PropertiesKeys::TimeRoomKey), realtime::Value(int32_t(seconds)));
    options.customProperties.Set(std::string(game::PropertiesKeys::RoomGoal), realtime::Value(int32_t(goal)));
    options.customProperties.Set(std::string(game::PropertiesKeys::SceneNameKey), realtime::Value(map));
    return options;
}

inline hvtest::NetHarnessConfig MatchConfig(const MatchSetup& setup) {
    hvtest::NetHarnessConfig config;
    config.clients = setup.clients;
    config.server.peer.peerTimeoutSeconds = setup.peerTimeoutSeconds;
    config.conditions = setup.conditions;
    config.setupWorld = [setup](engine::World& world, size_t) {
        engine::RegisterMapScenes(world);
        game::InstallMatchScene(world, setup.scene);
        if (setup.extraHook) setup.extraHook(world);
        game::RegisterPlayerTemplates(world);
        world.scenes().Register("MainMenu", [](engine::World&) {});
        if (game::hv_GameData* data = game::hv_GameData::Instance()) {
            data->useCountDownOnStart = setup.countdown;
            data->CountDownTime = setup.countdownTime;
            data->lobbyJoinMethod = game::LobbyJoinMethod::DirectToMap;
        }
    };
    return config;
}

class Match {
public:
    explicit Match(MatchSetup setup = {}) : net(MatchConfig(setup)) {}

    hvtest::NetHarness net;

    game::hv_GameManager* gm(size_t i) {
        return net.With(i, [] { return game::hv_GameManager::Instance(); });
    }
    game::hv_MatchTimeManager* timer(size_t i) {
        return net.With(i, [] { return game::hv_MatchTimeManager::Instance(); });
    }
    game::hv_UIReferences* ui(size_t i) {
        return net.With(i, [] { return game::hv_UIReferences::Instance(); });
    }

    /// Client i's process hangs: it sends no goodbye, and the server drops it after its peer time-out.
    void Drop(size_t i) { net.SetTicking(i, false); }
    /// The room client of client i sees the room with `count` players.
    bool SeesPlayers(size_t i, int count) { return net.roomClient(i).currentRoom().playerCount() == count; }

    /// Client i loads the map alone (a late joiner).
    bool LoadOn(size_t i, const std::string& map = "Arena") {
        if (!net.With(i, [&] { return realtime::Network::LoadLevel(map); })) return false;
        const bool loaded = net.RunUntil([&] {
            return net.client(i).scenes().activeScene().name() == map && net.roomClient(i).isMessageQueueRunning();
        });
        net.Step(1);  // the scene's first frame has run its start hooks
        return loaded;
    }
    /// Client i joins the room and loads the map as soon as it is in, as the lobby does.
    bool JoinAndLoad(size_t i, const std::string& map = "Arena") {
        if (!net.roomClient(i).isConnectedAndReady() && !net.Connect(i)) return false;
        if (!net.With(i, [&] { return net.roomClient(i).JoinRoom("arena").ok(); })) return false;
        if (!net.RunUntil([&] { return net.roomClient(i).state() != realtime::ConnectionState::Joining; }))
            return false;
        return net.roomClient(i).inRoom() && LoadOn(i, map);
    }
    /// Client 0 creates the room and loads the map; the others join one by one.
    bool StartAll(const realtime::RoomOptions& options, const std::string& map = "Arena") {
        if (!net.CreateRoom(0, "arena", options) || !LoadOn(0, map)) return false;
        for (size_t i = 1; i < net.clientCount(); ++i)
            if (!JoinAndLoad(i, map)) return false;
        return net.WaitForPlayers(static_cast<int>(net.clientCount()));
    }
    bool AllInState(game::MatchState state) {
        for (size_t i = 0; i < net.clientCount(); ++i)
            if (net.roomClient(i).inRoom() && (!gm(i) || gm(i)->GameMatchState != state)) return false;
        return true;
    }
};

/// Sets client i's own "Kills" property.
inline void SetKills(Match& m, size_t i, int kills) {
    m.net.With(i, [&] {
        (void)realtime::Network::client().SetLocalPlayerProperties(
                {{std::string("Kills"), realtime::Value(int32_t(kills))}});
    });
}

}  // namespace matchtest
