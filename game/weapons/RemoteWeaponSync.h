#pragma once
#include <string_view>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"
#include "realtime/scene/NetworkBehaviour.h"

namespace game {

class hv_NetworkGun;

/// The receiving side of a player's weapon announcements, on the player's networked root next to the sending
/// side (ShotNetworkSync): on every other client it takes "FireSync", "FireGrenadeRpc" and "SyncOffAmmoGrenade"
/// and hands them to the remote weapon the body shows, with the body's fire animation. Nothing it does deals
/// damage. With no remote weapon shown, an announcement shows nothing.
class RemoteWeaponSync : public realtime::NetworkBehaviour {
public:
    static constexpr int FireAnimationLayer = 1;

    RemoteWeaponSync();

    /// Shows the remote weapon whose weapon identifier is `weaponID` and hides the others (the owner's streamed
    /// held weapon); -1 hides them all.
    void ShowWeapon(int weaponID);
    /// The remote weapon shown now (the first active one under the root); null when none is.
    hv_NetworkGun* ShownWeapon() const;

    /// "FireSync": one bullet, or a knife attack; weapon families without a shot are refused with a warning.
    void FireSync(int32_t type, engine::Vector3 hitPosition);
    /// "FireGrenadeRpc": one thrown projectile.
    void FireGrenadeRpc(float spread, engine::Vector3 position, engine::Quaternion rotation, engine::Vector3 angular);
    /// "SyncOffAmmoGrenade": the grenade in the hand shown or hidden.
    void SyncOffAmmoGrenade(bool active);

    /// The body's fire animation state for an announced shot of `type` ("RifleFire", "PistolFire", "FireKnife"),
    /// empty for a family that has none.
    static std::string_view FireAnimation(GunType type);
};

}  // namespace game
