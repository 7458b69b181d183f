/*
 * Carries a player's pose, movement, weapon and shots from the owning client to the copies on
 * other clients. On the owner, movement is pulled from the controller into Input, which feeds its
 * own animations and the outgoing state record. On a copy, each incoming record is checked first,
 * then split between the smoothers and plain fields, and the per-frame update moves the body,
 * head, animations and weapon model from those. Shots, throws and weapon blocking arrive as
 * separate remote calls that must come from the owner. Refused input is counted per component and
 * per world and leaves the last accepted state in place.
 */
#include "game/player/PlayerNetwork.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "game/core/GameData.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkAccess.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "game/player/FirstPersonController.h"
#include "game/player/NameTag.h"
#include "game/player/PlayerAnimations.h"
#include "game/player/SyncedHealth.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/RemoteWeapon.h"
#include "game/weapons/RemoteWeaponCalls.h"
#include "realtime/scene/NetworkSystem.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcValue.h"

namespace game {

namespace {

constexpr std::string_view BodyPartTag = "BodyPart";

// Per-world state of the player sync: totals of refused values, and whether the local player spectates (the
// in-match menu sets it; enemies' name tags show only then).
struct PlayerSyncWorld {
    PlayerSyncStats stats;
    bool spectatorMode = false;
};

// The stored type is Component while T may be an interface that a behaviour inherits beside its
// component base, as SyncedHealth is, so the cast must be dynamic. An empty reference or a
// component without that interface gives null.
template <class T>
T* Resolve(const engine::Ref<engine::Component>& ref) {
    return ref ? dynamic_cast<T*>(ref.get()) : nullptr;
}

// A null target casts to null and gives an empty reference, which lets FindBodyParts try again on
// its next pass.
template <class T>
engine::Ref<engine::Component> RefTo(T* target) {
    auto* component = dynamic_cast<engine::Component*>(target);
    return component ? engine::Ref<engine::Component>(*component) : engine::Ref<engine::Component>();
}

}  // namespace

PlayerSyncStats& hv_PlayerNetwork::WorldStats() { return engine::WorldStatic<PlayerSyncWorld>().stats; }
bool& hv_PlayerNetwork::SpectatorMode() { return engine::WorldStatic<PlayerSyncWorld>().spectatorMode; }

// ------------------------------------------------------------------------------------------------ lifecycle

void hv_PlayerNetwork::Awake() {
    hv_ManagedBehaviour::Awake();
    // These strings are the names remote calls arrive under; "RPCSetWBlocked" must stay equal to
    // the name used in SetWeaponBlocked and OnPlayerArrived.
    RegisterRpc("FireSync", &hv_PlayerNetwork::FireSync);
    RegisterRpc("FireGrenadeRpc", &hv_PlayerNetwork::FireGrenadeRpc);
    RegisterRpc("SyncOffAmmoGrenade", &hv_PlayerNetwork::SyncOffAmmoGrenade);
    RegisterRpc("RPCSetWBlocked", &hv_PlayerNetwork::RPCSetWBlocked);
    DefineInvokable("SlowLoop", [this] { SlowLoop(); });
    if (!isConnected()) {
        engine::Destroy(*this);
        return;
    }
    // Connected but without a ready room, the calls above stay registered while the smoothers,
    // limits and friendly-fire flag keep their initial values.
    if (!isRoomReady()) return;
    if (isCopy() && HeatTarget) HeatTarget->gameObject().SetActive(true);
    m_position = realtime::PositionSmoother(positionSettings);
    m_rotation = realtime::RotationSmoother(rotationSettings);

    FindBodyParts();
    engine::GameObject& root = Root().gameObject();
    if (auto* capsule = root.GetComponent<engine::Collider>()) m_CController = engine::Ref<engine::Collider>(*capsule);
    if (!m_PlayerAnimation)
        if (auto* animations = root.GetComponentInChildren<hv_PlayerAnimations>(true))
            m_PlayerAnimation = engine::Ref<hv_PlayerAnimations>(*animations);
    // The weapon count goes into the limits handed to the record reader. With no game data or an
    // empty weapon table the default limit stays.
    if (const hv_GameData* settings = GetGameData(); settings && !settings->AllWeapons.empty())
        limits.weaponCount = static_cast<int32_t>(settings->AllWeapons.size());
    // Read once, at creation; a property that yields no value counts as friendly fire off.
    if (const realtime::RoomClient* client = FindRoomClient())
        FrienlyFire =
                ReadBool(client->currentRoom().customProperties(), PropertiesKeys::RoomFriendlyFire, "Player sync")
                        .value_or(false);
}

void hv_PlayerNetwork::Start() {
    // The first repeat comes only after SlowLoopSeconds, so this direct call fills in name, team
    // and friend state at once.
    SlowLoop();
    InvokeRepeating("SlowLoop", SlowLoopSeconds, SlowLoopSeconds);
}

void hv_PlayerNetwork::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    m_arrivedSub = hv_NetworkCallbacks::PlayerEnteredRoom().Add(
            *this, [this](const realtime::Player& player) { OnPlayerArrived(player); });
}

