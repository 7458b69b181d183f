#pragma once
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
class Transform;
}  // namespace engine

namespace game {

/// The on-screen pointer toward where the local player was last hit from: turned by the bearing of the
/// attack relative to the player's facing, shown at full opacity on a hit and fading out over ShowTime.
class hv_DamageIndicator : public engine::Behaviour {
public:
    static constexpr float ShowTime = 1.5f;  // s

    engine::Ref<engine::CanvasGroup> Alpha;
    /// The player the bearing is measured from; the local player's root when unset.
    engine::Ref<engine::Transform> Player;

    /// Points at `position` (world) and shows the pointer.
    void AttackFrom(const engine::Vector3& position);
    /// Degrees clockwise from the player's facing to the last attack (0: ahead, 90: to the right).
    float angle() const { return m_angle; }
    engine::Vector3 lastAttack() const { return m_lastAttack; }
    int hits() const { return m_hits; }

    /// Bearing in degrees, clockwise, from a facing to a point, both flattened on the ground plane.
    static float Bearing(const engine::Vector3& from, const engine::Vector3& forward, const engine::Vector3& target);

private:
    float m_angle = 0.0f;
    engine::Vector3 m_lastAttack = engine::Vector3::zero();
    int m_hits = 0;
};

}  // namespace game
