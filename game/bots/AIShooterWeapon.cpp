#include "game/bots/AIShooterWeapon.h"

#include "engine/scene/GameObject.h"
#include "game/bots/AIShooterAgent.h"

namespace game {

void hv_AIShooterWeapon::Awake() { m_agent = gameObject().GetComponent<hv_AIShooterAgent>(); }

engine::Transform& hv_AIShooterWeapon::FirePoint() const {
    if (engine::Transform* point = FirePointRef.get()) return *point;
    return transform();
}

void hv_AIShooterWeapon::Fire(FireReason reason) {
    const hv_AIShooterAgent* agent = m_agent.get();
    if (!canFire || !agent || agent->ObstacleBetweenTarget) return;
    if (reason == FireReason::Normal && !agent->playerInFront) return;
    lastReason = reason;
    ++firesRequested;
    isFiring = true;
}

}  // namespace game
