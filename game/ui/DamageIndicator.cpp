/*
 * Turns the position of an attack into an angle relative to the player's facing, then rotates the
 * pointer by it and restarts its fade.
 */
#include "game/ui/DamageIndicator.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/ui/CanvasGroup.h"
#include "game/match/GameManager.h"

namespace game {

float hv_DamageIndicator::Bearing(const engine::Vector3& from, const engine::Vector3& forward,
                                  const engine::Vector3& target) {
    const float dx = target.x - from.x;
    const float dz = target.z - from.z;
    // A target straight above or below, or a vertical facing, has no direction on the ground and
    // counts as ahead.
    if (dx * dx + dz * dz < 1e-8f || forward.x * forward.x + forward.z * forward.z < 1e-8f) return 0.0f;
    const float toTarget = std::atan2(dx, dz);
    const float facing = std::atan2(forward.x, forward.z);
    // A facing of 170 and a target at -170 differ by -340, which the loops below bring to 20;
    // results lie above -180 and go up to 180.
    float degrees = (toTarget - facing) * engine::Mathf::Rad2Deg;
    while (degrees > 180.0f) degrees -= 360.0f;
    while (degrees <= -180.0f) degrees += 360.0f;
    return degrees;
}

void hv_DamageIndicator::AttackFrom(const engine::Vector3& position) {
    m_lastAttack = position;
    ++m_hits;
    engine::Transform* player = Player.get();
    if (!player)
        if (hv_GameManager* manager = hv_GameManager::Instance())
            if (engine::GameObject* local = manager->LocalPlayer()) player = &local->transform();
    m_angle = player ? Bearing(player->position(), player->forward(), position) : 0.0f;
    // Negated because the bearing counts clockwise while a positive turn about z runs
    // counter-clockwise.
    transform().setLocalEulerAngles(engine::Vector3(0.0f, 0.0f, -m_angle));
    if (auto* alpha = Alpha.get()) {
        alpha->setAlpha(1.0f);
        alpha->FadeTo(0.0f, ShowTime);
    }
}

}  // namespace game
