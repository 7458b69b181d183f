/*
 * Kicks the holder's rotation down on a fall or small impact and steadily pulls it back. The event
 * hub starts Dip as a routine, while OnUpdate eases towards the rotation that Start recorded.
 */
#include "game/weapons/WeaponSway.h"

#include "engine/Engine.h"
#include "game/core/EventHandler.h"

namespace game {

using engine::Quaternion;

void hv_WeaponSway::Start() {
    def = transform().localPosition();
    DefaultRot = transform().localRotation();
    m_amount = MovementAmount;
}

void hv_WeaponSway::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    // A non-zero id means already subscribed, so listeners are not added twice. OnDisable zeroes
    // the ids to allow subscribing again.
    if (!m_fallSub) m_fallSub = hv_EventHandler::OnFall().Add(*this, [this](float amount) { OnFall(amount); });
    if (!m_impactSub) m_impactSub = hv_EventHandler::OnSmallImpact().Add(*this, [this] { OnSmallImpact(); });
}

void hv_WeaponSway::OnDisable() {
    hv_ManagedBehaviour::OnDisable();
    if (m_fallSub) hv_EventHandler::OnFall().Remove(m_fallSub);
    if (m_impactSub) hv_EventHandler::OnSmallImpact().Remove(m_impactSub);
    m_fallSub = m_impactSub = 0;
}

void hv_WeaponSway::OnFall(float t_amount) {
    (void)t_amount;
    StartCoroutine(Dip());
}

void hv_WeaponSway::OnSmallImpact() { StartCoroutine(Dip()); }

void hv_WeaponSway::OnUpdate() {
    transform().setLocalRotation(Quaternion::Slerp(transform().localRotation(), DefaultRot,
                                                   engine::Time::smoothDeltaTime() * m_ReturnSpeed));
}

engine::Routine hv_WeaponSway::Dip() {
    const Quaternion m0 = transform().localRotation();
    // The offset is applied on top of the current rotation, so a dip can start from an unfinished
    // one.
    const Quaternion m1 = m0 * Quaternion::Euler(DownAmount, engine::Random::Range(-SliderAmount, SliderAmount), 0.0f);
    float t = 0.0f;
    while (t < 1.0f) {
        // With m_time 0.2, a 0.05 s frame adds 0.25. A zero m_time completes the dip in one pass.
        t += m_time > 0.0f ? engine::Time::deltaTime() / m_time : 1.0f;
        transform().setLocalRotation(Quaternion::Slerp(m0, m1, t));
        co_await engine::NextFrame();
    }
}

}  // namespace game
