#pragma once
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"

namespace game {

/// What a first-person weapon tells the other clients about its shots: implemented by a component on the
/// player root and looked up there with GetComponent<GunShotSync>(). Shots carry no damage: the copies the
/// other clients make of them are visual.
class GunShotSync {
public:
    /// One bullet (each shotgun pellet separately) or one knife attack (with the zero vector).
    virtual void IsFire(GunType type, const engine::Vector3& hitPosition) = 0;
    /// One thrown projectile.
    virtual void IsFireGrenade(float spread, const engine::Vector3& position, const engine::Quaternion& rotation,
                               const engine::Vector3& angular) = 0;
    /// The shown state of a launcher's grenade changed.
    virtual void SetActiveGrenade(bool active) = 0;

protected:
    ~GunShotSync() = default;
};

}  // namespace game
