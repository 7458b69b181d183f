#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Transform.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "game/player/PlayerStateRecord.h"
#include "game/player/PlayerSyncInput.h"
#include "game/player/TeamMateCollision.h"
#include "game/weapons/NetworkWeaponBody.h"
#include "realtime/scene/NetworkStream.h"
#include "realtime/scene/TransformSmoothing.h"

namespace realtime {
struct Player;
}

namespace game {

class hv_GunManager;
class hv_NetworkGun;
class hv_PlayerAnimations;
class NameTag;
class SyncedHealth;

/// A player's network state. On the owner it streams the body's pose, head target, movement, weapon and weapon
/// state, and announces weapon blocks (the weapons announce their shots and throws through the root's
/// ShotNetworkSync); on every other client's copy it moves the body toward the streamed pose, drives the
/// third-person animation, shows the streamed weapon, receives the announced shots, throws and launcher display
/// and plays them from that weapon (RemoteWeaponCalls), and decides from the local player's side whether the copy is a
/// team mate or an enemy. Values from the network are checked: a record or call carrying a non-finite or out-of-range
/// value, an unknown enumeration number, or one not sent by the body's owner is refused and counted in stats().
class hv_PlayerNetwork : public hv_ManagedBehaviour, public realtime::INetworkObservable, public NetworkWeaponBody {
public:
    HV_MANAGED_HOOKS(hv_PlayerNetwork)

    static constexpr float SlowLoopSeconds = 1.0f;

    Team RemoteTeam = Team::None;
    /// On the owner: set every frame by the local weapon. On a copy: the received value.
    PlayerFPState FPState = PlayerFPState::Idle;
    engine::Ref<engine::Transform> HeatTarget;
    std::vector<engine::Ref<hv_NetworkGun>> NetworkGuns;
    realtime::PositionSmootherSettings positionSettings;
    realtime::RotationSmootherSettings rotationSettings;
    engine::Ref<hv_GunManager> gunManager;
    engine::Ref<hv_PlayerAnimations> m_PlayerAnimation;
    /// The owner's movement, filled by the first-person controller (see PlayerSyncInput).
    PlayerSyncInput Input;
    /// The owner's first-person controller, when it has one: Input is taken from it every frame.
    engine::Ref<class hv_FirstPersonController> Controller;
    PlayerSyncLimits limits;

    bool FrienlyFire = false;
    bool SendInfo = false;
    bool isFriend = false;
    bool isWeaponBlocked = false;
    int currentGunID = -1;
    engine::Vector3 HeadPos = engine::Vector3::zero();
    engine::Quaternion HeadRot = engine::Quaternion::identity();
    int m_state = 0;
    bool m_grounded = false;
    std::string RemotePlayerName;
    int CurNetGun = 0;
    engine::Vector3 velocity = engine::Vector3::zero();

    bool receivedNetworkUpdate() const { return m_ReceivedNetworkUpdate; }
    /// On a copy: the third-person weapon now shown; null for none.
    hv_NetworkGun* CurrenGun() const;
    /// The parent of the first third-person weapon (the root of all of them); null without one. With the
    /// setting DropGunOnDeath off it first shows the model of the weapon the local gun manager holds.
    engine::Transform* NetGunsRoot();
    const realtime::PositionSmoother& positionSmoother() const { return m_position; }
    const PlayerSyncStats& stats() const { return m_stats; }
    /// This world's totals over every body's copy.
    static PlayerSyncStats& WorldStats();
    /// The local player spectates (set by the in-match menu): enemies' name tags show only then.
    static bool& SpectatorMode();

    // ---- For the local loadout ----
    /// Records the block and tells the other clients ("RPCSetWBlocked").
    void SetWeaponBlocked(bool isBlocked);
    // NetworkWeaponBody: the shown remote weapon's family and its fire animations go to the body animation.
    void SetNetworkWeapon(GunType type) override;
    void PlayFireAnimation(const std::string& state, int layer) override;

    // ---- Remote calls ----
    // The owner's weapons announce their shots, throws and launcher display through the root's
    // ShotNetworkSync; each copy checks them here and plays them on the weapon it shows (RemoteWeaponCalls).
    void FireSync(int32_t m_type, const engine::Vector3& hitPosition, realtime::MessageInfo info);
    void FireGrenadeRpc(float m_spread, const engine::Vector3& pos, const engine::Quaternion& rot,
                        const engine::Vector3& angular, realtime::MessageInfo info);
    void SyncOffAmmoGrenade(bool active, realtime::MessageInfo info);
    void RPCSetWBlocked(bool isBlocked, realtime::MessageInfo info);

    void OnNetworkSerialize(realtime::NetworkStream& stream, const realtime::MessageInfo& info) override;
    /// Owner and copies, every SlowLoopSeconds: the owner's name and side, the object's name, friend or foe.
    void SlowLoop();
    /// Selects the third-person model of CurNetGun (or of the local gun manager's weapon when `local`).
    void CurrentTPVGun(bool local);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    bool isCopy() const;
    void UpdateCopy();
    void TeamMate();
    void Enemy();
    /// Makes the local player's capsule ignore this body's hit boxes (once per local capsule), or undoes it.
    /// Copies the controller's movement into Input.
    void PullMovement();
    void SetCapsuleEnabled(bool enabled);
    std::vector<engine::Collider*> HitBoxes() const;
    /// Looks up the health manager and the name tag while they are missing.
    void FindBodyParts();
    /// The body's health, or null (gone, or none on the template).
    SyncedHealth* Health() const;
    NameTag* DrawName() const;
    hv_PlayerAnimations* Animations() const;
    void ApplyRecord(const PlayerStateRecord& record, const realtime::MessageInfo& info);
    /// Counts and logs a refused value; true when it was refused.
    bool Refuse(SyncRejection reason, const char* what, bool isRecord);
    /// The call came from the body's owner; otherwise counts it as refused.
    bool FromOwner(const realtime::MessageInfo& info, const char* what);
    void OnPlayerArrived(const realtime::Player& newPlayer);

    realtime::PositionSmoother m_position;
    realtime::RotationSmoother m_rotation;
    PlayerSyncStats m_stats;
    bool m_ReceivedNetworkUpdate = false;
    engine::Ref<hv_NetworkGun> m_currentGun;
    engine::Ref<engine::Component> m_health;   // the SyncedHealth component
    engine::Ref<engine::Component> m_nameTag;  // the NameTag component
    engine::Ref<engine::Collider> m_CController;
    bool m_capsuleOffForMate = false;
    TeamMateCollision m_teamMateCollision;
    SubscriptionId m_arrivedSub = 0;
};

}  // namespace game
