#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/core/Enums.h"
#include "game/network/NetworkHelper.h"
#include "game/weapons/ThrownArea.h"

namespace game {

struct ShakerPresent;

/// `Shake` explosions (arriving kits) deal damage only when the settings allow it.
enum class ExplosionType : int32_t { Normal = 0, Shake = 1 };

/// The area damage of a frag explosion. On its first frame the thrower's copy damages every player and bot
/// within explosionRadius that a ray from the centre reaches (level geometry shields), with full damage at the
/// centre falling linearly to none at the radius, pushes the free rigid bodies in range away from the centre
/// and shakes the local player's camera when near. Network copies only show the explosion. The object is
/// destroyed DisappearIn x 0.5 s after it appeared.
class hv_ExplosionDamage : public hv_NetworkHelper {
public:
    static constexpr float HighSightOffset = 0.6f;  // first sight ray, above the centre and the target
    static constexpr float LowSightOffset = 0.15f;  // second try, under a low obstacle

    ExplosionType m_Type = ExplosionType::Normal;
    float explosionDamage = 50.0f;  // damage at the centre
    float explosionRadius = 50.0f;  // radius of damage, sight tests, push and shake
    float explosionForce = 10.0f;   // impulse on a free rigid body at the centre, falling off like the damage
    float DisappearIn = 3.0f;       // the object is destroyed after half this many seconds
    std::shared_ptr<ShakerPresent> shakerPresent;
    int WeaponID = 0;
    bool isNetwork = false;
    bool isFromBot = false;
    int AIViewID = 0;
    std::string BotName;
    Team AITeam = Team::All;
    /// Who the damage is from; a thrower without a name stands for this client's local player.
    ProjectileThrower thrower;
    engine::RaycastHit hitInfo;  // scratch of the sight tests

    /// Marks the explosion as caused by a bot.
    void AISetUp(int viewID, Team team, const std::string& botName);

    /// Deals the area damage once (the first frame does this for the real explosion).
    void DoDamage();
    /// The fall-off damage for a target: explosionDamage at the centre, 0 at and beyond the radius.
    int FallOffDamage(const engine::Vector3& target) const;
    /// True when a ray from the centre at height `offset` reaches the target's root at the same height.
    bool ExplosionCanHitTarget(engine::Transform& target, float offset);

protected:
    void Awake() override;
    void Start() override;

private:
    std::vector<realtime::NetworkPlayer> GetPlayersInRange();
    bool CanSee(engine::Transform& target);
    void DamagePlayers();
    void DamageBots();
    void PushBodies() const;
    void ApplyShake();
};

}  // namespace game
