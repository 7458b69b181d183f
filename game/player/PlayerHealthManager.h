#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"
#include "game/player/SyncedHealth.h"
#include "game/weapons/Damageable.h"
#include "realtime/scene/NetworkTypes.h"

namespace engine {
class AudioClip;
class CanvasGroup;
class CharacterController;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace realtime {
struct Player;
}

namespace game {

class hv_BodyPartManager;
class hv_DamageIndicator;
struct ShakerPresent;

/// The health of one player copy (the local player and every remote player's copy on every client).
///
/// Who decides what: the client that detects a hit checks its copy's gates and sends "SyncDamage" through the
/// room server, so every copy applies the same damage in the same order. Only the victim's own client
/// decides death: when its copy drops below 1 it announces "RpcDie" with the killer's actor number, and every
/// client runs the death from that one call. The killer's client credits the kill, the victim's client
/// records the death and sends the kill-feed line. Calls from other clients are checked (DamageCallChecks).
class hv_PlayerHealthManager : public hv_ManagedBehaviour, public Damageable, public SyncedHealth {
public:
    HV_MANAGED_HOOKS(hv_PlayerHealthManager)

    static constexpr int32_t FallWeaponID = 103;  // carried by every fall
    static constexpr float RemovalDelay = 0.15f;  // s from death to the network destroy
    static constexpr float SuicideDamage = 500.0f;
    static constexpr float HealthSendInterval = 1.0f;  // s between regenerated-health sends

    bool DamageEnabled = true;
    float health = 100.0f;
    float maxHealth = 100.0f;
    float StartRegenerateIn = 4.0f;  // s
    float RegenerationSpeed = 3.0f;  // points per second
    int SpawnProtectedTime = 3;      // s
    float DeathIconShowTime = 5.0f;  // s
    engine::Color CurColor = engine::Color::clear();
    /// Shake played on the local player when hit (none: no shake).
    std::shared_ptr<ShakerPresent> damageShakerPresent;
    std::vector<std::shared_ptr<engine::AudioClip>> HitsSound;
    std::vector<std::shared_ptr<engine::AudioClip>> InjuredSounds;  // falls and fire
    /// Template of the kill camera made at the local player's death; none when empty or not registered.
    std::string KillCamTemplate;
    engine::Ref<hv_BodyPartManager> BodyManager;
    engine::Ref<engine::Text> HealthTextUI;
    engine::Ref<engine::Image> HealthBar;
    engine::Ref<engine::CharacterController> m_CharacterController;
    bool dead = false;
    std::string lastDamageGiverActor;   // display name of the last damage giver
    int32_t lastDamageGiverNumber = 0;  // its actor number; 0 for a bot
    bool HealthRegeneration = true;
    float TimeToRegenerate = 4.0f;  // s
    bool isSuscribed = false;
    int protecTime = 3;  // s of spawn protection left
    int m_RepetingDamage = 1;
    std::optional<DamageData> RepetingDamageInfo;
    engine::Ref<engine::CanvasGroup> DamageAlpha;
    engine::Ref<hv_DamageIndicator> Indicator;
    float damageAlphaValue = 0.0f;
    double nextHealthSend = 0.0;

    bool isProtectionEnable() const { return protecTime > 0; }
    /// This copy is the local player's own: owned by the local player (not merely controlled by the master
    /// after its owner left), or a body outside any room.
    bool isLocalPlayer() const;

    // ---- Damage entries ----
    /// A hit detected on this client: sent on when the copy may take damage (friendly fire, spawn protection,
    /// a running round); a fall (cause FallDamage) takes the fall entry. Otherwise a remote copy only plays
    /// its hit reaction.
    void GetDamage(const DamageData& e) override;
    /// The owner's side ("Team" of the view's owner).
    Team DamageTeam() const override;
    /// A landing of the local player: not gated by DamageEnabled.
    void GetFallDamage(float damage);
    /// Kills the local player (in-match menu, death zones) through the normal damage gates; true when the
    /// fatal damage was sent.
    bool Suicide();
    void SetDamageEnabled(bool enabled) override { DamageEnabled = enabled; }
    bool IsDead() const override { return dead; }
    void DoRepetingDamage(int damage, int each, const DamageData& info);
    void MakeDamageRepeting();
    void CancelRepetingDamage();
    void OnPickUp(int amount);
    void OnRoundEnd();

    // ---- Remote calls ----
    void SyncDamage(float damage, const std::string& killer, int32_t cause, const engine::Vector3& m_direction,
                    bool isHeatShot, int32_t weaponID, realtime::NetworkPlayer m_sender,
                    const realtime::MessageInfo& info);
    void RpcDie(const std::string& killer, int32_t killerActor, int32_t cause, int32_t gunID, bool isHeadshot,
                const engine::Vector3& hitPos, const realtime::MessageInfo& info);
    void PickUpHealth(float t_amount, const realtime::MessageInfo& info);
    void RpcSyncHealth(float _h, const realtime::MessageInfo& info);

    /// The round is over for damage: finishing, finished, or the round timer has run out.
    static bool RoundOver();
    /// Refreshes the health text and bar of the local player.
    void UpdateUI();

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void SendDamage(float damage, const std::string& killer, DamageCause cause, const engine::Vector3& direction,
                    bool headShot, int32_t weaponID, realtime::NetworkPlayer attacker);
    /// The victim's client: health fell below 1.
    void DecideDeath(DamageCause cause, int32_t gunID, bool isHeadshot, const engine::Vector3& hitPos);
    void Die(const std::string& killer, int32_t killerActor, bool isHeadshot, DamageCause cause, int32_t gunID,
             const engine::Vector3& hitPos);
    void AddKill(bool isHeadshot, const std::string& m_weapon, int32_t gunID);
    void AddDeath();
    void SendDeathLine(const std::string& killer, int32_t killerActor, bool isHeadshot, DamageCause cause,
                       int32_t gunID);
    void DamageUI(float damage, const engine::Vector3& direction);
    void RegenerateHealth();
    void OnProtectCount();
    void OnPlayerArrived(const realtime::Player& newPlayer);
    void PlayHitReaction();
    void PlayDamageSound(DamageCause cause);
    engine::Routine RemoveAfterDeath();
    int32_t OwnerActor() const;
    /// The corpse's pelvis, which the kill camera watches first.
    engine::Transform* CorpseTarget() const;
    engine::Vector3 FallOrigin() const;

    engine::Vector3 m_lastPosition = engine::Vector3::zero();
    engine::Vector3 m_observedVelocity = engine::Vector3::zero();  // m/s of a remote copy, for its ragdoll
    bool m_hasLastPosition = false;
    SubscriptionId m_pickUpSub = 0, m_roundEndSub = 0, m_damageSub = 0, m_arrivedSub = 0, m_suicideSub = 0;
    int m_damageSends = 0;  // damage records sent by this copy
    bool m_dieSent = false;
};

}  // namespace game
