#pragma once
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "game/core/Enums.h"
#include "game/core/Records.h"
#include "game/weapons/ThrownArea.h"

namespace engine {
class GameObject;
class Rigidbody;
}  // namespace engine

namespace game {

/// What a thrown or launched projectile leaves where it explodes.
enum class ProjectileType : int32_t { Grenade = 0, Molotov = 1, Smoke = 2 };

/// A thrown or launched projectile that flies under the physics engine (its object carries a rigid body and a
/// collider). It explodes when its fuse runs out or, with OnHit, on its first contact: it then creates the
/// `explosion` object there, arms that object's hv_ExplosionDamage for a grenade (or tells an incendiary's area
/// its thrower), and destroys itself. Every
/// client flies its own copy; only the thrower's (isNetwork off) arms an explosion that deals damage.
class hv_Projectile : public engine::Behaviour {
public:
    static constexpr float SpinTorque = 12.0f;  // about world up, each physics step

    ProjectileType m_Type = ProjectileType::Grenade;
    bool OnHit = false;      // explode on the first collision instead of on the fuse
    int TimeToExploit = 10;  // fuse in whole seconds
    int ID = 0;              // weapon identifier
    std::string mName;       // weapon name
    bool isNetwork = false;  // network copy: its explosion deals no damage
    float speed = 75.0f;
    engine::Vector3 velocity = engine::Vector3::zero();
    engine::Vector3 direction = engine::Vector3::zero();
    float impactForce = 0.0f;
    bool AIFrom = false;  // thrown by a bot
    int AIViewID = 0;
    Team AITeam = Team::All;
    std::string BotName;
    std::string explosion;  // template created where the projectile explodes
    float damage = 0.0f;
    /// Handed to the explosion and to the area it leaves; filled by the weapon that threw it (AISetUp for bots).
    ProjectileThrower thrower;

    /// Copies the shot's settings, launches the body along the projectile's forward direction and, unless it
    /// explodes on impact, starts the fuse.
    void SetUp(const BulletData& s);
    /// Marks the projectile as a bot's throw.
    void AISetUp(int viewID, Team team, const std::string& botName);
    /// True once the projectile has exploded; it ignores every later contact and fuse tick.
    bool exploded() const { return m_exploded; }
    void OnCollisionEnter(const engine::Collision& collision) override;

protected:
    void Awake() override;
    void FixedUpdate() override;

private:
    void Counter();
    /// Creates the explosion and hands it the attacker; the projectile is disabled at once and destroyed at the
    /// end of the frame.
    engine::GameObject* Explode(const engine::Vector3& position, const engine::Quaternion& rotation);
    void ArmExplosion(engine::GameObject& created) const;
    engine::Rigidbody* body() const;

    bool m_exploded = false;
};

}  // namespace game
