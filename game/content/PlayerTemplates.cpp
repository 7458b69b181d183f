#include "game/content/PlayerTemplates.h"

#include "engine/Engine.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/content/PlayerBodyIdentity.h"
#include "game/core/GameData.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

engine::GameObject& BuildPlayer(const std::string& name) {
    engine::GameObject& root = engine::GameObject::Create(name);
    root.AddComponent<realtime::NetworkView>();
    auto& capsule = root.AddComponent<engine::CapsuleCollider>();
    capsule.setRadius(0.4f);
    capsule.setHeight(1.8f);
    root.AddComponent<PlayerBodyIdentity>();
    return root;
}

}  // namespace

void RegisterPlayerTemplates(engine::World& world) {
    engine::World::Scope scope(world);
    const hv_GameData* data = hv_GameData::Instance();
    const std::string player1 = data && !data->Player1.empty() ? data->Player1 : "Player1";
    const std::string player2 = data && !data->Player2.empty() ? data->Player2 : "Player2";
    world.templates().Register(player1,
                               [player1](engine::World&) -> engine::GameObject& { return BuildPlayer(player1); });
    world.templates().Register(player2,
                               [player2](engine::World&) -> engine::GameObject& { return BuildPlayer(player2); });
}

}  // namespace game
