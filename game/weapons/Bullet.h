#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Physics.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Records.h"

namespace engine {
class TrailRenderer;
}

namespace game {

class Damageable;

/// The moving object of one firearm shot, taken from the pool and set up from the weapon's BulletData. Each
/// frame it steps along its velocity and ray-casts the segment it travelled, so a fast shot cannot pass a
/// thin collider between two frames. Its first hit pushes a free rigid body, deals damage to what it struck
/// (never from a network copy), leaves an impact effect from the pool, and deactivates the bullet so the
/// pool can hand it out again. A bullet that hits nothing is switched off after LifeTime seconds.
class hv_Bullet : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_Bullet)

    static constexpr float LifeTime = 5.0f;  // s of flight of a bullet that hits nothing

    engine::Vector3 DirectionFrom = engine::Vector3::zero();  // where the shot came from: the damage origin
    bool isNetwork = false;                                   // visual copy of another client's shot
    int OwnGunID = 777;
    float damage = 0.0f;
    float impactForce = 0.0f;
    float maxInaccuracy = 0.0f;
    float variableInaccuracy = 0.0f;
    float speed = 0.0f;
    std::string GunName;
    engine::Vector3 velocity = engine::Vector3::zero();
    engine::Vector3 newPos = engine::Vector3::zero();
    engine::Vector3 oldPos = engine::Vector3::zero();
    bool hasHit = false;
    engine::Vector3 direction = engine::Vector3::zero();  // deviation added to the velocity
    int HittableLayers = engine::Physics::DefaultRaycastLayers;
    engine::Ref<engine::TrailRenderer> Trail;  // optional tracer

    std::string AIFrom;  // name of the bot that fired; empty for a player's shot
    int AIViewID = 0;
    Team AITeam = Team::All;

    engine::Vector3 dir = engine::Vector3::zero();
    engine::RaycastHit hit;

    /// Resets the bullet and arms it for one flight from where the pool placed it.
    void SetUp(const BulletData& info);
    /// Marks the shot as a bot's.
    void AISetUp(const std::string& AIname, int viewID, Team aiTeam);
    void OnHit(const engine::RaycastHit& hit);
    /// Deactivates the bullet's object, which returns it to the pool.
    void Disable();

protected:
    void Awake() override;
    void OnUpdate() override;

private:
    void HitBot(engine::GameObject& struck, const engine::RaycastHit& hit);
    void HitBodyPart(engine::GameObject& struck, const engine::RaycastHit& hit);
    void HitPlayerBody(engine::GameObject& struck);
    void PushBody(const engine::RaycastHit& hit) const;
    /// True when a bot's shot meets a player of the bot's own side in a team mode.
    bool SparedByBot(const Damageable& victim);
};

}  // namespace game
