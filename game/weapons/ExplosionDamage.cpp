/*
 * Resolves one explosion: who is in range and in sight, how much each takes, and what is pushed or
 * shaken. The fields, and AISetUp for a bot, must be filled before Start, which deals everything
 * at once and then sets the removal timer. Players come from the room's player list and bots from
 * an overlap sphere, but both go through CanSee and FallOffDamage. isFromBot decides whose team
 * and name the damage carries.
 */
#include "game/weapons/ExplosionDamage.h"

#include <algorithm>
#include <set>

#include "engine/core/Debug.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/network/Extensions.h"
#include "game/weapons/BotDamageable.h"
#include "game/weapons/Damageable.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

bool SelfGrenadeDamage() {
    const hv_GameData* settings = GetGameData();
    // Without settings a thrower is hurt by the own grenade.
    return settings ? settings->SelfGrenadeDamage : true;
}

}  // namespace

void hv_ExplosionDamage::Awake() {
    DefineInvokable("Disappear", [this] { engine::Destroy(gameObject()); });
}

void hv_ExplosionDamage::AISetUp(int viewID, Team team, const std::string& botName) {
    isFromBot = true;
    AIViewID = viewID;
    AITeam = team;
    BotName = botName;
}

void hv_ExplosionDamage::Start() {
    if (!isNetwork) {
        DoDamage();
        ApplyShake();
    }
    // With DisappearIn at 3 the object goes after 1.5 s.
    Invoke("Disappear", DisappearIn * 0.5f);
}

void hv_ExplosionDamage::DoDamage() {
    if (m_Type == ExplosionType::Shake) {
        const hv_GameData* settings = GetGameData();
        // Returning here skips the push as well as the damage, but Start still shakes the camera.
        // Missing settings let the damage through.
        if (settings && !settings->ArriveKitsCauseDamage) return;
    }
    DamagePlayers();
    DamageBots();
    PushBodies();
}

int hv_ExplosionDamage::FallOffDamage(const engine::Vector3& target) const {
    if (explosionRadius <= 0.0f) return 0;
    const float d = engine::Vector3::Distance(transform().position(), target);
    // With damage 50 and radius 50, a target at 12.5 takes 37.5, cut to 37; one at 60 would get
    // -10, which the clamp raises to 0. The inner max keeps the clamp's upper bound from falling
    // below its lower one.
    const int damage = static_cast<int>(explosionDamage * ((explosionRadius - d) / explosionRadius));
    return std::clamp(damage, 0, std::max(0, static_cast<int>(explosionDamage)));
}

bool hv_ExplosionDamage::ExplosionCanHitTarget(engine::Transform& target, float offset) {
    const engine::Vector3 lift(0.0f, offset, 0.0f);
    const engine::Vector3 from = transform().position() + lift;
    const engine::Vector3 to = target.position() + lift;
    // The first collider on the ray decides: anything in front of the target shields it. Comparing
    // roots lets every collider of the target count, not just the one on its root.
    if (!engine::Physics::Raycast(from, to - from, hitInfo, explosionRadius, engine::Physics::DefaultRaycastLayers,
                                  engine::QueryTriggerInteraction::Ignore))
        return false;
    engine::Transform* struck = hitInfo.transform();
    return struck && struck->root().gameObject().name() == target.root().gameObject().name();
}

bool hv_ExplosionDamage::CanSee(engine::Transform& target) {
    return ExplosionCanHitTarget(target, HighSightOffset) || ExplosionCanHitTarget(target, LowSightOffset);
}

std::vector<realtime::NetworkPlayer> hv_ExplosionDamage::GetPlayersInRange() {
    std::vector<realtime::NetworkPlayer> out;
    const realtime::NetworkPlayer local = realtime::Network::localPlayer();
    const bool teamMode = !isOneTeamMode();
    for (const realtime::NetworkPlayer& player : realtime::Network::playerList()) {
        engine::GameObject* object = FindPlayerObject(player);
        if (!object) continue;
        if (engine::Vector3::Distance(transform().position(), object->transform().position()) > explosionRadius)
            continue;
        const Team team = hv_Extensions::GetPlayerTeam(player);
        bool included;
        if (isFromBot) {
            // A bot's grenade hurts the bot's enemies, whoever simulates the bot.
            included = !teamMode || team != AITeam;
        } else if (player.actorNumber() == local.actorNumber()) {
            // For the thrower only this setting counts; the team test below would always spare
            // them in team modes.
            included = SelfGrenadeDamage();
        } else {
            included = !teamMode || team != hv_Extensions::GetPlayerTeam(local);
        }
        if (included) out.push_back(player);
    }
    return out;
}

