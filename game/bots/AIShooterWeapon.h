#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "game/bots/AIWeapon.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"
#include "game/network/NetworkHelper.h"

namespace engine {
class Animator;
class AudioSource;
class Transform;
}  // namespace engine

namespace realtime {
struct Player;
}

namespace game {

class hv_AIShooterAgent;

/// The bot's weapon. The master chooses one of the authored weapons and tells every copy ("SyncAIWeapon", and
/// each joiner alone). On the copy that drives the bot, the agent's requests become real shots: a bullet from
/// the pool at the muzzle, turned to the target's aim point and marked as the bot's, at the weapon's pace,
/// with a magazine and a reload, and now and then a grenade; every other copy replays the shot without damage
/// ("RpcFire", "RpcReload", "FireGrenadeRPC").
class hv_AIShooterWeapon : public hv_NetworkHelper {
public:
    enum class FireReason : int32_t { Normal = 0, OnMove = 1, Forced = 2 };

    static constexpr float ThrowSpeed = 15.0f;          // m/s of GetVelocity
    static constexpr float GrenadeMinDistance = 12.0f;  // m
    static constexpr float ReloadStartDelay = 0.25f;    // s

    int Grenades = 3;
    float GrenadeSpeed = 50.0f;
    std::vector<AIWeapon> m_AIWeapons;
    std::string Grenade;  // projectile template; empty: the bot throws none
    engine::Ref<engine::Transform> GrenadeFirePoint;
    engine::Ref<engine::AudioSource> FireSource;
    engine::Ref<engine::Transform> FirePointRef;  // the muzzle while no weapon is chosen; own transform when unset
    int bullets = 0;
    bool canFire = true;
    float attackTime = 0.0f;
    int FollowingShoots = 0;
    bool isFiring = false;
    int WeaponID = -1;
    BulletData m_BulletData;
    // Counters of this copy's own shots.
    int firesRequested = 0;  // requests that passed the agent's gate (driving copy, line clear, facing)
    int shotsFired = 0;
    int grenadesThrown = 0;
    int reloads = 0;

    /// The chosen weapon; null while none is.
    const AIWeapon* Weapon() const;
    /// Where the line of fire starts.
    engine::Transform& FirePoint() const;
    /// A request from the agent: at most one shot (or grenade) per call, when the gates let it.
    void Fire(FireReason reason);
    /// Launch velocity of a 15 m/s throw reaching `target` on a high arc (flat at 0.7 up when out of reach).
    engine::Vector3 GetVelocity(const engine::Vector3& target) const;

    // Remote calls.
    void SyncAIWeapon(int32_t ID);
    void RpcFire(const engine::Vector3& pos, const engine::Vector3& look);
    void RpcReload();
    void FireGrenadeRPC(const engine::Vector3& velocity, const engine::Vector3& forward);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnPlayerArrived(const realtime::Player& player);
    void FillBulletData(float damage, bool network);
    float ReloadSeconds() const;
    void SetUpperState(int state);
    engine::Routine Reload();
    engine::Routine ReloadReplay();
    engine::Routine ThrowGrenade(bool network, engine::Vector3 velocity, engine::Vector3 forward);

    hv_AIShooterAgent* Agent();
    engine::Ref<hv_AIShooterAgent> m_agent;
    engine::Ref<engine::Animator> m_anim;
    SubscriptionId m_arrivedSub = 0;
};

}  // namespace game
