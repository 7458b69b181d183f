/*
 * Arms a bot and runs its shots, reloads and grenade throws. The master picks a weapon at random
 * and shares its index; the copy with authority then shoots through Fire, which passes a series of
 * checks, spawns a bullet with real damage and tells the other copies to replay it with none.
 * Reloads and throws are coroutines that are mirrored by remote calls in the same way. attackTime
 * holds the earliest next shot and canFire blocks shooting during a reload, while m_BulletData is
 * refilled before each projectile is set up.
 */
#include "game/bots/AIShooterWeapon.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "game/bots/AIMananger.h"
#include "game/bots/AIShooterAgent.h"
#include "game/core/GameData.h"
#include "game/effects/ObjectPooling.h"
#include "game/network/NetworkCallbacks.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Projectile.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"

namespace game {

hv_AIShooterAgent* hv_AIShooterWeapon::Agent() {
    if (!m_agent)
        if (hv_AIShooterAgent* agent = gameObject().GetComponent<hv_AIShooterAgent>()) m_agent = *agent;
    return m_agent.get();
}

namespace {

constexpr const char* ReplayBulletKey = "bullet";
constexpr int GrenadeWeaponID = 3;
constexpr float GrenadeDamage = 100.0f;
constexpr float GrenadeLifeTime = 5.0f;
constexpr float GrenadeReleaseDelay = 0.7f;  // s from the throw animation to the release
constexpr float GrenadePause = 3.3f;         // s without shots after a throw
constexpr float SpinTorque = -5500.0f;

float Now() { return static_cast<float>(engine::Time::time()); }

}  // namespace

void hv_AIShooterWeapon::Awake() {
    RegisterRpc("SyncAIWeapon", &hv_AIShooterWeapon::SyncAIWeapon);
    RegisterRpc("RpcFire", &hv_AIShooterWeapon::RpcFire);
    RegisterRpc("RpcReload", &hv_AIShooterWeapon::RpcReload);
    RegisterRpc("FireGrenadeRPC", &hv_AIShooterWeapon::FireGrenadeRPC);
    if (engine::Animator* anim = gameObject().GetComponentInChildren<engine::Animator>(true)) m_anim = *anim;
}

void hv_AIShooterWeapon::Start() {
    // Fire refuses only while the time is before attackTime, so the first shot may come at once.
    attackTime = Now();
    if (!realtime::Network::isMasterClient() || m_AIWeapons.empty()) return;
    const int id = engine::Random::Range(0, static_cast<int>(m_AIWeapons.size()));
    // Online, the call to All runs here too, so SyncAIWeapon is called directly only when offline.
    // It is not buffered, which is why OnPlayerArrived repeats the choice for newcomers.
    if (realtime::NetworkView* view = networkView(); view && realtime::Network::inRoom())
        view->RPC("SyncAIWeapon", realtime::RpcTarget::All, int32_t(id));
    else
        SyncAIWeapon(id);
}

void hv_AIShooterWeapon::OnEnable() {
    m_arrivedSub = hv_NetworkCallbacks::PlayerEnteredRoom().Add(
            *this, [this](const realtime::Player& p) { OnPlayerArrived(p); });
}

void hv_AIShooterWeapon::OnDisable() {
    hv_NetworkCallbacks::PlayerEnteredRoom().Remove(m_arrivedSub);
    m_arrivedSub = 0;
}

void hv_AIShooterWeapon::OnPlayerArrived(const realtime::Player& player) {
    if (!realtime::Network::isMasterClient() || WeaponID < 0) return;
    if (realtime::NetworkView* view = networkView())
        view->RPC("SyncAIWeapon", realtime::NetworkPlayer(player.actorNumber), int32_t(WeaponID));
}

// Null until a weapon has been chosen and for an index outside the list, so callers must test the
// result.
const AIWeapon* hv_AIShooterWeapon::Weapon() const {
    if (WeaponID < 0 || static_cast<size_t>(WeaponID) >= m_AIWeapons.size()) return nullptr;
    return &m_AIWeapons[static_cast<size_t>(WeaponID)];
}

// Falls back from the weapon's own muzzle to the shared one and then to the bot's root, so callers
// get a usable transform even without a weapon.
engine::Transform& hv_AIShooterWeapon::FirePoint() const {
    if (const AIWeapon* weapon = Weapon())
        if (engine::Transform* point = weapon->FirePoint.get()) return *point;
    if (engine::Transform* point = FirePointRef.get()) return *point;
    return transform();
}

void hv_AIShooterWeapon::SyncAIWeapon(int32_t ID) {
    if (ID < 0 || static_cast<size_t>(ID) >= m_AIWeapons.size()) {
        engine::Debug::LogWarning("SyncAIWeapon: no weapon " + std::to_string(ID));
        return;
    }
    WeaponID = ID;
    // Every model is hidden before the chosen one is shown, so changing weapons cannot leave two
    // visible.
    for (AIWeapon& weapon : m_AIWeapons)
        if (engine::GameObject* model = weapon.WeaponObject.get()) model->SetActive(false);
    const AIWeapon& chosen = m_AIWeapons[static_cast<size_t>(ID)];
    bullets = chosen.Bullets;
    if (engine::GameObject* model = chosen.WeaponObject.get()) model->SetActive(true);
    if (engine::Animator* anim = m_anim.get())
        if (const hv_GameData* data = hv_GameData::Instance())
            anim->SetInteger("GunType", static_cast<int>(data->GetWeapon(chosen.GunID).Type));
}

void hv_AIShooterWeapon::SetUpperState(int state) {
    if (engine::Animator* anim = m_anim.get()) anim->SetInteger("UpperState", state);
}

// Starts from a fresh record so nothing is left over from the previous projectile. Because it
// overwrites all fields, ThrowGrenade has to set its own values after this call.
void hv_AIShooterWeapon::FillBulletData(float damage, bool network) {
    const AIWeapon* weapon = Weapon();
    const hv_GameData* data = hv_GameData::Instance();
    m_BulletData = BulletData{};
    m_BulletData.Damage = damage;
    m_BulletData.isNetwork = network;
    m_BulletData.Position = transform().position();
    m_BulletData.WeaponID = weapon ? weapon->GunID : 0;
    m_BulletData.Spread = 2.0f;
    m_BulletData.MaxSpread = 3.0f;
    m_BulletData.Speed = 200.0f;
    m_BulletData.LifeTime = 10.0f;
    m_BulletData.WeaponName = data && weapon ? data->GetWeapon(weapon->GunID).Name : std::string();
}

void hv_AIShooterWeapon::Fire(FireReason reason) {
    hv_AIShooterAgent* agent = Agent();
    const AIWeapon* weapon = Weapon();
    // Copies replay the shots of the copy that drives the bot; they never fire themselves.
    if (!canFire || !agent || !agent->HasAuthority() || agent->death || agent->ObstacleBetweenTarget) return;
    // Only a Normal shot needs the enemy in front; the other reasons skip this test, but not the
    // obstacle test above.
    if (reason == FireReason::Normal && !agent->playerInFront) return;
    // Counted before the weapon, cooldown, target and range checks, so this can run well ahead of
    // shotsFired.
    ++firesRequested;
    if (!weapon || Now() < attackTime) return;
    const std::optional<engine::Vector3> target = agent->TargetPosition();
    if (!target) return;
    const hv_GameData* data = hv_GameData::Instance();
    if (data && agent->TargetDistance() > static_cast<float>(data->GetWeapon(weapon->GunID).Range)) return;

    // A throw needs a grenade in hand, enough distance and at least six shots since the last burst
    // pause. If the upper bound is exclusive, 186 to 199 pass the roll: 14 of 200, or 7 %.
    if (!Grenade.empty() && Grenades >= 1 && agent->TargetDistance() >= GrenadeMinDistance && FollowingShoots >= 6 &&
        engine::Random::Range(0, 200) >= 186) {
        StartCoroutine(ThrowGrenade(false, engine::Vector3::zero(), engine::Vector3::zero()));
        // Written after starting the coroutine, because ThrowGrenade sets a shorter attackTime
        // before its first wait; the longer pause has to be the last write.
        attackTime = Now() + GrenadePause;
        return;
    }

    SetUpperState(1);
    float delay = weapon->AttackRate;
    // Shots on the move are slower and irregular: an AttackRate of 0.2 s gives a delay between 0.4
    // and 1 s.
    if (reason == FireReason::OnMove)
        delay = engine::Random::Range(2.0f * weapon->AttackRate, 5.0f * weapon->AttackRate);
    // Set before the bullet is fetched, so a missing pool entry also costs the delay and does not
    // log its warning on every call.
    attackTime = Now() + delay;

    engine::Transform& muzzle = FirePoint();
    hv_ObjectPooling* pool = hv_ObjectPooling::Instance();
    engine::GameObject* shot =
            pool ? pool->Instantiate(weapon->BulletName, muzzle.position(), transform().rotation()) : nullptr;
    hv_Bullet* bullet = shot ? shot->GetComponent<hv_Bullet>() : nullptr;
    if (!bullet) {
        engine::Debug::LogWarning("bot weapon: no bullet \"" + weapon->BulletName + "\" in the pool");
        return;
    }
    shot->transform().LookAt(*target);
    FillBulletData(weapon->Damage, false);
    bullet->SetUp(m_BulletData);
    realtime::NetworkView* view = networkView();
    bullet->AISetUp(agent->AIName(), view ? view->viewID() : 0, agent->AITeam);
    if (engine::AudioSource* source = FireSource.get(); source && source->isActiveAndEnabled()) {
        source->setPitch(engine::Random::Range(0.85f, 1.1f));
        source->Play();
    }
    bullets -= 1;
    FollowingShoots += 1;
    ++shotsFired;
    if (hv_AIMananger* manager = hv_AIMananger::Instance()) manager->NoteShot(agent->AIName());
    // Sent to the others only, as this copy has already spawned its own bullet.
    if (view && realtime::Network::inRoom())
        view->RPC("RpcFire", realtime::RpcTarget::Others, muzzle.position(), *target);

    if (bullets <= 0) {
        // Closed before the coroutine starts, so no shot can slip in during its waits; Reload
        // opens it again at the end.
        canFire = false;
        StartCoroutine(Reload());
    } else if (FollowingShoots > 5 && engine::Random::Range(0, 15) >= 13) {
        // From the sixth shot on, a roll of 13 or more ends the burst, and the random pause is
        // added on top of the delay already set. While the roll fails the count keeps growing,
        // which is what makes a grenade possible.
        FollowingShoots = 0;
        attackTime += engine::Random::Range(0.01f, 5.0f);
    }
    isFiring = true;
}

void hv_AIShooterWeapon::RpcFire(const engine::Vector3& pos, const engine::Vector3& look) {
    // A shot can arrive before this copy knows the weapon; it is then dropped.
    if (!Weapon()) return;
    // One NaN or infinity makes the whole sum non-finite, so a single test covers all six numbers.
    if (!std::isfinite(pos.x + pos.y + pos.z + look.x + look.y + look.z)) return;
    SetUpperState(1);
    hv_ObjectPooling* pool = hv_ObjectPooling::Instance();
    engine::GameObject* shot = pool ? pool->Instantiate(ReplayBulletKey, pos, engine::Quaternion::identity()) : nullptr;
    hv_Bullet* bullet = shot ? shot->GetComponent<hv_Bullet>() : nullptr;
    if (!bullet) return;
    shot->transform().LookAt(look);
    // Zero damage and the network flag make this bullet a visual replay; the hit is decided by the
    // shooter's own bullet.
    FillBulletData(0.0f, true);
    bullet->SetUp(m_BulletData);
    if (engine::AudioSource* source = FireSource.get()) {
        source->setPitch(engine::Random::Range(0.85f, 1.1f));
        source->Play();
    }
}

float hv_AIShooterWeapon::ReloadSeconds() const {
    const AIWeapon* weapon = Weapon();
    const hv_GameData* data = hv_GameData::Instance();
    // Without a weapon or game data, a reload lasts 2 s.
    return weapon && data ? data->GetWeapon(weapon->GunID).ReloadTime : 2.0f;
}

engine::Routine hv_AIShooterWeapon::Reload() {
    // Sent before the start delay, and ReloadReplay has no such delay, so the copies begin the
    // animation without that wait.
    if (realtime::NetworkView* view = networkView(); view && realtime::Network::inRoom())
        view->RPC("RpcReload", realtime::RpcTarget::Others);
    co_await engine::WaitForSeconds(ReloadStartDelay);
    SetUpperState(2);
    co_await engine::WaitForSeconds(ReloadSeconds());
    SetUpperState(0);
    // The weapon is looked up after the waits, so the magazine is filled for the weapon held now,
    // not the one held when the reload began.
    if (const AIWeapon* weapon = Weapon()) bullets = weapon->Bullets;
    canFire = true;
    ++reloads;
}

void hv_AIShooterWeapon::RpcReload() { StartCoroutine(ReloadReplay()); }

engine::Routine hv_AIShooterWeapon::ReloadReplay() {
    SetUpperState(2);
    co_await engine::WaitForSeconds(ReloadSeconds());
    SetUpperState(0);
}

void hv_AIShooterWeapon::FireGrenadeRPC(const engine::Vector3& velocity, const engine::Vector3& forward) {
    if (!std::isfinite(velocity.x + velocity.y + velocity.z + forward.x + forward.y + forward.z)) return;
    StartCoroutine(ThrowGrenade(true, velocity, forward));
}

// Serves both the real throw and its replay. The vectors are taken by value because the coroutine
// outlives its caller's arguments: references from FireGrenadeRPC could dangle after the wait.
engine::Routine hv_AIShooterWeapon::ThrowGrenade(bool network, engine::Vector3 velocity, engine::Vector3 forward) {
    SetUpperState(2);
    if (engine::Animator* anim = m_anim.get()) anim->SetTrigger("Grenade");
    if (const AIWeapon* weapon = Weapon()) attackTime = Now() + weapon->AttackRate;
    co_await engine::WaitForSeconds(GrenadeReleaseDelay);
    hv_AIShooterAgent* agent = Agent();
    // The bot may have died during the release delay, so its state is checked again before
    // anything is spawned.
    if (!agent || agent->death || Grenade.empty()) co_return;
    const std::optional<engine::Vector3> target = agent->TargetPosition();
    if (!network && !target) co_return;
    engine::Transform& from = GrenadeFirePoint ? *GrenadeFirePoint : FirePoint();
    engine::GameObject* thrown = engine::Instantiate(Grenade, from.position(), transform().rotation());
    hv_Projectile* projectile = thrown ? thrown->GetComponent<hv_Projectile>() : nullptr;
    if (!projectile) {
        engine::Debug::LogWarning("bot weapon: no grenade template \"" + Grenade + "\"");
        co_return;
    }
    FillBulletData(GrenadeDamage, network);
    m_BulletData.WeaponID = GrenadeWeaponID;
    m_BulletData.Speed = GrenadeSpeed;
    m_BulletData.LifeTime = GrenadeLifeTime;
    m_BulletData.WeaponName = "Grenade";
    projectile->SetUp(m_BulletData);
    realtime::NetworkView* view = networkView();
    projectile->AISetUp(view ? view->viewID() : 0, agent->AITeam, agent->AIName());
    engine::Rigidbody* body = thrown->GetComponent<engine::Rigidbody>();
    if (!network) {
        // Aimed at the moment of release, so the target's movement during the 0.7 s wind-up is
        // taken into account. A replay keeps the velocity it was sent.
        velocity = GetVelocity(*target);
        forward = *target - thrown->transform().position();
    }
    if (body) {
        body->setVelocity(velocity);
        body->AddRelativeTorque(engine::Vector3(SpinTorque, 0.0f, 0.0f));
    }
    // A zero vector has no direction to face, so the rotation is then left alone.
    if (forward.sqrMagnitude() > 0.0f) thrown->transform().setForward(forward.normalized());
    // Replays end here; going on would spend a grenade on this copy and send the throw out again.
    if (network) co_return;
    // Spent only once the grenade is really in the air, so a throw given up earlier costs nothing.
    Grenades -= 1;
    ++grenadesThrown;
    if (view && realtime::Network::inRoom())
        view->RPC("FireGrenadeRPC", realtime::RpcTarget::Others, velocity, forward);
}

// Solves d = v*T + g*T*T/2 for a launch speed of ThrowSpeed, which gives a quadratic in T squared.
// With gravity 10, speed 10 and a level target 10 m away, b is 100, the discriminant 0 and T about
// 1.41 s, so the velocity is about 7.07 forward and 7.07 up, a 45 degree throw.
engine::Vector3 hv_AIShooterWeapon::GetVelocity(const engine::Vector3& target) const {
    const engine::Vector3 d = target - transform().position();
    const engine::Vector3 g = engine::Physics::gravity();
    const float b = engine::Vector3::Dot(d, g) + ThrowSpeed * ThrowSpeed;
    const float discriminant = b * b - g.sqrMagnitude() * d.sqrMagnitude();
    // Negative means the target is out of reach: at 11 m in that example, 10000 - 12100 = -2100.
    // The bot then lobs towards it at a fixed slope. Zero gravity also goes this way, since the
    // formula below divides by it.
    if (discriminant < 0.0f || g.sqrMagnitude() <= 0.0f) {
        engine::Vector3 flat(d.x, 0.0f, d.z);
        flat = flat.normalized();
        flat.y = 0.7f;
        return flat * ThrowSpeed;
    }
    // The plus sign takes the longer of the two flight times, the high arc. With a discriminant of
    // 0 or more and a non-zero ThrowSpeed, b cannot be negative, so the outer root is valid.
    const float T = std::sqrt(2.0f * (b + std::sqrt(discriminant)) / g.sqrMagnitude());
    return d / T - g * (T / 2.0f);
}

}  // namespace game
