/*
 * Builds a player body's hit boxes and turns the body into a ragdoll at death. Set-up links each
 * hit shape to its entry in the list by index, and damage later looks the entry up by that index.
 * At death the body leaves the player root and physics takes over its bones. For the local player
 * a coroutine then waits, tries to spawn and clears the death view; if the spawn is refused, the
 * clearing waits for the spawn event.
 */
#include "game/player/BodyPartManager.h"

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/match/GameManager.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/player/BodyPart.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/PlayerLayers.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

// The bones that get a hit box, in set-up order; hips, hands, feet and neck get none.
constexpr engine::HumanBodyBones HitBoxBones[] = {
        engine::HumanBodyBones::LeftUpperLeg,  engine::HumanBodyBones::LeftLowerLeg,
        engine::HumanBodyBones::RightUpperLeg, engine::HumanBodyBones::RightLowerLeg,
        engine::HumanBodyBones::Spine,         engine::HumanBodyBones::LeftUpperArm,
        engine::HumanBodyBones::LeftLowerArm,  engine::HumanBodyBones::Head,
        engine::HumanBodyBones::RightUpperArm, engine::HumanBodyBones::RightLowerArm};

}  // namespace

void hv_BodyPartManager::Awake() {
    hv_NetworkHelper::Awake();
    if (!m_Animator) m_Animator = GetComponent<engine::Animator>();
    // The bodies must be collected before SetKinematic, which walks this list.
    GetRigidBodys();
    if (!rigidBodys.empty()) SetKinematic(true);
}

// The subscribed handler captures this object, so it must not outlive it. An m_spawnSub of 0 means
// there is no subscription.
void hv_BodyPartManager::OnDestroy() {
    if (m_spawnSub) hv_EventHandler::onLocalPlayerSpawn().Remove(m_spawnSub);
    m_spawnSub = 0;
    hv_NetworkHelper::OnDestroy();
}

engine::HumanoidRig* hv_BodyPartManager::Rig() const { return GetComponent<engine::HumanoidRig>(); }

const BodyHitBox* hv_BodyPartManager::GetHitBox(int identifier) const {
    if (identifier < 0 || static_cast<size_t>(identifier) >= HitBoxs.size()) return nullptr;
    // Points into the vector, so the result is good only until set-up clears or extends the list.
    return &HitBoxs[static_cast<size_t>(identifier)];
}

void hv_BodyPartManager::SetKinematic(bool b) {
    for (const auto& ref : rigidBodys)
        if (engine::Rigidbody* body = ref.get()) body->setIsKinematic(b);
}

void hv_BodyPartManager::GetRigidBodys() {
    rigidBodys.clear();
    for (engine::Rigidbody* body : GetComponentsInChildren<engine::Rigidbody>()) rigidBodys.emplace_back(*body);
}

void hv_BodyPartManager::GetRequireBones() {
    engine::HumanoidRig* rig = Rig();
    if (!rig) return;
    RightHand = rig->GetBone(engine::HumanBodyBones::RightHand);
    PelvisBone = rig->GetBone(engine::HumanBodyBones::Hips);
}

void hv_BodyPartManager::SetUpHitBoxes() {
    if (!Rig()) return;
    // Cleared before the collider check, so a body without colliders ends with no hit boxes;
    // without a rig the old list stays.
    HitBoxs.clear();
    if (GetComponentsInChildren<engine::Collider>().empty()) {
        engine::Debug::LogWarning("This player has not been ragdolled yet.");
        return;
    }
    // The order gives the identifiers. With a collider on every listed bone the head is 7; a bone
    // without one is skipped and later ones move down, so without the spine's the head is 6.
    for (engine::HumanBodyBones bone : HitBoxBones) CreateHitBox(bone);
    GetRigidBodys();
    GetRequireBones();
}

void hv_BodyPartManager::CreateHitBox(engine::HumanBodyBones bone) {
    engine::HumanoidRig* rig = Rig();
    engine::Transform* node = rig ? rig->GetBone(bone) : nullptr;
    engine::Collider* shape = node ? node->gameObject().GetComponent<engine::Collider>() : nullptr;
    if (!shape) {
        engine::Debug::LogWarning(std::string("The bone: ") + engine::ToString(bone) + " doesn't have a collider.");
        return;
    }
    engine::GameObject& object = shape->gameObject();
    // A negative number means the layer name is unknown; the object then keeps its layer.
    if (const int layer = engine::LayerMask::NameToLayer(PlayerLayers::PlayerName); layer >= 0) object.setLayer(layer);
    object.setTag(HitBoxTag);
    BodyHitBox box;
    box.Name = object.name();
    box.Bone = bone;
    box.collider = *shape;
    box.DamageMultiplier = bone == engine::HumanBodyBones::Head ? HeadMultiplier : 1.0f;
    HitBoxs.push_back(box);
    hv_BodyPart* part = object.GetComponent<hv_BodyPart>();
    // An existing part is reused, so running set-up again does not add a second one to the bone.
    if (!part) part = &object.AddComponent<hv_BodyPart>();
    // Has to follow the push_back: the new box is the last entry, so its index is the size less
    // one.
    part->HitBoxIdentifier = static_cast<int>(HitBoxs.size()) - 1;
    part->BodyManager = *this;
    part->HealtScript = transform().root().gameObject().GetComponent<hv_PlayerHealthManager>();
}

