#pragma once
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"

namespace game {

/// The weapon holder's return to its rest rotation, and its dip on a small landing or a fall: a quick pitch down
/// with a random yaw, which the return then pulls back.
class hv_WeaponSway : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_WeaponSway)

    float maxAmount = 0.05f;
    float MovementAmount = 2.0f;
    float Smoothness = 3.0f;
    float m_time = 0.2f;  // s of the dip
    float m_ReturnSpeed = 5.0f;
    float SliderAmount = 12.0f;                                      // degrees of random yaw in the dip
    float DownAmount = 13.0f;                                        // degrees of pitch in the dip
    engine::Vector3 def = engine::Vector3::zero();                   // rest local position
    engine::Quaternion DefaultRot = engine::Quaternion::identity();  // rest local rotation

    float Amount() const { return m_amount; }
    void setAmount(float amount) { m_amount = amount; }
    /// Back to the unaimed sway amount.
    void ResetSettings() { m_amount = MovementAmount; }
    /// Hub listeners: both start the dip (the fall's amount is not used).
    void OnFall(float t_amount);
    void OnSmallImpact();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    engine::Routine Dip();

    float m_amount = 2.0f;
    SubscriptionId m_fallSub = 0, m_impactSub = 0;
};

}  // namespace game
