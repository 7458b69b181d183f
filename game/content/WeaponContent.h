#pragma once

namespace engine {
class World;
}

namespace game {

/// Makes the weapons' shared content available to every map scene of the world: registers the shot and
/// projectile templates, and adds a map-scene hook that gives the scene its object pool (the one a scene
/// already has, else a new "ObjectPool") with the rings of the shot templates. Returns the hook id
/// (engine::MapSceneHooks).
int InstallWeaponContent(engine::World& world);

/// Adds the shot rings to the scene's pool, creating the pool when the scene has none: for scenes built without
/// a map, and what the map-scene hook runs. Rings already configured under the same name are kept.
void AddWeaponPool();

}  // namespace game
