#include "game/match/MatchScene.h"

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/maps/MapMarkerComponent.h"
#include "game/content/WeaponContent.h"
#include "game/core/UpdateManager.h"
#include "game/match/FreeForAll.h"
#include "game/match/GameManager.h"
#include "game/match/MatchTimeManager.h"
#include "game/match/SpawnPoint.h"
#include "game/match/TeamDeathMatch.h"
#include "game/network/NetworkCallbacks.h"
#include "game/player/KillFeed.h"
#include "game/player/MovementMapObjects.h"
#include "game/ui/ChatRoom.h"
#include "game/ui/MatchMenuScreens.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

Team TeamOf(engine::MapTeam team) {
    switch (team) {
    case engine::MapTeam::Team1: return Team::Team1;
    case engine::MapTeam::Team2: return Team::Team2;
    case engine::MapTeam::None: return Team::None;
    case engine::MapTeam::All: break;
    }
    return Team::All;
}

void BuildMatchObjects(const MatchSceneOptions& options) {
    // First, so that every managed component of the scene (players, weapons, the menu, the chat) finds its
    // dispatcher.
    if (!hv_UpdateManager::instance()) engine::GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
    BuildMatchInterface();
    engine::GameObject::Create("NetworkCallbacks").AddComponent<hv_NetworkCallbacks>();
    engine::GameObject::Create("KillFeed").AddComponent<hv_KillFeed>();

    engine::GameObject& manager = engine::GameObject::Create("GameManager");
    manager.AddComponent<realtime::NetworkView>().setViewID(GameManagerViewID);
    manager.AddComponent<hv_GameManager>();

    engine::GameObject& timer = engine::GameObject::Create("MatchTimeManager");
    timer.AddComponent<realtime::NetworkView>().setViewID(MatchTimerViewID);
    timer.AddComponent<hv_MatchTimeManager>().roundStyle = options.roundStyle;

    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::Spawn)) {
        auto& point = marker->gameObject().AddComponent<hv_SpawnPoint>();
        point.m_Team = TeamOf(marker->team());
        point.SpawnSpace = marker->radius();
    }
    AddLaddersAndJumpPads();

    // Last, so that the manager, the timer and the spawn points exist when a rule set binds itself.
    engine::GameObject& modes = engine::GameObject::Create("GameModes");
    modes.AddComponent<hv_TeamDeathMatch>();
    modes.AddComponent<hv_FreeForAll>();

    // The in-match menu and chat.
    BuildRoomMenu();
    BuildChatRoom();
}

}  // namespace

int InstallMatchScene(engine::World& world, MatchSceneOptions options) {
    InstallWeaponContent(world);  // the shots' pool and the projectiles every player's weapons use
    return world.Static<engine::MapSceneHooks>().AddOnBuilt(
            [options](engine::World&, const engine::MapData&) { BuildMatchObjects(options); });
}

}  // namespace game
