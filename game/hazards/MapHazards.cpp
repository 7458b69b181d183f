#include "game/hazards/MapHazards.h"

#include "engine/core/World.h"
#include "engine/maps/MapMarkerComponent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/hazards/DamageArea.h"
#include "game/hazards/DeathZone.h"

namespace game {

namespace {

constexpr float FireRadius = 2.5f;    // m
constexpr float FireLifeTime = 8.0f;  // s
constexpr int FireDamage = 5;         // each second

void RegisterFireArea() {
    // The plain effect object the incendiary leaves becomes an area that burns whoever stands in it.
    engine::World::current().templates().Register("FireArea", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& object = engine::GameObject::Create("FireArea");
        auto& volume = object.AddComponent<engine::SphereCollider>();
        volume.setRadius(FireRadius);
        volume.setIsTrigger(true);
        auto& area = object.AddComponent<hv_DamageArea>();
        area.m_Type = AreaType::Repeting;
        area.Damage = FireDamage;
        area.LifeTime = FireLifeTime;
        return object;
    });
}

engine::BoxCollider& Volume(engine::MapMarker& marker) {
    auto& volume = marker.gameObject().AddComponent<engine::BoxCollider>();
    volume.setSize(marker.size());
    volume.setIsTrigger(true);
    return volume;
}

}  // namespace

int AddDamageAreasAndDeathZones() {
    RegisterFireArea();
    int made = 0;
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::DamageArea)) {
        if (marker->gameObject().GetComponent<hv_DamageArea>()) continue;
        Volume(*marker);
        auto& area = marker->gameObject().AddComponent<hv_DamageArea>();
        area.m_Type = AreaType::Repeting;
        area.Damage = marker->ParamInt("damagePerSecond", area.Damage);
        ++made;
    }
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::DeathZone)) {
        if (marker->gameObject().GetComponent<hv_DeathZone>()) continue;
        Volume(*marker);
        auto& zone = marker->gameObject().AddComponent<hv_DeathZone>();
        zone.TimeToDeath = marker->ParamInt("timeToDeath", zone.TimeToDeath);
        ++made;
    }
    return made;
}

}  // namespace game
