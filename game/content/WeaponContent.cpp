/*
 * Registers the weapon templates in a world and gives its map scenes a pool with the matching
 * rings. The templates go in at once, while the pool belongs to a scene and so waits for the
 * map-built hook.
 */
#include "game/content/WeaponContent.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "game/content/ProjectileTemplates.h"
#include "game/content/ShotTemplates.h"
#include "game/effects/ObjectPooling.h"

namespace game {

void AddWeaponPool() {
    hv_ObjectPooling* pool = engine::FindObjectOfType<hv_ObjectPooling>(true);
    if (!pool) pool = &engine::GameObject::Create("ObjectPool").AddComponent<hv_ObjectPooling>();
    for (const PreRegister& ring : ShotPoolRegistrations()) {
        // Only the names are compared: a scene's own "bullet" ring of 50 copies stays at 50, and
        // the table's 200 are not applied.
        const bool configured = std::any_of(pool->RegistreOnStart.begin(), pool->RegistreOnStart.end(),
                                            [&](const PreRegister& r) { return r.Name == ring.Name; });
        if (configured) continue;
        // A pool that has woken has read its configuration already: the ring is made now.
        if (pool->isAwake())
            pool->RegisterObject(ring.Name, ring.Template, ring.Lenght);
        else
            pool->RegistreOnStart.push_back(ring);
    }
}

int InstallWeaponContent(engine::World& world) {
    RegisterShotTemplates(world);
    RegisterProjectileTemplates(world);
    return world.Static<engine::MapSceneHooks>().AddOnBuilt(
            [](engine::World&, const engine::MapData&) { AddWeaponPool(); });
}

}  // namespace game
