/*
 * Turns the map's hazard markers into working volumes, one pass for each kind. A marker that
 * already carries the component is skipped, so a second call over the same markers adds nothing
 * and returns 0.
 */
#include "game/hazards/MapHazards.h"

#include "engine/maps/MapMarkerComponent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/GameObject.h"
#include "game/hazards/DamageArea.h"
#include "game/hazards/DeathZone.h"

namespace game {

namespace {

engine::BoxCollider& Volume(engine::MapMarker& marker) {
    auto& volume = marker.gameObject().AddComponent<engine::BoxCollider>();
    volume.setSize(marker.size());
    volume.setIsTrigger(true);
    return volume;
}

}  // namespace

int AddDamageAreasAndDeathZones() {
    int made = 0;
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::DamageArea)) {
        if (marker->gameObject().GetComponent<hv_DamageArea>()) continue;
        Volume(*marker);
        auto& area = marker->gameObject().AddComponent<hv_DamageArea>();
        area.m_Type = AreaType::Repeting;
        // The component's own default, 5, is passed as the fallback for a marker without the
        // parameter.
        area.Damage = marker->ParamInt("damagePerSecond", area.Damage);
        ++made;
    }
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::DeathZone)) {
        if (marker->gameObject().GetComponent<hv_DeathZone>()) continue;
        // The collider has to exist before the zone is added: hv_DeathZone::Awake looks for one
        // and destroys the component when it finds none.
        Volume(*marker);
        auto& zone = marker->gameObject().AddComponent<hv_DeathZone>();
        zone.TimeToDeath = marker->ParamInt("timeToDeath", zone.TimeToDeath);
        ++made;
    }
    return made;
}

}  // namespace game