void hv_BodyPartManager::IgnorePlayerCollider() {
    engine::GameObject* root = FindPlayerRoot(hv_GameManager::Statics().LocalPlayerViewID);
    engine::CharacterController* capsule = root ? root->GetComponent<engine::CharacterController>() : nullptr;
    if (!capsule) return;
    // Collisions are ignored pair by pair for the boxes in the list now; boxes made later need
    // another call.
    for (const BodyHitBox& box : HitBoxs)
        if (engine::Collider* shape = box.collider.get()) engine::Physics::IgnoreCollision(*capsule, *shape);
}

void hv_BodyPartManager::Ragdolled(const engine::Vector3& hitPos, bool autoDestroy) {
    (void)hitPos;
    m_ragdolled = true;
    // Detached first, so that the body does not go away with the player root.
    transform().SetParent(nullptr, true);
    // A running animator would go on posing the bones against the physics.
    if (engine::Animator* animator = m_Animator.get()) animator->setEnabled(false);
    for (const auto& ref : rigidBodys) {
        engine::Rigidbody* body = ref.get();
        if (!body) continue;
        // Must come before the velocity: a kinematic body is not moved by gravity or by a set
        // velocity.
        body->setIsKinematic(false);
        body->setUseGravity(true);
        if (ApplyVelocityToRagdoll) body->setVelocity(Velocity);
    }
    if (engine::Component* animation = PlayerAnimation.get()) engine::Destroy(animation);
    // The local body passes false because its respawn coroutine runs on this object and
    // EndDeathView removes it.
    if (autoDestroy) engine::Destroy(gameObject(), RemoteRagdollLife);
}

void hv_BodyPartManager::SetLocalRagdoll(const engine::Vector3& hitPos, engine::Transform* netRoot,
                                         const engine::Vector3& velocity) {
    gameObject().SetActive(true);
    // Stored before Ragdolled, which gives it to every body.
    Velocity = velocity;
    if (engine::Transform* hand = RightHand.get(); hand && netRoot) {
        // Read before the move and written back after it, so the weapons keep the same offset, now
        // measured from the hand.
        const engine::Vector3 local = netRoot->localPosition();
        netRoot->SetParent(hand, false);
        netRoot->setLocalPosition(local);
    }
    Ragdolled(hitPos, false);
    const GameModesEnabled* mode = hv_Extensions::GetGameModeInfo(GetGameModeUpdated());
    // An unknown game mode falls through to the respawn countdown.
    if (mode && mode->onPlayerDie == OnPlayerDie::SpawnAfterRoundFinish)
        StartCoroutine(RemoveAfterRound());
    else
        StartCoroutine(RespawnCountDown());
}

engine::Routine hv_BodyPartManager::RemoveAfterRound() {
    co_await engine::WaitForSeconds(RoundEndRagdollLife);
    // The kill camera exists by now (it is made after the ragdoll), so it goes with the body.
    EndDeathView();
}

engine::Routine hv_BodyPartManager::RespawnCountDown() {
    const hv_GameData* data = hv_GameData::Instance();
    // The wait is split two thirds to one third around the fade: with 5 s the fade starts after
    // about 3.33 s and the spawn is tried at 5 s.
    const float t = (data ? data->PlayerRespawnTime : 5.0f) / 3.0f;
    co_await engine::WaitForSeconds(2.0f * t);
    const hv_MatchTimeManager* timer = hv_MatchTimeManager::Instance();
    if (!(timer && timer->isFinish))
        if (auto* ui = hv_UIReferences::Instance()) ui->FinalFade(true, 1.0f);
    co_await engine::WaitForSeconds(t);
    const Team team = hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
    hv_GameManager* manager = hv_GameManager::Instance();
    // A player with no side (after a round reset) goes back to the side choice instead of a spawn point.
    if (manager && team != Team::None && manager->SpawnPlayer(team)) {
        EndDeathView();
        co_return;
    }
    // The body and the kill camera stay until a local spawn happens. The check keeps it to one
    // subscription.
    if (!m_spawnSub) m_spawnSub = hv_EventHandler::onLocalPlayerSpawn().Add(*this, [this] { OnLocalSpawn(); });
}

void hv_BodyPartManager::OnLocalSpawn() {
    // Unsubscribed first, so later spawns do not run the clean-up again.
    if (m_spawnSub) hv_EventHandler::onLocalPlayerSpawn().Remove(m_spawnSub);
    m_spawnSub = 0;
    EndDeathView();
}

// Ends both ways out of the death view, so it copes with a missing camera or UI. The body goes
// last, since this component goes with it.
void hv_BodyPartManager::EndDeathView() {
    if (engine::GameObject* camera = KillCameraCache.get()) engine::Destroy(camera);
    KillCameraCache.reset();
    if (auto* ui = hv_UIReferences::Instance()) ui->OnKillCam(false, "", 0);
    engine::Destroy(gameObject());
}

}  // namespace game
