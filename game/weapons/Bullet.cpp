/*
 * Flies one pooled shot from set-up to impact. SetUp copies the weapon's data, rolls the deviation
 * and starts the lifetime timer; AISetUp has to follow it, because SetUp clears the bot fields.
 * OnUpdate then moves the shot and passes a hit to OnHit, which pushes the body and picks a
 * handler by the struck object's tag. The handlers share AIFrom, which tells a bot's shot from a
 * player's, and isNetwork, which keeps copies from pushing or dealing damage.
 */
#include "game/weapons/Bullet.h"

#include "engine/core/WorldRandom.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "game/core/GameData.h"
#include "game/effects/ObjectPooling.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/weapons/BotDamageable.h"
#include "game/weapons/Damageable.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

constexpr float PushStep = 0.02f;  // the push equals impactForce at a physics step of this length

/// The impact effect a surface tag leaves; empty for surfaces that show none.
std::string_view ImpactEffectFor(const std::string& tag) {
    if (tag == "Wood") return "decalw";
    if (tag == "Concrete") return "decalc";
    if (tag == "Metal") return "decalm";
    if (tag == "Dirt") return "decals";
    if (tag == "Water") return "decalwt";
    if (tag == "Projectile") return {};
    return "decal";
}

/// Takes `effect` from the pool at the hit point with `rotation`, parented to the struck object.
void SpawnEffect(std::string_view effect, const engine::RaycastHit& hit, const engine::Quaternion& rotation) {
    hv_ObjectPooling* pool = hv_ObjectPooling::Instance();
    if (!pool) return;
    engine::GameObject* copy = pool->Instantiate(effect, hit.point, rotation);
    if (copy && hit.transform()) copy->transform().SetParent(hit.transform(), true);
}

void SpawnBlood(const engine::RaycastHit& hit) {
    // Turns the effect's up axis onto the surface normal, while OnHit turns the forward axis of
    // its surface marks there.
    SpawnEffect("blood", hit, engine::Quaternion::FromToRotation(engine::Vector3::up(), hit.normal));
}

}  // namespace

void hv_Bullet::Awake() {
    hv_ManagedBehaviour::Awake();
    // The name has to match the one SetUp passes to CancelInvoke and Invoke.
    DefineInvokable("Disable", [this] { Disable(); });
}

void hv_Bullet::SetUp(const BulletData& info) {
    // A reused copy still holds its last flight: a leftover hasHit would freeze it in OnUpdate,
    // and a leftover AIFrom would credit a player's shot to a bot.
    hasHit = false;
    AIFrom.clear();
    AIViewID = 0;
    AITeam = Team::All;

    damage = info.Damage;
    impactForce = info.ImpactForce;
    maxInaccuracy = info.MaxSpread;
    variableInaccuracy = info.Spread;
    speed = info.Speed;
    DirectionFrom = info.Position;
    GunName = info.WeaponName;
    OwnGunID = info.WeaponID;
    isNetwork = info.isNetwork;

    AIViewID = hv_GameManager::Statics().LocalPlayerViewID;

    // With MaxSpread 2 and Spread 0.5 each sideways part lies between -1 and 1. OnUpdate adds the
    // result to the velocity, so at speed 100 the shot drifts by up to 1 unit per second on each
    // axis.
    const float a = engine::Random::Range(-maxInaccuracy, maxInaccuracy);
    const float b = engine::Random::Range(-maxInaccuracy, maxInaccuracy);
    direction = transform().TransformDirection(engine::Vector3(a * variableInaccuracy, b * variableInaccuracy, 1.0f));

    newPos = oldPos = transform().position();
    velocity = transform().forward() * speed;

    if (Trail) {
        const hv_GameData* data = GetGameData();
        if (data && !data->BulletTracer) {
            engine::Destroy(Trail.get());
            Trail = {};
        }
    }

    // A copy the pool hands out again may still carry the timer of its previous flight.
    CancelInvoke("Disable");
    Invoke("Disable", LifeTime);
}

void hv_Bullet::AISetUp(const std::string& AIname, int viewID, Team aiTeam) {
    AIFrom = AIname;
    AIViewID = viewID;
    AITeam = aiTeam;
}

