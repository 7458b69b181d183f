// tiny-shooter: one player and a few bots in an offline free-for-all room on one of the kit's maps. The player
// spawns as soon as the match lets it, everybody plays for some seconds of game time, then the scores print.
//   tiny-shooter [MAP [SECONDS [BOTS]]]        (defaults: Arena 30 3)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/resources/AssetSearch.h"
#include "game/bots/AIMananger.h"
#include "game/bots/BotScene.h"
#include "game/bots/BotsStats.h"
#include "game/content/BotTemplates.h"
#include "game/content/PlayerTemplates.h"
#include "game/content/WeaponContent.h"
#include "game/core/GameData.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "realtime/scene/Network.h"

namespace {

constexpr float FrameSeconds = 1.0f / 60.0f;

// What a match room says about itself: the mode, the map, its length and goal, and that bots fill free seats.
realtime::RoomOptions FreeForAll(const std::string& map, int bots) {
    using Keys = game::PropertiesKeys;
    realtime::RoomOptions room;
    room.maxPlayers = std::max(bots, 1);  // free-for-all: the bot manager seats one bot per place of the room
    room.customProperties.Set(std::string(Keys::GameModeKey), realtime::Value(std::string("FFA")));
    room.customProperties.Set(std::string(Keys::SceneNameKey), realtime::Value(map));
    room.customProperties.Set(std::string(Keys::CustomSceneName), realtime::Value(map));
    room.customProperties.Set(std::string(Keys::TimeRoomKey), realtime::Value(int32_t{600}));
    room.customProperties.Set(std::string(Keys::RoomGoal), realtime::Value(int32_t{50}));
    room.customProperties.Set(std::string(Keys::WithBotsKey), realtime::Value(bots > 0));
    return room;
}

// The content of the game in a world: map scenes that are match scenes, the player, the weapons and the bots.
void InstallGame(engine::World& world) {
    engine::RegisterMapScenes(world);
    game::InstallMatchScene(world);
    game::RegisterPlayerTemplates(world);
    game::InstallWeaponContent(world);
    game::InstallBotScene(world);
    game::RegisterBotTemplates(world);
    world.scenes().Register("MainMenu", [](engine::World&) {});
    if (game::hv_GameData* data = game::hv_GameData::Instance())
        data->lobbyJoinMethod = game::LobbyJoinMethod::DirectToMap;
}

// Ticks the world until `done` holds, for a few seconds of game time at most; whether it came to hold.
template <class Done>
bool TickUntil(engine::World& world, Done done) {
    for (int frame = 0; frame < 300 && !done(); ++frame) world.Tick(FrameSeconds);
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string map = argc > 1 ? argv[1] : "Arena";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30.0;
    const int bots = argc > 3 ? std::atoi(argv[3]) : 3;

    engine::WorldConfig config;
    config.name = "tiny-shooter";
    config.logLevel = "warn";
    config.persistPrefs = false;
    config.assetsDir = engine::DefaultAssetsDir(TINY_SHOOTER_KIT_ASSETS);
    engine::World world(config);
    engine::World::Scope scope(world);
    InstallGame(world);

    // An offline room: no server, the local player is actor 1 and the room's master (who runs the bots).
    realtime::Network::setNickName("Player");
    if (auto offline = realtime::Network::setOfflineMode(true); !offline.ok()) {
        std::fprintf(stderr, "tiny-shooter: offline mode: %s\n", offline.error().message.c_str());
        return 1;
    }
    if (!TickUntil(world, [] { return realtime::Network::isConnectedAndReady(); })) {
        std::fprintf(stderr, "tiny-shooter: the offline session did not start\n");
        return 1;
    }
    if (auto created = realtime::Network::CreateRoom("tiny", FreeForAll(map, bots)); !created.ok()) {
        std::fprintf(stderr, "tiny-shooter: room: %s\n", created.error().message.c_str());
        return 1;
    }
    if (!TickUntil(world, [] { return realtime::Network::inRoom(); })) {
        std::fprintf(stderr, "tiny-shooter: the room was not created\n");
        return 1;
    }
    if (!realtime::Network::LoadLevel(map)) {
        std::fprintf(stderr, "tiny-shooter: no map named %s in %s\n", map.c_str(), config.assetsDir.c_str());
        return 1;
    }

    bool spawned = false;
    for (double played = 0.0; played < seconds; played += FrameSeconds) {
        world.Tick(FrameSeconds);
        game::hv_GameManager* manager = game::hv_GameManager::Instance();
        if (!spawned && manager && manager->SpawnPlayer(game::Team::All)) {
            spawned = true;
            std::printf("[%6.2f s] the player spawned on %s\n", played, map.c_str());
        }
    }
    if (!spawned) {
        std::fprintf(stderr, "tiny-shooter: the player never spawned\n");
        return 1;
    }

    const realtime::NetworkPlayer player = realtime::Network::localPlayer();
    std::printf("after %.0f s on %s:\n", seconds, map.c_str());
    std::printf("  %-12s kills %d deaths %d score %d\n", "Player", game::hv_Extensions::GetKills(player),
                game::hv_Extensions::GetDeaths(player), game::hv_Extensions::GetPlayerScore(player));
    int botCount = 0;
    if (const game::hv_AIMananger* ai = game::hv_AIMananger::Instance())
        for (const game::BotsStats& bot : ai->BotsStatistics) {
            std::printf("  %-12s kills %d deaths %d\n", bot.Name.c_str(), bot.Kills, bot.Deaths);
            ++botCount;
        }
    std::printf("bots: %d\n", botCount);
    return 0;
}
