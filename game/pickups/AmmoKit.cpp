#include "game/pickups/AmmoKit.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "game/core/EventHandler.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"

namespace game {

namespace {

/// Only the drawn weapon hears the ammunition event, and a knife takes none: a kit touched then is left for
/// later instead of being used up for nothing.
bool HeldWeaponTakesAmmo(engine::GameObject& player) {
    const hv_GunManager* guns = player.GetComponentInChildren<hv_GunManager>(true);
    const hv_Gun* held = guns ? guns->GetCurrentWeapon() : nullptr;
    return held && held->isActiveAndEnabled() && held->fireMode != GunType::Knife;
}

}  // namespace

void hv_AmmoKit::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    if (!HeldWeaponTakesAmmo(other.transform().root().gameObject())) return;
    if (!Ready) {
        Ready = true;
        hv_EventHandler::OnAmmo(Bullets, Clips, Projectiles);
        if (PickSound) engine::AudioSource::PlayClipAtPoint(PickSound, transform().position(), 1.0f);
    }
    Consume();
}

}  // namespace game
