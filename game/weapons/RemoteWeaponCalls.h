#pragma once
#include <string_view>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"

namespace game {

class hv_NetworkGun;
class NetworkWeaponBody;

/// What another client's announced weapon use does on the remote weapon its body shows: the family of a shot
/// ("FireSync") picks the weapon call and the body's fire animation, a throw ("FireGrenadeRpc") launches a
/// copy, the launcher display ("SyncOffAmmoGrenade") shows or hides the grenade in the hand. The player's
/// network sync receives, checks and hands the calls here (ShotNetworkSync sends them); nothing here deals
/// damage.
class RemoteWeaponCalls {
public:
    static constexpr int FireAnimationLayer = 1;

    /// An announced shot of `type`: Fire(hitPosition) for the firearms, KnifeFire() for the knife, with the fire
    /// animation of FireAnimation(type) on `body` (when set). A family without shots is refused with the
    /// warning "Not defined weapon type to sync bullets." and false.
    static bool Shot(hv_NetworkGun& weapon, GunType type, const engine::Vector3& hitPosition, NetworkWeaponBody* body);
    static void Throw(hv_NetworkGun& weapon, float spread, const engine::Vector3& position,
                      const engine::Quaternion& rotation, const engine::Vector3& angular);
    static void GrenadeInHand(hv_NetworkGun& weapon, bool active);

    /// The body's fire animation state for an announced shot of `type` ("RifleFire", "PistolFire", "FireKnife"),
    /// empty for a family that has none.
    static std::string_view FireAnimation(GunType type);
};

}  // namespace game
