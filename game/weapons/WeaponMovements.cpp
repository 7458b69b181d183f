/*
 * Eases a weapon between its rest pose and a running pose. Awake records the rest pose and finds
 * the controller and gun; each OnUpdate refreshes the speed, asks InRunPose which pose applies,
 * and moves part of the way there.
 */
#include "game/weapons/WeaponMovements.h"

#include "engine/Engine.h"
#include "game/player/FirstPersonController.h"
#include "game/weapons/Gun.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

void hv_WeaponMovements::Awake() {
    hv_ManagedBehaviour::Awake();
    myTransform = transform();
    // The pose at this moment is what the weapon later returns to, so it must be at rest here.
    DefaultRot = transform().localRotation();
    DefaultPos = transform().localPosition();
    if (!controller) controller = transform().root().gameObject().GetComponent<hv_FirstPersonController>();
    if (!Gun) {
        if (engine::Transform* parent = transform().parent()) Gun = parent->gameObject().GetComponent<hv_Gun>();
        if (!Gun) Gun = GetComponent<hv_Gun>();
    }
}

// Uses vel as last stored by OnUpdate. Without a controller the answer is false; without a gun the
// weapon counts as not busy.
bool hv_WeaponMovements::InRunPose() const {
    const hv_FirstPersonController* c = controller.get();
    if (!c) return false;
    const hv_Gun* gun = Gun.get();
    const bool busy = gun && (gun->isFiring || gun->isAiming);
    return vel > RunVelocity && c->isGrounded() && c->State == PlayerState::Running && !busy;
}

void hv_WeaponMovements::OnUpdate() {
    engine::Transform* t = myTransform.get();
    if (const hv_FirstPersonController* c = controller.get()) vel = c->VelocityMagnitude;
    if (!t) return;
    const float dt = engine::Time::smoothDeltaTime();
    if (InRunPose()) {
        const hv_Gun* gun = Gun.get();
        const bool reloading = gun && gun->isReloading;
        // Fraction of the remaining way covered this frame: at 60 frames per second, 15 / 60 =
        // 0.25.
        const float k = dt * InSpeed;
        t->setLocalRotation(
                Quaternion::Slerp(t->localRotation(), Quaternion::Euler(reloading ? rotateToReload : rotateTo), k));
        t->setLocalPosition(Vector3::Lerp(t->localPosition(), reloading ? moveToReload : moveTo, k));
    } else {
        const float k = dt * OutSpeed;
        t->setLocalRotation(Quaternion::Slerp(t->localRotation(), DefaultRot, k));
        t->setLocalPosition(Vector3::Lerp(t->localPosition(), DefaultPos, k));
    }
}

}  // namespace game
