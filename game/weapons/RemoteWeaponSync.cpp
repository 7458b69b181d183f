/*
 * Receives a player's weapon announcements and plays them on whichever remote weapon is active
 * under this object. ShowWeapon decides which one that is, and the three handlers find it again
 * through ShownWeapon on each call. The announcements carry no weapon identifier, so the right
 * weapon must be shown before they arrive.
 */
#include "game/weapons/RemoteWeaponSync.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/weapons/NetworkWeaponBody.h"
#include "game/weapons/RemoteWeapon.h"

namespace game {

RemoteWeaponSync::RemoteWeaponSync() {
    // The names and parameter order must match what ShotNetworkSync sends.
    RegisterRpc("FireSync", &RemoteWeaponSync::FireSync);
    RegisterRpc("FireGrenadeRpc", &RemoteWeaponSync::FireGrenadeRpc);
    RegisterRpc("SyncOffAmmoGrenade", &RemoteWeaponSync::SyncOffAmmoGrenade);
}

void RemoteWeaponSync::ShowWeapon(int weaponID) {
    for (hv_NetworkGun* weapon : gameObject().GetComponentsInChildren<hv_NetworkGun>(true)) {
        // The sign test matters because a weapon without LocalGun reports -1 and would otherwise
        // be shown by ShowWeapon(-1).
        const bool shown = weaponID >= 0 && weapon->GetWeaponID() == weaponID;
        // Activating a weapon runs its OnEnable, which also switches the body's animation set to
        // that weapon's type.
        if (weapon->gameObject().activeSelf() != shown) weapon->gameObject().SetActive(shown);
    }
}

hv_NetworkGun* RemoteWeaponSync::ShownWeapon() const {
    // The search skips inactive objects; the test inside also skips a disabled component on an
    // active object.
    for (hv_NetworkGun* weapon : gameObject().GetComponentsInChildren<hv_NetworkGun>(false))
        if (weapon->isActiveAndEnabled()) return weapon;
    return nullptr;
}

std::string_view RemoteWeaponSync::FireAnimation(GunType type) {
    switch (type) {
    case GunType::Machinegun: return "RifleFire";
    case GunType::Pistol: return "PistolFire";
    case GunType::Knife: return "FireKnife";
    default: return {};
    }
}

void RemoteWeaponSync::FireSync(int32_t type, engine::Vector3 hitPosition) {
    hv_NetworkGun* weapon = ShownWeapon();
    if (!weapon) return;
    // The family arrives as a plain integer; a value matching no case below ends in the warning.
    const auto family = static_cast<GunType>(type);
    switch (family) {
    case GunType::Shotgun:
    case GunType::Sniper:
    case GunType::Burst:
    case GunType::Machinegun:
    case GunType::Pistol: weapon->Fire(hitPosition); break;
    case GunType::Knife: weapon->KnifeFire(); break;
    default: engine::Debug::LogWarning("Not defined weapon type to sync bullets."); return;
    }
    const std::string_view state = FireAnimation(family);
    // Shotgun, Sniper and Burst stop here, with their bullet already fired.
    if (state.empty()) return;
    if (auto* body = gameObject().GetComponent<NetworkWeaponBody>())
        body->PlayFireAnimation(std::string(state), FireAnimationLayer);
}

void RemoteWeaponSync::FireGrenadeRpc(float spread, engine::Vector3 position, engine::Quaternion rotation,
                                      engine::Vector3 angular) {
    if (hv_NetworkGun* weapon = ShownWeapon()) weapon->GrenadeFire(spread, position, rotation, angular);
}

void RemoteWeaponSync::SyncOffAmmoGrenade(bool active) {
    if (hv_NetworkGun* weapon = ShownWeapon()) weapon->DesactiveGrenade(active);
}

}  // namespace game
