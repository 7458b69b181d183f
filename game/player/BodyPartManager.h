#pragma once
#include <vector>

#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"
#include "game/network/NetworkHelper.h"

namespace engine {
class Animator;
class GameObject;
class HumanoidRig;
class Rigidbody;
class Transform;
}  // namespace engine

namespace game {

/// The third-person body of a player: its hit boxes on the bones of the humanoid rig and its ragdoll. While
/// the player lives every ragdoll body is kinematic and follows the animated bones; at death the body is
/// detached from the player root and falls freely. The local player's ragdoll also runs the wait until the
/// respawn and cleans up the kill camera afterwards.
class hv_BodyPartManager : public hv_NetworkHelper {
public:
    static constexpr const char* HitBoxTag = "BodyPart";
    static constexpr float RemoteRagdollLife = 10.0f;   // s before a remote copy's ragdoll is removed
    static constexpr float RoundEndRagdollLife = 5.0f;  // s, in modes that spawn only after the round
    static constexpr float HeadMultiplier = 10.0f;      // a head hit box made by set-up

    std::vector<BodyHitBox> HitBoxs;
    std::vector<engine::Ref<engine::Rigidbody>> rigidBodys;
    bool ApplyVelocityToRagdoll = true;
    /// The body's third-person animation component; destroyed when the body becomes a ragdoll.
    engine::Ref<engine::Component> PlayerAnimation;
    engine::Ref<engine::Animator> m_Animator;
    engine::Ref<engine::Transform> RightHand;   // bone 18
    engine::Ref<engine::Transform> PelvisBone;  // bone 0: the kill camera looks at it
    engine::Ref<engine::GameObject> KillCameraCache;
    /// Velocity the ragdoll starts with (m/s): the capsule's for the local player, the body's last movement
    /// for a remote copy, handed in by the health manager.
    engine::Vector3 Velocity = engine::Vector3::zero();

    /// HitBoxs[identifier]; null outside the list.
    const BodyHitBox* GetHitBox(int identifier) const;

    /// The local player's death: shows the body, keeps the third-person weapons in its hand, releases it and
    /// starts the wait until the respawn (or, in modes that spawn after the round, removes it after 5 s).
    void SetLocalRagdoll(const engine::Vector3& hitPos, engine::Transform* netRoot, const engine::Vector3& velocity);
    /// Detaches the body from the player, switches the animation off and lets physics drive it; a remote
    /// copy's body (`autoDestroy`) is removed 10 s later.
    void Ragdolled(const engine::Vector3& hitPos, bool autoDestroy);
    void SetKinematic(bool b);
    /// The local spawn the body waits for after a refused respawn.
    void OnLocalSpawn();
    /// Makes the local player's capsule ignore every hit box of this body.
    void IgnorePlayerCollider();
    bool isRagdolled() const { return m_ragdolled; }

    // ---- Set-up of an authored body ----
    /// Makes the hit boxes of bones 1, 3, 2, 4, 7, 13, 15, 10, 14, 16 from the shapes on the rig's bones.
    void SetUpHitBoxes();
    void CreateHitBox(engine::HumanBodyBones bone);
    /// Collects every physics body of the body's active objects.
    void GetRigidBodys();
    void GetRequireBones();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine RespawnCountDown();
    engine::Routine RemoveAfterRound();
    /// Removes the kill camera, switches its view off and removes the body.
    void EndDeathView();
    engine::HumanoidRig* Rig() const;

    bool m_ragdolled = false;
    SubscriptionId m_spawnSub = 0;
};

}  // namespace game
