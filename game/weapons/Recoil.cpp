/*
 * Tilts a pivot above the view rig upwards on shots and eases it back to rest. SetRecoil only
 * stores the pending kick, its speed and a short hold time; OnUpdate does the turning, towards the
 * kicked pose while firing or held, otherwise towards rest. Until Start has made the pivot,
 * OnUpdate does nothing and KickAngle gives 0.
 */
#include "game/weapons/Recoil.h"

#include <algorithm>

#include <cmath>

#include "engine/Engine.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"

namespace game {

using engine::Quaternion;

void hv_Recoil::Start() {
    // The pivot copies the rig's local pose before the rig is zeroed under it, so the view stays
    // where it was.
    engine::GameObject& pivot = engine::GameObject::Create("Recoil");
    pivot.transform().SetParent(transform().parent(), false);
    pivot.transform().setLocalPosition(transform().localPosition());
    pivot.transform().setLocalRotation(transform().localRotation());
    transform().SetParent(&pivot.transform(), false);
    transform().setLocalPosition(engine::Vector3::zero());
    transform().setLocalRotation(Quaternion::identity());
    m_Transform = pivot.transform();
    RecoilRot = pivot.transform().localEulerAngles();
    GunManager = GetComponentInChildren<hv_GunManager>(true);
}

void hv_Recoil::SetRecoil(float amount, float speed) {
    if (!std::isfinite(amount) || !std::isfinite(speed)) return;
    // Shots add up to the cap: with MaxRecoil 5, a pending 4 plus 2 gives 5.
    Recoil = engine::Mathf::Clamp(Recoil + amount, 0.0f, MaxRecoil);
    RecoilSpeed = std::max(speed, 0.0f);
    m_kickUntil = engine::Time::time() + KickHold;
}

float hv_Recoil::KickAngle() const {
    const engine::Transform* pivot = m_Transform.get();
    // Upward pitch lowers x: with rest 0 and a pivot reading 357, DeltaAngle gives -3 and the
    // result is 3.
    return pivot ? -engine::Mathf::DeltaAngle(RecoilRot.x, pivot->localEulerAngles().x) : 0.0f;
}

void hv_Recoil::OnUpdate() {
    engine::Transform* pivot = m_Transform.get();
    if (!pivot) return;
    const hv_GunManager* manager = GunManager.get();
    const hv_Gun* gun = manager ? manager->CurrentGun.get() : nullptr;
    const bool kicking = (gun && gun->isFiring) || engine::Time::time() < m_kickUntil;
    const float step = engine::Time::deltaTime() * RecoilSpeed;
    if (kicking) {
        const Quaternion kicked = Quaternion::Euler(RecoilRot.x - Recoil, RecoilRot.y, RecoilRot.z);
        pivot->setLocalRotation(Quaternion::Slerp(pivot->localRotation(), kicked, step));
        return;
    }
    pivot->setLocalRotation(Quaternion::Slerp(pivot->localRotation(), Quaternion::Euler(RecoilRot), step));
    // What is left of the kick is the pivot's signed pitch above rest (a pitch just above the rest reads near
    // 360 as an Euler angle, which must not count as a full kick).
    Recoil = engine::Mathf::Clamp(KickAngle(), 0.0f, MaxRecoil);
}

}  // namespace game
