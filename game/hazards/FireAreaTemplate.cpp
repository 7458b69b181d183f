/*
 * Registers a builder for a patch of fire: each call makes a new object with a trigger sphere and
 * a damage area that removes itself.
 */
#include "game/hazards/FireAreaTemplate.h"

#include "engine/core/World.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/hazards/DamageArea.h"

namespace game {

namespace {

constexpr float FireRadius = 2.5f;    // m
constexpr float FireLifeTime = 8.0f;  // s
// Over the 8 s life time this adds up to about 40 for someone who stays inside throughout.
constexpr int FireDamage = 5;         // each second

}  // namespace

void RegisterFireArea(engine::World& world) {
    world.templates().Register("FireArea", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& object = engine::GameObject::Create("FireArea");
        auto& volume = object.AddComponent<engine::SphereCollider>();
        volume.setRadius(FireRadius);
        volume.setIsTrigger(true);
        auto& area = object.AddComponent<hv_DamageArea>();
        // Must be set, because the component's default is a single hit on entry.
        area.m_Type = AreaType::Repeting;
        area.Damage = FireDamage;
        area.LifeTime = FireLifeTime;
        return object;
    });
}

}  // namespace game
