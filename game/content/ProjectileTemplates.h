#pragma once

namespace engine {
class World;
}

namespace game {

/// Registers the thrown weapons' templates: the projectiles "FragGrenade" (fuse of 3 s), "ImpactGrenade"
/// (explodes on its first contact), "Molotov" and "SmokeGrenade" (both on contact), each a small physical
/// sphere tagged "Projectile"; and what they leave: "FragExplosion" (an hv_ExplosionDamage), "FireArea" (the
/// burning area, see RegisterFireArea) and "SmokeCloud" (a plain effect object).
void RegisterProjectileTemplates(engine::World& world);

}  // namespace game
