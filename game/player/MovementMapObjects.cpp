/*
 * Turns ladder and jump pad map markers into working objects. Both loops skip a marker that
 * already has its component, so a repeated call adds nothing there and only new ones count.
 */
#include "game/player/MovementMapObjects.h"

#include "engine/maps/MapMarkerComponent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/GameObject.h"
#include "game/player/JumpPlatform.h"
#include "game/player/Ladder.h"

namespace game {

int AddLaddersAndJumpPads() {
    int made = 0;
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::Ladder)) {
        if (marker->gameObject().GetComponent<hv_Ladder>()) continue;
        const engine::Vector3 size = marker->size();
        // The marker's y is the full depth and Build() gets half of it: a depth of 1 passes 0.5.
        hv_Ladder::Build(marker->gameObject(), marker->ParamFloat("height", size.z), size.x, size.y * 0.5f);
        ++made;
    }
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::JumpPad)) {
        engine::GameObject& pad = marker->gameObject();
        if (pad.GetComponent<hv_JumpPlatform>()) continue;
        auto& volume = pad.AddComponent<engine::BoxCollider>();
        volume.setSize(marker->size());
        volume.setIsTrigger(true);
        auto& platform = pad.AddComponent<hv_JumpPlatform>();
        // Without a "force" param the component keeps its own JumpForce.
        platform.JumpForce = marker->ParamFloat("force", platform.JumpForce);
        ++made;
    }
    return made;
}

}  // namespace game