void hv_Bullet::OnUpdate() {
    if (hasHit) return;
    newPos += (velocity + direction) * engine::Time::deltaTime();
    dir = newPos - oldPos;
    const float length = dir.magnitude();
    // A frame without movement has no direction, and dividing by its length would spoil dir.
    if (length > 0.0f) {
        dir = dir / length;
        if (engine::Physics::Raycast(oldPos, dir, hit, length, HittableLayers,
                                     engine::QueryTriggerInteraction::Ignore)) {
            newPos = hit.point;
            OnHit(hit);
            hasHit = true;
            Disable();
        }
    }
    transform().setPosition(newPos);
    // The next ray starts where this one ended, so each frame casts exactly the distance it travelled.
    oldPos = newPos;
}

void hv_Bullet::OnHit(const engine::RaycastHit& hit) {
    engine::GameObject* struck = hit.gameObject();
    if (!struck) {
        Disable();
        return;
    }
    PushBody(hit);

    const std::string& tag = struck->tag();
    if (tag == "AI") {
        HitBot(*struck, hit);
    } else if (tag == "BodyPart") {
        HitBodyPart(*struck, hit);
    } else if (tag == "Player") {
        HitPlayerBody(*struck);
    } else {
        const std::string_view effect = ImpactEffectFor(tag);
        if (!effect.empty()) SpawnEffect(effect, hit, engine::Quaternion::LookRotation(hit.normal));
    }
    Disable();
}

void hv_Bullet::PushBody(const engine::RaycastHit& hit) const {
    if (isNetwork) return;
    engine::Rigidbody* body = hit.rigidbody();
    if (!body || body->isKinematic()) return;
    // A force acts for one physics step, so dividing by the step keeps the impulse the same at any
    // step length. With impactForce 50, a step of 0.01 gives force 100 and a step of 0.02 gives
    // 50, an impulse of 1 both times.
    const float step = engine::Time::fixedDeltaTime();
    if (step <= 0.0f) return;
    body->AddForceAtPosition(transform().forward() * impactForce * PushStep / step, hit.point);
}

void hv_Bullet::HitBot(engine::GameObject& struck, const engine::RaycastHit& hit) {
    const bool fromBot = !AIFrom.empty();
    // The root object's name identifies the bot, so a shooter's own colliders take neither damage
    // nor blood.
    if (fromBot && struck.transform().root().gameObject().name() == AIFrom) return;
    if (!isNetwork) {
        const Team team = fromBot ? AITeam : hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
        if (BotDamageable* bot = struck.GetComponent<BotDamageable>())
            bot->DoDamage(static_cast<int>(damage), GunName, DirectionFrom, AIViewID, fromBot, team, false);
    }
    SpawnBlood(hit);
}

void hv_Bullet::HitBodyPart(engine::GameObject& struck, const engine::RaycastHit& hit) {
    if (!isNetwork) {
        if (Damageable* part = struck.GetComponent<Damageable>()) {
            DamageData data;
            data.Damage = damage;
            // Despite its name, the field carries the position the shot came from.
            data.Direction = DirectionFrom;
            data.GunID = OwnGunID;
            if (AIFrom.empty()) {
                data.From = LocalName();
                data.Cause = DamageCause::Player;
                part->GetDamage(data);
            } else if (!SparedByBot(*part)) {
                // A bot's shot is the bot's, not the player's of the client that simulates the bot.
                data.From = AIFrom;
                data.Cause = DamageCause::Bot;
                part->GetDamage(data);
            }
        }
    }
    // Blood is outside the damage branch, so network copies and spared hits show it too. Without
    // settings there is none.
    const hv_GameData* settings = GetGameData();
    if (settings && settings->ShowBlood) SpawnBlood(hit);
}

void hv_Bullet::HitPlayerBody(engine::GameObject& struck) {
    // A player's shot does its damage through body parts; on this collider only a bot's shot
    // counts.
    if (isNetwork || AIFrom.empty()) return;
    Damageable* health = struck.GetComponent<Damageable>();
    if (!health || SparedByBot(*health)) return;
    DamageData data;
    data.Damage = damage;
    data.Direction = DirectionFrom;
    data.From = AIFrom;
    data.Cause = DamageCause::Bot;
    data.GunID = OwnGunID;
    health->GetDamage(data);
}

bool hv_Bullet::SparedByBot(const Damageable& victim) {
    return !isOneTeamModeUpdate() && victim.DamageTeam() == AITeam;
}

void hv_Bullet::Disable() { gameObject().SetActive(false); }

}  // namespace game
