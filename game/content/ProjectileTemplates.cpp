/*
 * Registers the thrown weapons from one table, together with the effects they leave behind. A
 * projectile carries its effect only as a template name, so the table and the registrations
 * further down are tied by those strings. Both are done in the same call, so that the effects are
 * known before a projectile can be spawned.
 */
#include "game/content/ProjectileTemplates.h"

#include <array>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "game/cameras/ShakePresets.h"
#include "game/hazards/FireAreaTemplate.h"
#include "game/weapons/ExplosionDamage.h"
#include "game/weapons/Projectile.h"

namespace game {

namespace {

constexpr float ProjectileRadius = 0.08f;  // m
constexpr float ProjectileMass = 0.4f;     // kg

// One row per projectile. `explosion` has to match a registered template; the frag and the impact
// grenade share "FragExplosion" and differ in trigger and fuse.
struct ProjectileKind {
    const char* name;
    ProjectileType type;
    bool onHit;
    int fuse;  // s
    const char* explosion;
};
constexpr std::array<ProjectileKind, 4> ProjectileKinds{{
        {"FragGrenade", ProjectileType::Grenade, false, 3, "FragExplosion"},
        {"ImpactGrenade", ProjectileType::Grenade, true, 10, "FragExplosion"},
        {"Molotov", ProjectileType::Molotov, true, 10, "FireArea"},
        {"SmokeGrenade", ProjectileType::Smoke, true, 10, "SmokeCloud"},
}};

}  // namespace

void RegisterProjectileTemplates(engine::World& world) {
    for (const ProjectileKind& kind : ProjectileKinds) {
        // The row is captured by value, since the builder runs at each later spawn. Its name
        // pointers refer to string literals, which live as long as the program.
        world.templates().Register(kind.name, [kind](engine::World&) -> engine::GameObject& {
            engine::GameObject& object = engine::GameObject::Create(kind.name);
            object.setTag("Projectile");
            object.AddComponent<engine::SphereCollider>().setRadius(ProjectileRadius);
            object.AddComponent<engine::Rigidbody>().setMass(ProjectileMass);
            auto& projectile = object.AddComponent<hv_Projectile>();
            projectile.m_Type = kind.type;
            projectile.OnHit = kind.onHit;
            projectile.TimeToExploit = kind.fuse;
            projectile.explosion = kind.explosion;
            return object;
        });
    }
    world.templates().Register("FragExplosion", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& object = engine::GameObject::Create("FragExplosion");
        object.AddComponent<hv_ExplosionDamage>().shakerPresent = ExplosionShakePreset();
        return object;
    });
    RegisterFireArea(world);
    world.templates().Register("SmokeCloud", [](engine::World&) -> engine::GameObject& {
        return engine::GameObject::Create("SmokeCloud");
    });
}

}  // namespace game