void hv_PlayerNetwork::OnDisable() {
    hv_ManagedBehaviour::OnDisable();
    // With DropGunOnDeath set, the parent of the weapon models is hidden as a whole when this
    // component is disabled; NetGunsRoot then leaves the choice of model alone.
    if (const hv_GameData* settings = GetGameData(); settings && settings->DropGunOnDeath)
        if (engine::Transform* guns = NetGunsRoot()) guns->gameObject().SetActive(false);
    hv_NetworkCallbacks::PlayerEnteredRoom().Remove(m_arrivedSub);
    m_arrivedSub = 0;
}

bool hv_PlayerNetwork::isCopy() const {
    const realtime::NetworkView* view = networkView();
    // No view also yields false, so such a body takes the owner's path in OnUpdate.
    return view && !view->isMine();
}

SyncedHealth* hv_PlayerNetwork::Health() const { return Resolve<SyncedHealth>(m_health); }
NameTag* hv_PlayerNetwork::DrawName() const { return Resolve<NameTag>(m_nameTag); }
hv_PlayerAnimations* hv_PlayerNetwork::Animations() const { return m_PlayerAnimation.get(); }
hv_NetworkGun* hv_PlayerNetwork::CurrenGun() const { return m_currentGun.get(); }

// ------------------------------------------------------------------------------------------------ per frame

void hv_PlayerNetwork::FindBodyParts() {
    engine::GameObject& root = Root().gameObject();
    // Only empty references are looked up, so repeated passes cost nothing for parts already
    // found.
    if (!m_health) m_health = RefTo(root.GetComponent<SyncedHealth>());
    if (!m_nameTag) m_nameTag = RefTo(root.GetComponentInChildren<NameTag>(true));
}

void hv_PlayerNetwork::SlowLoop() {
    // Parts added after creation are found on the next pass.
    FindBodyParts();
    const realtime::NetworkView* view = networkView();
    if (!view || !isRoomReady()) return;
    const realtime::NetworkPlayer owner = view->owner();
    const std::string nick = owner.NickName();
    // The owner has left: its copy goes with it.
    if (nick.empty()) return;
    RemotePlayerName = nick;
    RemoteTeam = hv_Extensions::GetPlayerTeam(owner);
    gameObject().setName(nick);
    if (NameTag* tag = DrawName()) tag->SetNameTagText(nick);
    // Refreshed only on this slow pass, so a side change can take up to SlowLoopSeconds to switch
    // a copy between TeamMate and Enemy.
    isFriend = hv_Extensions::isTeamMate(owner);
}

void hv_PlayerNetwork::OnUpdate() {
    if (!isRoomReady()) return;
    if (isCopy()) {
        UpdateCopy();
        return;
    }
    // Must run before the animation fields are filled, since they are read from Input.
    PullMovement();
    if (hv_PlayerAnimations* animations = Animations()) {
        animations->state = static_cast<int>(Input.State);
        animations->grounded = Input.isGrounded;
        animations->velocity = Input.Velocity;
        animations->FPState = FPState;
    }
}

