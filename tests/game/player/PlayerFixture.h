#pragma once
// Three (or N) clients in a map scene with the full player templates: each spawns its body, and the tests read
// the owner's body and its copies on the other clients.
#include <string>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/physics/BoxCollider.h"
#include "game/content/PlayerTemplates.h"
#include "game/core/UpdateManager.h"
#include "game/player/PlayerNetwork.h"
#include "game/player/PlayerSettings.h"
#include "tests/game/match/MatchFixture.h"

namespace playertest {

inline matchtest::MatchSetup PlayerSetup(size_t clients = 3, realtime::LoopbackConditions conditions = {}) {
    matchtest::MatchSetup setup;
    setup.clients = clients;
    setup.conditions = conditions;
    return setup;
}

/// The player templates with one hit box on the third-person body, as the body's hit boxes sit there.
inline void RegisterTemplatesWithHitBox(hvtest::NetHarness& net) {
    for (const char* name : {"Player1", "Player2"})
        net.RegisterTemplate(name, [name](engine::World&) -> engine::GameObject& {
            engine::GameObject& root = game::BuildPlayer(name);
            engine::GameObject& box = engine::GameObject::Create("Chest");
            box.setTag("BodyPart");
            box.transform().SetParent(&root.GetComponent<game::hv_PlayerSettings>()->RemoteObjects->transform());
            box.AddComponent<engine::BoxCollider>().setSize(engine::Vector3(0.4f, 0.5f, 0.3f));
            return root;
        });
}

class Players {
public:
    explicit Players(matchtest::MatchSetup setup = PlayerSetup()) : m(std::move(setup)) {
        RegisterTemplatesWithHitBox(m.net);
    }

    matchtest::Match m;

    bool Start(const std::string& mode = "FFA") { return m.StartAll(matchtest::MatchRoom(mode, 600, 50)); }
    bool Spawn(size_t i, game::Team team = game::Team::All) {
        return m.net.With(i, [&] { return m.gm(i)->SpawnPlayer(team); });
    }
    /// Client `at`'s copy (or own body) of the body client `owner` spawned last; null while it has none.
    game::hv_PlayerNetwork* Body(size_t at, size_t owner) {
        game::hv_PlayerNetwork* found = nullptr;
        for (game::hv_PlayerNetwork* sync : m.net.Find<game::hv_PlayerNetwork>(at, true)) {
            const realtime::NetworkView* view = m.net.With(at, [&] { return sync->networkView(); });
            if (!view || sync->isDestroying() || view->ownerActorNumber() != static_cast<int32_t>(owner + 1)) continue;
            if (!found || view->viewID() > found->networkView()->viewID()) found = sync;
        }
        return found;
    }
    /// Every client sees the last body of every spawned client.
    bool EveryoneSeesEveryone(size_t spawned) {
        return m.net.RunUntil([&] {
            for (size_t at = 0; at < m.net.clientCount(); ++at)
                for (size_t owner = 0; owner < spawned; ++owner)
                    if (!Body(at, owner)) return false;
            return true;
        });
    }
    engine::Transform& Root(size_t at, size_t owner) { return Body(at, owner)->transform(); }
};

}  // namespace playertest
