#include "game/weapons/Projectile.h"

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/match/GameManager.h"
#include "game/weapons/ExplosionDamage.h"

namespace game {

void hv_Projectile::Awake() {
    DefineInvokable("Counter", [this] { Counter(); });
}

engine::Rigidbody* hv_Projectile::body() const { return gameObject().GetComponent<engine::Rigidbody>(); }

void hv_Projectile::SetUp(const BulletData& s) {
    damage = s.Damage;
    impactForce = s.ImpactForce;
    speed = s.Speed;
    ID = s.WeaponID;
    mName = s.WeaponName;
    isNetwork = s.isNetwork;

    direction = transform().forward();
    velocity = direction * speed;
    if (engine::Rigidbody* rb = body()) rb->setVelocity(velocity + direction);

    if (!OnHit) InvokeRepeating("Counter", 1.0f, 1.0f);
}

void hv_Projectile::AISetUp(int viewID, Team team, const std::string& botName) {
    AIFrom = true;
    AIViewID = viewID;
    AITeam = team;
    BotName = botName;
    thrower.name = botName;
    thrower.viewID = viewID;
    thrower.isBot = true;
    thrower.botTeam = team;
}

void hv_Projectile::FixedUpdate() {
    if (engine::Rigidbody* rb = body()) rb->AddTorque(engine::Vector3::up() * SpinTorque);
}

void hv_Projectile::Counter() {
    if (m_exploded) return;
    TimeToExploit -= 1;
    if (TimeToExploit > 0) return;
    CancelInvoke("Counter");
    Explode(transform().position(), engine::Quaternion::identity());
}

void hv_Projectile::OnCollisionEnter(const engine::Collision& collision) {
    if (!OnHit || m_exploded) return;
    engine::GameObject* other = collision.gameObject();
    if (other && other->tag() == "Projectile") return;
    if (collision.contacts.empty()) return;
    const engine::ContactPoint& contact = collision.contacts.front();
    Explode(contact.point, engine::Quaternion::FromToRotation(engine::Vector3::forward(), contact.normal));
    if (engine::Rigidbody* struck = collision.rigidbody())
        if (!struck->isKinematic()) struck->AddForce(transform().forward() * impactForce, engine::ForceMode::Impulse);
}

engine::GameObject* hv_Projectile::Explode(const engine::Vector3& position, const engine::Quaternion& rotation) {
    // Contacts of several colliders, or of several physics steps, can arrive before the destruction at the end
    // of the frame: only the first one explodes.
    m_exploded = true;
    CancelInvoke("Counter");
    if (engine::Rigidbody* rb = body()) {
        rb->setDetectCollisions(false);
        rb->setIsKinematic(true);
    }
    engine::Destroy(gameObject());

    engine::GameObject* created = explosion.empty() ? nullptr : engine::Instantiate(explosion, position, rotation);
    if (created) ArmExplosion(*created);
    return created;
}

void hv_Projectile::ArmExplosion(engine::GameObject& created) const {
    if (m_Type == ProjectileType::Molotov) {
        // The burning area names the thrower on every client, so a death in it is the thrower's kill.
        if (ThrownArea* area = created.GetComponent<ThrownArea>()) area->SetThrower(thrower, isNetwork);
        return;
    }
    // A smoke cloud takes nothing from the projectile.
    if (m_Type != ProjectileType::Grenade) return;
    hv_ExplosionDamage* area = created.GetComponent<hv_ExplosionDamage>();
    if (!area) return;
    area->isNetwork = isNetwork;
    area->WeaponID = ID;
    area->explosionDamage = damage;
    area->thrower = thrower;
    // The impact path hands over the attacker too, so a kill by an impact grenade is credited like a fused one.
    if (AIFrom)
        area->AISetUp(AIViewID, AITeam, BotName);
    else
        area->AIViewID = thrower.viewID != 0 ? thrower.viewID : hv_GameManager::Statics().LocalPlayerViewID;
}

}  // namespace game
