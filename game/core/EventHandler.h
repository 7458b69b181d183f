#pragma once
// The local event hub: same-client events between the match systems, never sent over the network. One set of
// events per world. Listeners subscribe in their enable hook (with themselves as owner) and unsubscribe in
// their disable hook:
//
//     void OnEnable() override { m_sub = hv_EventHandler::OnRoundEnd().Add(*this, [this] { OnRoundEnd(); }); }
//     void OnDisable() override { hv_EventHandler::OnRoundEnd().Remove(m_sub); }
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/math/Vector3.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"

namespace engine {
class Transform;
}

namespace game {

/// A camera-shake preset (defined with the camera shaker); shared, its running state lives in it.
struct ShakerPresent;

/// Static hub of local events: one multicast list and one raise operation per event.
class hv_EventHandler {
public:
    // Callback types of the events.
    using FallEvent = std::function<void(float amount)>;
    using KillFeedEvent = std::function<void(const std::string& killer, const std::string& killed,
                                             const std::string& how, const std::string& team, int gunId, int headShot)>;
    using ItemsPickUpEvent = std::function<void(int amount)>;
    using KitAir = std::function<void(const engine::Vector3& position, int type)>;
    using AmmoKit = std::function<void(int bullets, int clips, int projectiles)>;
    using LocalKillEvent = std::function<void(const KillInfo& info)>;
    using RoundEnd = std::function<void()>;
    using SmallImpact = std::function<void()>;
    using GetDamage = std::function<void(const DamageData& data)>;
    using LocalPlayerDeath = std::function<void()>;
    using LocalPlayerSpawn = std::function<void()>;
    using LocalPlayerShakeEvent =
            std::function<void(const std::shared_ptr<ShakerPresent>& preset, const std::string& key, float influence)>;
    using EffectChange = std::function<void(bool chromaticAberration, bool antiAliasing, bool bloom,
                                            bool ambientOcclusion, bool motionBlur)>;
    using PickUpWeapon = std::function<void(const GunPickUpData& data)>;
    using ChangeWeapon = std::function<void(int gunId)>;
    using RemoteActorChange = std::function<void(engine::Transform& actor, bool spawning, bool isRealPlayer)>;
    using MatchStart = std::function<void()>;
    /// The in-match menu asks the health manager of view `viewID` (the local player's) to kill its player; the
    /// handler sets `sent` only when it sent the fatal damage (a refusal, such as a dead or protected player,
    /// leaves it false).
    using SuicideRequest = std::function<void(int32_t viewID, bool& sent)>;

    // The events (this world's lists).
    static Multicast<float>& OnFall();
    static Multicast<const std::string&, const std::string&, const std::string&, const std::string&, int, int>&
    onKillFeed();
    static Multicast<int>& onPickUpItem();
    static Multicast<const engine::Vector3&, int>& onAirKit();
    static Multicast<int, int, int>& OnKitAmmo();
    static Multicast<const KillInfo&>& onLocalKill();
    static Multicast<>& OnRoundEnd();
    static Multicast<>& OnSmallImpact();
    static Multicast<const DamageData&>& OnDamage();
    static Multicast<>& onLocalPlayerDeath();
    static Multicast<>& onLocalPlayerSpawn();
    static Multicast<const std::shared_ptr<ShakerPresent>&, const std::string&, float>& onLocalPlayerShake();
    static Multicast<bool, bool, bool, bool, bool>& OnEffectChange();
    static Multicast<const GunPickUpData&>& OnPickUpGun();
    static Multicast<int>& OnChangeWeapon();
    static Multicast<engine::Transform&, bool, bool>& RemoteActorsChange();
    static Multicast<>& onMatchStart();
    static Multicast<int32_t, bool&>& onLocalSuicideRequest();

    // The raise operations: each calls every subscription in order; nothing when there is none.
    static void EventFall(float amount);
    static void PickUpEvent(int amount);
    static void KitAirEvent(const engine::Vector3& position, int type);
    static void OnAmmo(int bullets, int clips, int projectiles);
    static void FireLocalKillEvent(const KillInfo& killInfo);
    static void OnRoundEndEvent();
    static void OnSmallImpactEvent();
    static void LocalGetDamageEvent(const DamageData& data);
    static void PlayerLocalDeathEvent();
    static void PlayerLocalSpawnEvent();
    /// Raises OnEffectChange (not the spawn event).
    static void PlayerLocalSpawnEvent(bool chromaticAberration, bool antiAliasing, bool bloom, bool ambientOcclusion,
                                      bool motionBlur);
    static void DoPlayerCameraShake(const std::shared_ptr<ShakerPresent>& preset, const std::string& key,
                                    float influence);
    static void SetEffectChange(bool chromaticAberration, bool antiAliasing, bool bloom, bool ambientOcclusion,
                                bool motionBlur);
    static void PickUpGunEvent(const GunPickUpData& data);
    static void ChangeWeaponEvent(int GunID);
    static void OnRemoteActorChange(engine::Transform& actor, bool spawning, bool isRealPlayer);
    static void CallOnMatchStart();
    /// Raises onLocalSuicideRequest; true when a handler reported the damage sent.
    static bool RequestLocalSuicide(int32_t viewID);
};

}  // namespace game