void hv_ExplosionDamage::DamagePlayers() {
    for (const realtime::NetworkPlayer& player : GetPlayersInRange()) {
        engine::GameObject* object = FindPlayerObject(player);
        if (!object) {
            engine::Debug::Log("This Player " + player.NickName() + " is not found");
            continue;
        }
        engine::Transform& root = object->transform().root();
        if (!CanSee(root)) continue;
        // Found by name only: a bot or prop of the same name carries no player health.
        Damageable* health = root.gameObject().GetComponent<Damageable>();
        if (!health) continue;
        DamageData data;
        data.Damage = static_cast<float>(FallOffDamage(root.position()));
        data.Direction = transform().position();
        const bool named = !thrower.name.empty();
        // The name is the bot's if a bot caused it, then the thrower's, then the local player's.
        data.From = isFromBot ? BotName : named ? thrower.name : LocalName();
        data.isHeadShot = false;
        data.Cause = isFromBot ? DamageCause::Bot : DamageCause::Explosion;
        data.GunID = WeaponID;
        // The thrower's actor is used only with a name and a non-zero number; otherwise the local
        // player stands in, for a bot's explosion too.
        data.Actor = named && thrower.actor.actorNumber() != 0 ? thrower.actor : realtime::Network::localPlayer();
        health->GetDamage(data);
    }
}

void hv_ExplosionDamage::DamageBots() {
    // A bot has several colliders in the sphere; remembering root names damages it once. Bots
    // therefore need distinct names.
    std::set<std::string> handled;
    const Team team = isFromBot ? AITeam : hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
    for (engine::Collider* collider : engine::Physics::OverlapSphere(transform().position(), explosionRadius)) {
        if (!collider || collider->gameObject().tag() != "AI") continue;
        engine::Transform& root = collider->transform().root();
        const std::string& name = root.gameObject().name();
        if (handled.count(name)) continue;
        if (!CanSee(root)) continue;
        handled.insert(name);
        const int damage = FallOffDamage(root.position());
        // A bot close to the edge can have its damage cut to 0 and is then left alone.
        if (damage <= 0) continue;
        // The bot's health takes the area damage; a head box would turn it into a head shot's flat damage.
        BotDamageable* bot = root.gameObject().GetComponent<BotDamageable>();
        if (!bot) bot = collider->gameObject().GetComponent<BotDamageable>();
        if (bot) bot->DoDamage(damage, "Grenade", transform().position(), AIViewID, isFromBot, team, false);
    }
}

void hv_ExplosionDamage::PushBodies() const {
    std::set<engine::Rigidbody*> pushed;
    const engine::Vector3 centre = transform().position();
    for (engine::Collider* collider : engine::Physics::OverlapSphere(centre, explosionRadius)) {
        engine::Rigidbody* body = collider ? collider->attachedRigidbody() : nullptr;
        // The failed insert skips a body already pushed through another of its colliders, which
        // would otherwise multiply the impulse. There is no sight test, so walls do not shield
        // bodies.
        if (!body || body->isKinematic() || !pushed.insert(body).second) continue;
        body->AddExplosionForce(explosionForce, centre, explosionRadius, 0.0f, engine::ForceMode::Impulse);
    }
}

void hv_ExplosionDamage::ApplyShake() {
    engine::GameObject* local = FindPlayerObject(realtime::Network::localPlayer());
    if (!local) return;
    // Only distance counts here; cover does not stop the shake.
    if (engine::Vector3::Distance(transform().position(), local->transform().position()) > explosionRadius) return;
    hv_EventHandler::DoPlayerCameraShake(shakerPresent, "shakerKey", 1.0f);
}

}  // namespace game
