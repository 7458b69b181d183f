/*
 * Announces the local player's shots, throws and grenade display to the other clients through the
 * network view found for this object; without a view nothing is sent.
 */
#include "game/weapons/ShotNetworkSync.h"

#include "realtime/scene/NetworkView.h"

namespace game {

void ShotNetworkSync::IsFire(GunType type, const engine::Vector3& hitPosition) {
    // The family travels as an int32_t because the receiving FireSync takes one and casts it back
    // to GunType.
    if (realtime::NetworkView* view = GetNetworkView(gameObject()))
        view->RPC("FireSync", realtime::RpcTarget::Others, static_cast<int32_t>(type), hitPosition);
}

void ShotNetworkSync::IsFireGrenade(float spread, const engine::Vector3& position, const engine::Quaternion& rotation,
                                    const engine::Vector3& angular) {
    if (realtime::NetworkView* view = GetNetworkView(gameObject()))
        view->RPC("FireGrenadeRpc", realtime::RpcTarget::Others, spread, position, rotation, angular);
}

void ShotNetworkSync::SetActiveGrenade(bool active) {
    if (realtime::NetworkView* view = GetNetworkView(gameObject()))
        view->RPC("SyncOffAmmoGrenade", realtime::RpcTarget::Others, active);
}

}  // namespace game
