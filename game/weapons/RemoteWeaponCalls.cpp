/*
 * Maps an announced weapon use to a call on a given remote weapon. Shot picks the weapon call by
 * family and then plays the body's matching fire animation, while throws and the grenade display
 * pass straight through. The caller supplies both the weapon and the body, and no state is kept
 * between calls.
 */
#include "game/weapons/RemoteWeaponCalls.h"

#include <string>

#include "engine/core/Debug.h"
#include "game/weapons/NetworkWeaponBody.h"
#include "game/weapons/RemoteWeapon.h"

namespace game {

std::string_view RemoteWeaponCalls::FireAnimation(GunType type) {
    switch (type) {
    case GunType::Machinegun: return "RifleFire";
    case GunType::Pistol: return "PistolFire";
    case GunType::Knife: return "FireKnife";
    default: return {};
    }
}

bool RemoteWeaponCalls::Shot(hv_NetworkGun& weapon, GunType type, const engine::Vector3& hitPosition,
                             NetworkWeaponBody* body) {
    switch (type) {
    case GunType::Shotgun:
    case GunType::Sniper:
    case GunType::Burst:
    case GunType::Machinegun:
    case GunType::Pistol: weapon.Fire(hitPosition); break;
    case GunType::Knife: weapon.KnifeFire(); break;
    // Refused before the animation step, so a grenade type moves neither weapon nor body.
    default: engine::Debug::LogWarning("Not defined weapon type to sync bullets."); return false;
    }
    const std::string_view state = FireAnimation(type);
    // Shotgun, Sniper and Burst have no state here: their bullet flies without a body animation
    // and the shot still counts as handled.
    if (body && !state.empty()) body->PlayFireAnimation(std::string(state), FireAnimationLayer);
    return true;
}

void RemoteWeaponCalls::Throw(hv_NetworkGun& weapon, float spread, const engine::Vector3& position,
                              const engine::Quaternion& rotation, const engine::Vector3& angular) {
    weapon.GrenadeFire(spread, position, rotation, angular);
}

void RemoteWeaponCalls::GrenadeInHand(hv_NetworkGun& weapon, bool active) { weapon.DesactiveGrenade(active); }

}  // namespace game