void hv_PlayerNetwork::UpdateCopy() {
    // A dead copy lies as a ragdoll until its owner removes it.
    if (SyncedHealth* health = Health(); health && health->IsDead()) return;
    const float dt = engine::Time::deltaTime();
    engine::Transform& root = Root();
    // Before the first accepted record there is no pose to move to, so the body stays where it was
    // created.
    if (m_ReceivedNetworkUpdate) {
        const double serverNow = world().System<realtime::NetworkSystem>().serverTime();
        // The root moves in local space because the owner sends its local pose; the head target
        // below uses world space on both ends.
        if (positionSettings.synchronize && m_position.hasReceived())
            root.setLocalPosition(m_position.Smoothed(root.localPosition(), dt, serverNow));
        if (rotationSettings.synchronize && m_rotation.hasReceived())
            root.setLocalRotation(m_rotation.Smoothed(root.localRotation(), dt));
        if (HeatTarget) {
            // The head closes a share of the remaining gap each frame: with a lerpSpeed of 10 and
            // a smoothed frame of 0.02 s, t is 0.2, a fifth of the way. Its rotation is set
            // directly, without smoothing.
            const float t = engine::Time::smoothDeltaTime() * positionSettings.lerpSpeed;
            HeatTarget->setPosition(engine::Vector3::Lerp(HeatTarget->position(), HeadPos, t));
            HeatTarget->setRotation(HeadRot);
        }
    }
    if (hv_PlayerAnimations* animations = Animations()) {
        animations->state = m_state;
        animations->grounded = m_grounded;
        animations->velocity = velocity;
        animations->FPState = FPState;
    }
    // In FFA the friend flag is ignored, so every living copy is treated as an enemy.
    if (GetGameMode() != GameMode::FFA && isFriend)
        TeamMate();
    else
        Enemy();
    // While blocked, the models hidden by RPCSetWBlocked must not be switched on again.
    if (!isWeaponBlocked) {
        CurrentTPVGun(false);
        // Set after the call above, which compares the two identifiers to detect a change; set
        // earlier, they would be equal and no model would ever switch.
        currentGunID = CurNetGun;
    }
}

void hv_PlayerNetwork::TeamMate() {
    if (SyncedHealth* health = Health()) health->SetDamageEnabled(FrienlyFire);
    if (NameTag* tag = DrawName()) tag->SetNameTagShown(true);
    // The capsule's state is noted before the collision helper runs. The flag is only raised here,
    // so later frames that find the capsule off do not lose it; Enemy clears it.
    if (m_CController && m_CController->enabled()) m_capsuleOffForMate = true;
    m_teamMateCollision.TeamMate(m_CController.get(), HitBoxes());
}

void hv_PlayerNetwork::Enemy() {
    if (SyncedHealth* health = Health()) health->SetDamageEnabled(true);
    if (NameTag* tag = DrawName()) tag->SetNameTagShown(SpectatorMode());
    // A former team mate (a side change without respawn) is solid again and its hit boxes count; a capsule
    // switched off for another reason stays off.
    m_teamMateCollision.Enemy(m_capsuleOffForMate ? m_CController.get() : nullptr, false);
    m_capsuleOffForMate = false;
}

std::vector<engine::Collider*> hv_PlayerNetwork::HitBoxes() const {
    // Gathered anew on each call, so hit boxes added to the body later are included; colliders
    // without the tag, such as an untagged root capsule, are left out.
    std::vector<engine::Collider*> out;
    for (engine::Collider* collider : Root().gameObject().GetComponentsInChildren<engine::Collider>(true))
        if (collider->gameObject().tag() == BodyPartTag) out.push_back(collider);
    return out;
}

void hv_PlayerNetwork::PullMovement() {
    const hv_FirstPersonController* controller = Controller.get();
    // Without a controller, Input keeps its last values, and those are what gets animated and
    // sent.
    if (!controller) return;
    const MovementState movement = controller->Movement();
    Input.State = movement.state;
    Input.isGrounded = movement.grounded;
    Input.Velocity = movement.velocity;
    Input.StepInterval = controller->m_StepInterval;
    Input.RunStepInterval = controller->m_RunStepInterval;
}

void hv_PlayerNetwork::CurrentTPVGun(bool local) {
    // Acts only on a change. After a block has set currentGunID to -1, a held weapon 5 differs and
    // is shown again, while a CurNetGun of -1 matches and the models stay hidden.
    if (!gunManager || CurNetGun == currentGunID) return;
    const int wanted = local ? gunManager->GetCurrentGunID() : CurNetGun;
    hv_NetworkGun* shown = nullptr;
    for (const engine::Ref<hv_NetworkGun>& ref : NetworkGuns) {
        hv_NetworkGun* model = ref.get();
        if (!model) continue;
        // A model without its first-person weapon reads -1 too: it never stands for "no weapon".
        if (wanted < 0 || model->GetWeaponID() != wanted) {
            model->gameObject().SetActive(false);
            continue;
        }
        // The loop goes on after a match because the remaining models still have to be hidden. If
        // two models share an identifier, both are shown and the last one plays the shots.
        shown = model;
        // Read before activation, after which it would be true in every case; SetUpType is called
        // here only for a model that was already showing.
        const bool wasShown = model->gameObject().activeSelf();
        model->gameObject().SetActive(true);
        if (!local && wasShown) model->SetUpType();
    }
    // No model for the identifier (-1: none held): later shots are not played from a hidden one.
    if (!local) m_currentGun = shown ? engine::Ref<hv_NetworkGun>(*shown) : engine::Ref<hv_NetworkGun>();
}

