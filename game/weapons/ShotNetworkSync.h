#pragma once
#include "game/network/NetworkHelper.h"
#include "game/weapons/GunShotSync.h"

namespace game {

/// The player root's GunShotSync over the network: each announcement is a remote call on the player's networked
/// view to all other clients, not buffered ("FireSync", "FireGrenadeRpc", "SyncOffAmmoGrenade"). Without a view
/// nothing is sent.
class ShotNetworkSync : public hv_NetworkHelper, public GunShotSync {
public:
    void IsFire(GunType type, const engine::Vector3& hitPosition) override;
    void IsFireGrenade(float spread, const engine::Vector3& position, const engine::Quaternion& rotation,
                       const engine::Vector3& angular) override;
    void SetActiveGrenade(bool active) override;
};

}  // namespace game
