#include "game/match/MatchScene.h"

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/maps/MapMarkerComponent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/content/WeaponContent.h"
#include "game/core/UpdateManager.h"
#include "game/hazards/MapHazards.h"
#include "game/match/AFK.h"
#include "game/match/CaptureOfFlag.h"
#include "game/match/CaptureOfFlagUI.h"
#include "game/match/FlagPoint.h"
#include "game/match/FreeForAll.h"
#include "game/match/GameManager.h"
#include "game/match/KickVotation.h"
#include "game/match/MatchTimeManager.h"
#include "game/match/RoomSettings.h"
#include "game/match/SpawnPoint.h"
#include "game/match/TeamDeathMatch.h"
#include "game/network/NetworkCallbacks.h"
#include "game/pickups/MapPickUps.h"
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

/// The capture-the-flag content: one flag on each team's "flag" marker, under a root the rules switch on in
/// capture-the-flag rooms only (built inactive).
engine::GameObject& BuildFlags(hv_CaptureOfFlag& rules) {
    engine::GameObject& content = engine::GameObject::Create("CaptureOfFlagContent");
    content.SetActive(false);
    rules.Content = content;
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::Flag)) {
        const Team team = TeamOf(marker->team());
        if (team != Team::Team1 && team != Team::Team2) continue;
        engine::GameObject& flag = engine::GameObject::Create(team == Team::Team1 ? "FlagTeam1" : "FlagTeam2");
        flag.transform().SetParent(&content.transform());
        flag.transform().setPosition(marker->transform().position());
        flag.AddComponent<realtime::NetworkView>().setViewID(team == Team::Team1 ? Team1FlagViewID : Team2FlagViewID);
        // A kinematic body: the flag is moved by code, and hears the bodies that touch it wherever it is.
        auto& body = flag.AddComponent<engine::Rigidbody>();
        body.setIsKinematic(true);
        body.setUseGravity(false);
        auto& sphere = flag.AddComponent<engine::SphereCollider>();
        sphere.setRadius(marker->radius() > 0.0f ? marker->radius() : 1.5f);
        sphere.setIsTrigger(true);
        auto& point = flag.AddComponent<hv_FlagPoint>();
        point.team = team;
        point.ReturnTime = marker->ParamFloat("returnTime", DefaultFlagReturnTime);
        if (point.ReturnTime <= 0.0f) {
            // A dropped flag would go home in the next frame.
            engine::Debug::LogWarningFormat("Flag {}: returnTime {} is not positive; {} s is used.",
                                            marker->gameObject().name(), point.ReturnTime, DefaultFlagReturnTime);
            point.ReturnTime = DefaultFlagReturnTime;
        }
        point.SpheCollider = sphere;
        point.IconTarget = flag.transform();
        (team == Team::Team1 ? rules.Team1Flag : rules.Team2Flag) = point;
    }
    return content;
}

void BuildMatchObjects(const MatchSceneOptions& options) {
    // First, so that every managed component of the scene (players, weapons, the menu, the chat) finds its
    // dispatcher.
    if (!hv_UpdateManager::instance()) engine::GameObject::Create("UpdateManager").AddComponent<hv_UpdateManager>();
    engine::GameObject& ui = BuildMatchInterface();
    hv_CaptureOfFlagUI::Build(&ui.transform());
    engine::GameObject::Create("NetworkCallbacks").AddComponent<hv_NetworkCallbacks>();
    engine::GameObject::Create("KillFeed").AddComponent<hv_KillFeed>();

    engine::GameObject& manager = engine::GameObject::Create("GameManager");
    manager.AddComponent<realtime::NetworkView>().setViewID(GameManagerViewID);
    manager.AddComponent<hv_GameManager>();

    engine::GameObject& timer = engine::GameObject::Create("MatchTimeManager");
    timer.AddComponent<realtime::NetworkView>().setViewID(MatchTimerViewID);
    timer.AddComponent<hv_MatchTimeManager>().roundStyle = options.roundStyle;
    timer.AddComponent<hv_RoomSettings>();
    engine::GameObject::Create("AFK").AddComponent<hv_AFK>();
    engine::GameObject& kickVote = engine::GameObject::Create("KickVotation");
    kickVote.AddComponent<realtime::NetworkView>().setViewID(KickVotationViewID);
    kickVote.AddComponent<hv_KickVotation>();

    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::Spawn)) {
        auto& point = marker->gameObject().AddComponent<hv_SpawnPoint>();
        point.m_Team = TeamOf(marker->team());
        point.SpawnSpace = marker->radius();
    }
    AddLaddersAndJumpPads();
    AddPickUpsAndKits();
    AddDamageAreasAndDeathZones();

    // Last, so that the manager, the timer and the spawn points exist when a rule set binds itself.
    engine::GameObject& modes = engine::GameObject::Create("GameModes");
    modes.AddComponent<hv_TeamDeathMatch>();
    modes.AddComponent<hv_FreeForAll>();
    // The flags (inactive) are in place when the rules' creation decides whether the room plays them.
    auto& ctf = modes.AddComponent<hv_CaptureOfFlag>();
    BuildFlags(ctf);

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