engine::Transform* hv_PlayerNetwork::NetGunsRoot() {
    // The first entry stands for the whole list: its parent is returned as the root, so the models
    // are expected to share one parent.
    if (NetworkGuns.empty() || !NetworkGuns.front()) return nullptr;
    // When guns are not dropped, asking for the root also brings the models in line with the gun
    // manager's current weapon, subject to the change test in CurrentTPVGun.
    if (const hv_GameData* settings = GetGameData(); settings && !settings->DropGunOnDeath) CurrentTPVGun(true);
    return NetworkGuns.front()->transform().parent();
}

void hv_PlayerNetwork::SetNetworkWeapon(GunType type) {
    if (hv_PlayerAnimations* animations = Animations()) animations->SetNetworkWeapon(type);
}

void hv_PlayerNetwork::PlayFireAnimation(const std::string& state, int layer) {
    if (hv_PlayerAnimations* animations = Animations()) animations->PlayFireState(state, layer);
}

// ------------------------------------------------------------------------------------------------ stream

void hv_PlayerNetwork::OnNetworkSerialize(realtime::NetworkStream& stream, const realtime::MessageInfo& info) {
    if (stream.isWriting()) {
        // Sending does not rely on OnUpdate having run just before, so the movement is pulled
        // again for this record.
        PullMovement();
        PlayerStateRecord record;
        const engine::Transform& root = Root();
        record.position = root.localPosition();
        record.rotation = root.localRotation();
        record.headPosition = HeatTarget ? HeatTarget->position() : root.position();
        record.headRotation = HeatTarget ? HeatTarget->rotation() : root.rotation();
        record.state = Input.State;
        record.grounded = Input.isGrounded;
        // Without a gun manager -1 is sent, which CurrentTPVGun on the receiving side takes as no
        // weapon held.
        record.weaponID = gunManager ? gunManager->GetCurrentGunID() : -1;
        record.fpState = FPState;
        record.velocity = Input.Velocity;
        record.Write(stream, positionSettings, rotationSettings);
        return;
    }
    PlayerStateRecord record;
    // A refused record is dropped whole: nothing of it reaches ApplyRecord, and the copy continues
    // from the last accepted one.
    if (Refuse(PlayerStateRecord::Read(stream, positionSettings, rotationSettings, limits, record), "a state record",
               true))
        return;
    ApplyRecord(record, info);
    m_stats.Count(SyncRejection::None, true);
    WorldStats().Count(SyncRejection::None, true);
}

void hv_PlayerNetwork::ApplyRecord(const PlayerStateRecord& record, const realtime::MessageInfo& info) {
    const realtime::NetworkSystem& network = world().System<realtime::NetworkSystem>();
    if (positionSettings.synchronize) {
        // The checked values are packed again into a small stream, because the smoother reads from
        // a stream. Order and count matter: position first, then velocity only when
        // synchronizeVelocity is set, so the list holds one or two values.
        realtime::ValueArray values{realtime::ToRpcValue(record.position)};
        if (positionSettings.synchronizeVelocity) values.push_back(realtime::ToRpcValue(record.velocity));
        realtime::NetworkStream part = realtime::NetworkStream::ForReading(std::move(values));
        m_position.setSettings(positionSettings);
        m_position.Read(part, info, network.serverTime(), network.client().roundTripSeconds());
    }
    if (rotationSettings.synchronize) {
        realtime::NetworkStream part = realtime::NetworkStream::ForReading({realtime::ToRpcValue(record.rotation)});
        m_rotation.setSettings(rotationSettings);
        m_rotation.Read(part);
    }
    HeadPos = record.headPosition;
    HeadRot = record.headRotation;
    m_state = static_cast<int>(record.state);
    m_grounded = record.grounded;
    // Only stored here; UpdateCopy sees that it differs from currentGunID and switches the model
    // on a later frame.
    CurNetGun = record.weaponID;
    FPState = record.fpState;
    velocity = record.velocity;
    m_ReceivedNetworkUpdate = true;
}

bool hv_PlayerNetwork::Refuse(SyncRejection reason, const char* what, bool isRecord) {
    // A verdict of None is not counted here, so callers can pass the result of a check straight in
    // and return when this yields true. Accepted records are counted in OnNetworkSerialize
    // instead.
    if (reason == SyncRejection::None) return false;
    m_stats.Count(reason, isRecord);
    WorldStats().Count(reason, isRecord);
    WarnOnce(fmt::format("Player sync of '{}': {} refused ({})", gameObject().name(), what, ToString(reason)));
    return true;
}

