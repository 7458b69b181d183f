/*
 * Once a map scene is built, a hook registered on the world adds the bots' managers to it and
 * turns the map's cover markers into cover points.
 */
#include "game/bots/BotScene.h"

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/maps/MapMarkerComponent.h"
#include "game/bots/AICoverPoint.h"
#include "game/bots/AICovertPointManager.h"
#include "game/bots/AIMananger.h"
#include "game/core/UpdateManager.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

void BuildBotObjects() {
    // An existing dispatcher is kept, so this never adds a second one to the scene.
    if (!hv_UpdateManager::instance()) engine::GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
    engine::GameObject& bots = engine::GameObject::Create("AIManager");
    bots.AddComponent<realtime::NetworkView>().setViewID(BotManagerViewID);
    bots.AddComponent<hv_AICovertPointManager>();
    bots.AddComponent<hv_AIMananger>();
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::Cover)) {
        auto& point = marker->gameObject().AddComponent<hv_AICoverPoint>();
        // A missing param, or one that is not a boolean such as the text "true", leaves Crouch
        // false; both tests come before the read.
        const auto crouch = marker->params().find("crouch");
        point.Crouch = crouch != marker->params().end() && crouch->is_boolean() && crouch->get<bool>();
    }
}

}  // namespace

int InstallBotScene(engine::World& world) {
    return world.Static<engine::MapSceneHooks>().AddOnBuilt(
            [](engine::World&, const engine::MapData&) { BuildBotObjects(); });
}

}  // namespace game
