#pragma once
#include "engine/core/Ref.h"
#include "game/network/NetworkHelper.h"

namespace engine {
class Transform;
}

namespace game {

class hv_AIShooterAgent;

/// The bot's weapon as the agent sees it: where the line of fire starts, whether it is firing, and the
/// agent's requests to fire. This part only keeps the gate the agent's state decides (a blocked line, or a
/// target not straight ahead for a Normal request) and counts the requests that pass it; the shots, their
/// rate, magazine and reload are the weapon records' business and are added on top of it.
class hv_AIShooterWeapon : public hv_NetworkHelper {
public:
    enum class FireReason : int32_t { Normal = 0, OnMove = 1, Forced = 2 };

    engine::Ref<engine::Transform> FirePointRef;  // the muzzle; the weapon's own transform when unset
    bool isFiring = false;
    bool canFire = true;
    int firesRequested = 0;  // requests that passed the gate
    FireReason lastReason = FireReason::Normal;

    /// Where the line of fire starts.
    engine::Transform& FirePoint() const;
    /// A request from the agent; passes the gate or does nothing.
    void Fire(FireReason reason);

protected:
    void Awake() override;

private:
    engine::Ref<hv_AIShooterAgent> m_agent;
};

}  // namespace game