bool hv_PlayerNetwork::FromOwner(const realtime::MessageInfo& info, const char* what) {
    const realtime::NetworkView* view = networkView();
    // An owner number of 0 is ruled out first; otherwise a sender numbered 0 would match a view
    // without an owner.
    if (view && view->ownerActorNumber() != 0 && info.sender.actorNumber() == view->ownerActorNumber()) return true;
    Refuse(SyncRejection::WrongSender, what, false);
    return false;
}

// ------------------------------------------------------------------------------------------------ calls

void hv_PlayerNetwork::SetWeaponBlocked(bool isBlocked) {
    // The flag is kept even without a ready room, so OnPlayerArrived can pass the current value on
    // later.
    isWeaponBlocked = isBlocked;
    if (realtime::NetworkView* view = networkView(); view && isRoomReady())
        view->RPC("RPCSetWBlocked", realtime::RpcTarget::Others, isBlocked);
}

void hv_PlayerNetwork::FireSync(int32_t m_type, const engine::Vector3& hitPosition, realtime::MessageInfo info) {
    // FromOwner does its own counting, and the short circuit skips the position check after it
    // fails, so one bad call is counted once.
    if (!FromOwner(info, "\"FireSync\"") || Refuse(CheckPosition(hitPosition, limits), "\"FireSync\"", false)) return;
    const std::optional<GunType> type = GunTypeFromInt(m_type);
    if (!type) {
        Refuse(SyncRejection::UnknownEnum, "\"FireSync\"", false);
        return;
    }
    // With no model shown for the current weapon the shot is dropped without a message.
    if (hv_NetworkGun* gun = CurrenGun()) RemoteWeaponCalls::Shot(*gun, *type, hitPosition, this);
}

void hv_PlayerNetwork::FireGrenadeRpc(float m_spread, const engine::Vector3& pos, const engine::Quaternion& rot,
                                      const engine::Vector3& angular, realtime::MessageInfo info) {
    constexpr const char* what = "\"FireGrenadeRpc\"";
    if (!FromOwner(info, what)) return;
    // The check gets this local copy, and the same copy is what the throw uses.
    engine::Quaternion rotation = rot;
    // Finiteness is tested before the range because a NaN compares false with any limit and would
    // pass the next test. Each later check runs only while the verdict is still None, so the first
    // failure is the reason reported.
    SyncRejection verdict = std::isfinite(m_spread) ? SyncRejection::None : SyncRejection::NotFinite;
    if (verdict == SyncRejection::None && std::fabs(m_spread) > limits.maxSpread) verdict = SyncRejection::OutOfRange;
    if (verdict == SyncRejection::None) verdict = CheckPosition(pos, limits);
    if (verdict == SyncRejection::None) verdict = CheckRotation(rotation);
    if (verdict == SyncRejection::None) verdict = CheckVelocity(angular, limits.maxAngularSpeed);
    if (Refuse(verdict, what, false)) return;
    if (hv_NetworkGun* gun = CurrenGun()) RemoteWeaponCalls::Throw(*gun, m_spread, pos, rotation, angular);
}

void hv_PlayerNetwork::SyncOffAmmoGrenade(bool active, realtime::MessageInfo info) {
    if (!FromOwner(info, "\"SyncOffAmmoGrenade\"")) return;
    hv_NetworkGun* gun = CurrenGun();
    if (!gun) {
        engine::Debug::LogError("Grenade is not active on TPS Player");
        return;
    }
    RemoteWeaponCalls::GrenadeInHand(*gun, active);
}

void hv_PlayerNetwork::RPCSetWBlocked(bool isBlocked, realtime::MessageInfo info) {
    if (!FromOwner(info, "\"RPCSetWBlocked\"")) return;
    isWeaponBlocked = isBlocked;
    if (isBlocked)
        for (const engine::Ref<hv_NetworkGun>& model : NetworkGuns)
            if (model) model->gameObject().SetActive(false);
    if (hv_PlayerAnimations* animations = Animations()) animations->OnWeaponBlock(isBlocked);
    // Makes the next unblocked update choose the model afresh, even if the weapon has not changed
    // since the block.
    currentGunID = -1;
}

void hv_PlayerNetwork::OnPlayerArrived(const realtime::Player&) {
    // Only the owner answers a newcomer, who missed earlier block calls. The call goes to all
    // others, so existing copies also receive it again and redo their model choice.
    if (isCopy()) return;
    if (realtime::NetworkView* view = networkView(); view && isRoomReady())
        view->RPC("RPCSetWBlocked", realtime::RpcTarget::Others, isWeaponBlocked);
}

}  // namespace game
