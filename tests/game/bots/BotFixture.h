#pragma once
// A match room whose map scenes hold the bots' managers and whose worlds know the bot templates.
#include <string>
#include <vector>

#include "game/bots/AIMananger.h"
#include "game/bots/AIShooterAgent.h"
#include "game/bots/BotScene.h"
#include "game/content/BotTemplates.h"
#include "game/content/WeaponContent.h"
#include "tests/game/match/MatchFixture.h"

namespace bottest {

inline matchtest::MatchSetup BotSetup(size_t clients) {
    matchtest::MatchSetup setup;
    setup.clients = clients;
    setup.extraHook = [](engine::World& world) {
        game::InstallWeaponContent(world);
        game::InstallBotScene(world);
        game::RegisterBotTemplates(world);
    };
    return setup;
}

/// A room of `mode` on `map` with bots on or off and room for `maxPlayers`.
inline realtime::RoomOptions BotRoom(const std::string& mode, bool bots, int maxPlayers,
                                     const std::string& map = "Arena") {
    realtime::RoomOptions options = matchtest::MatchRoom(mode, 600, 50, map);
    options.maxPlayers = maxPlayers;
    options.customProperties.Set(std::string(game::PropertiesKeys::WithBotsKey), realtime::Value(bots));
    return options;
}

class BotMatch : public matchtest::Match {
public:
    explicit BotMatch(size_t clients) : matchtest::Match(BotSetup(clients)) {}

    game::hv_AIMananger* bots(size_t i) {
        return net.With(i, [] { return game::hv_AIMananger::Instance(); });
    }
    std::vector<game::hv_AIShooterAgent*> agents(size_t i) { return net.Find<game::hv_AIShooterAgent>(i, true); }
    /// Client i's bot named `name`; null for none.
    game::hv_AIShooterAgent* agent(size_t i, const std::string& name) {
        for (game::hv_AIShooterAgent* a : agents(i))
            if (a->AIName() == name && !a->gameObject().isDestroying()) return a;
        return nullptr;
    }
    /// Client i's bots by view id.
    game::hv_AIShooterAgent* agentByView(size_t i, int viewID) {
        for (game::hv_AIShooterAgent* a : agents(i))
            if (a->networkView() && a->networkView()->viewID() == viewID) return a;
        return nullptr;
    }
    /// Client i (not connected yet) joins late, holding what the room delivers until its map scene runs.
    bool JoinLate(size_t i, const std::string& map = "Arena") {
        realtime::NetworkConfig holding = net.net(i).config();
        holding.holdQueueAfterJoin = true;
        net.With(i, [&] { realtime::Network::Configure(holding); });
        return net.JoinRoom(i, "arena") && LoadOn(i, map);
    }
    /// Clients 0..n-1 join first and load the map together; the rest stay out.
    bool StartTogether(const realtime::RoomOptions& options, size_t n, const std::string& map = "Arena") {
        if (!net.CreateRoom(0, "arena", options)) return false;
        for (size_t i = 1; i < n; ++i)
            if (!net.JoinRoom(i, "arena")) return false;
        if (!net.LoadSceneEverywhere(map)) return false;
        net.Step(2);
        return true;
    }
};

}  // namespace bottest
