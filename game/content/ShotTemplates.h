#pragma once
#include <vector>

#include "game/effects/ObjectPooling.h"

namespace engine {
class World;
}

namespace game {

/// Registers the templates a firearm shot needs in the pool: "Bullet" (an hv_Bullet that ray-casts the
/// default layers, hit boxes included), "MuzzleFlash" (a one-shot particle effect) and one plain marker object per
/// impact effect ("Decal", "DecalWood", "DecalConcrete", "DecalMetal", "DecalSoil", "DecalWater", "Blood").
void RegisterShotTemplates(engine::World& world);

/// The pool rings for those templates under the names the gun and the bullet ask for ("bullet", "muzzleflash",
/// "decal", "decalw", "decalc", "decalm", "decals", "decalwt", "blood").
std::vector<PreRegister> ShotPoolRegistrations();

}  // namespace game
