#pragma once

namespace engine {
class World;
}

namespace game {

/// Registers the thrown weapons' templates: the projectiles "FragGrenade" (fuse of 3 s), "ImpactGrenade"
/// (explodes on its first contact), "Molotov" and "SmokeGrenade" (both on contact), each a small physical
/// sphere tagged "Projectile"; and what they leave: "FragExplosion" (an hv_ExplosionDamage), "FireArea" and
/// "SmokeCloud" (plain effect objects).
void RegisterProjectileTemplates(engine::World& world);

}  // namespace game
