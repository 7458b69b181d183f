/*
 * Keeps one player's health on every client and carries a hit through to death, score and removal.
 * GetDamage() filters a hit and SendDamage() sends it to all copies, where SyncDamage() lowers
 * health. Only the victim's own client turns low health into a death: DecideDeath() sends
 * RpcDie(), and Die() then runs on each copy, with separate work for victim and killer. Outside a
 * room the same handlers are called directly. The flags dead and m_dieSent keep a death from being
 * handled twice, and pick-ups and regeneration send the resulting health, not the change.
 */
#include "game/player/PlayerHealthManager.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Mathf.h"
#include "engine/physics/CharacterController.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cameras/KillCam.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/match/GameManager.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/player/BodyPartManager.h"
#include "game/player/DamageCallChecks.h"
#include "game/player/KillFeed.h"
#include "game/ui/DamageIndicator.h"
#include "game/ui/UIReferences.h"
#include "game/weapons/GunManager.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcRegistry.h"

namespace game {

namespace {

// Without a game manager the match doesn't count as waiting, so damage isn't held back.
bool MatchWaiting() {
    const hv_GameManager* manager = hv_GameManager::Instance();
    return manager && manager->GameMatchState == MatchState::Waiting;
}

// Call info for handlers run directly outside a room. The sender is the local player, so
// SyncDamage() treats the call as its own.
realtime::MessageInfo LocalInfo() {
    realtime::MessageInfo info;
    info.sender = realtime::Network::localPlayer();
    return info;
}

// A player in the room named by actor number, for display: its nick name, else the name the call carried.
std::string AttackerName(int32_t actor, const std::string& carried) {
    if (actor > 0) {
        const realtime::NetworkPlayer player = realtime::Network::GetPlayer(actor);
        if (player && player.IsInRoom()) return player.NickName();
    }
    return carried;
}

}  // namespace

// Asked both when damage is sent and when it arrives, so a hit still on its way when the round
// ends changes nothing. A missing manager or timer doesn't count as over.
bool hv_PlayerHealthManager::RoundOver() {
    const hv_GameManager* manager = hv_GameManager::Instance();
    if (manager && (manager->GameFinish || manager->GameMatchState == MatchState::Finishing)) return true;
    const hv_MatchTimeManager* timer = hv_MatchTimeManager::Instance();
    return timer && timer->isFinish;
}

void hv_PlayerHealthManager::Awake() {
    hv_ManagedBehaviour::Awake();
    engine::World& world = engine::World::current();
    // The names must match the strings passed to view->RPC() in this class.
    realtime::RegisterRpc(world, "SyncDamage", &hv_PlayerHealthManager::SyncDamage);
    realtime::RegisterRpc(world, "RpcDie", &hv_PlayerHealthManager::RpcDie);
    realtime::RegisterRpc(world, "PickUpHealth", &hv_PlayerHealthManager::PickUpHealth);
    realtime::RegisterRpc(world, "RpcSyncHealth", &hv_PlayerHealthManager::RpcSyncHealth);
    // InvokeRepeating() and CancelInvoke() find these callbacks by name.
    DefineInvokable("OnProtectCount", [this] { OnProtectCount(); });
    DefineInvokable("MakeDamageRepeting", [this] { MakeDamageRepeting(); });
    if (!m_CharacterController) m_CharacterController = GetComponent<engine::CharacterController>();
    if (const hv_GameData* data = hv_GameData::Instance()) HealthRegeneration = data->HealthRegeneration;
    if (auto* ui = hv_UIReferences::Instance()) {
        DamageAlpha = ui->DamageOverlay();
        Indicator = ui->DamageIndicator();
    }
    // Set before Start(), which begins the countdown only if this is above 0.
    protecTime = SpawnProtectedTime;
    // Full health from creation, so the calls a late joiner replays before the first frame are not undone.
    health = maxHealth;
}

void hv_PlayerHealthManager::Start() {
    if (isLocalPlayer()) {
        hv_GameManager::Statics().isLocalAlive = true;
        if (auto* ui = hv_UIReferences::Instance()) {
            HealthTextUI = ui->HealthText();
            HealthBar = ui->HealthBar();
        }
        UpdateUI();
    }
    // Every copy counts down, not just the owner's, because GetDamage() tests protecTime on
    // whichever client reports the hit.
    if (protecTime > 0) InvokeRepeating("OnProtectCount", 1.0f, 1.0f);
    // Gives OnUpdate() a real starting point, so the first measured velocity isn't a jump from the
    // origin.
    m_lastPosition = transform().position();
    m_hasLastPosition = true;
}

void hv_PlayerHealthManager::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    // Only the local player's copy listens, so one damage event or pick-up isn't applied to every
    // body in the scene.
    if (!isLocalPlayer()) return;
    if (realtime::NetworkView* view = networkView()) hv_GameManager::Statics().LocalPlayerViewID = view->viewID();
    m_pickUpSub = hv_EventHandler::onPickUpItem().Add(*this, [this](int amount) { OnPickUp(amount); });
    m_roundEndSub = hv_EventHandler::OnRoundEnd().Add(*this, [this] { OnRoundEnd(); });
    m_damageSub = hv_EventHandler::OnDamage().Add(*this, [this](const DamageData& e) { GetDamage(e); });
    m_arrivedSub = hv_NetworkCallbacks::PlayerEnteredRoom().Add(
            *this, [this](const realtime::Player& player) { OnPlayerArrived(player); });
    // The handler sets sent only when damage really went out and otherwise leaves it as it was.
    // The view ID picks out the body that is meant.
    m_suicideSub = hv_EventHandler::onLocalSuicideRequest().Add(*this, [this](int32_t viewID, bool& sent) {
        const realtime::NetworkView* view = networkView();
        if (view && view->viewID() == viewID && Suicide()) sent = true;
    });
    isSuscribed = true;
}

void hv_PlayerHealthManager::OnDisable() {
    hv_ManagedBehaviour::OnDisable();
    // Tests the flag and not isLocalPlayer(), whose answer can change once the room has been left;
    // the handlers must come off either way.
    if (!isSuscribed) return;
    hv_EventHandler::onPickUpItem().Remove(m_pickUpSub);
    hv_EventHandler::OnRoundEnd().Remove(m_roundEndSub);
    hv_EventHandler::OnDamage().Remove(m_damageSub);
    hv_NetworkCallbacks::PlayerEnteredRoom().Remove(m_arrivedSub);
    hv_EventHandler::onLocalSuicideRequest().Remove(m_suicideSub);
    m_pickUpSub = m_roundEndSub = m_damageSub = m_arrivedSub = m_suicideSub = 0;
    isSuscribed = false;
}

// In a room the view's owner decides. Without a view or a room there is no owner to compare, so
// isMine() answers.
bool hv_PlayerHealthManager::isLocalPlayer() const {
    const realtime::NetworkView* view = networkView();
    if (!view || !realtime::Network::inRoom()) return isMine();
    return view->ownerActorNumber() == realtime::Network::localPlayer().actorNumber();
}

// Prefers the pelvis, which moves with the ragdoll, then the body's own transform. Null if there
// is no body.
engine::Transform* hv_PlayerHealthManager::CorpseTarget() const {
    hv_BodyPartManager* body = BodyManager.get();
    if (!body) return nullptr;
    const auto* rig = body->GetComponent<engine::HumanoidRig>();
    engine::Transform* pelvis = rig ? rig->GetBone(engine::HumanBodyBones::Hips) : nullptr;
    return pelvis ? pelvis : &body->transform();
}

// Without a view the player is taken to be the local one.
int32_t hv_PlayerHealthManager::OwnerActor() const {
    const realtime::NetworkView* view = networkView();
    return view ? view->ownerActorNumber() : realtime::Network::localPlayer().actorNumber();
}

Team hv_PlayerHealthManager::DamageTeam() const {
    return hv_Extensions::GetPlayerTeam(realtime::NetworkPlayer(OwnerActor()));
}

// ---- Damage entries ----

void hv_PlayerHealthManager::GetDamage(const DamageData& e) {
    // Falls pass on only the amount; GetFallDamage() fills in the attacker, origin and weapon
    // itself.
    if (e.Cause == DamageCause::FallDamage) {
        GetFallDamage(e.Damage);
        return;
    }
    // All of these must hold on the reporting client. A hit that is held back sends nothing, but
    // another player's body still flinches below.
    if (DamageEnabled && protecTime < 1 && !MatchWaiting() && !RoundOver() && !dead) {
        realtime::NetworkPlayer attacker;
        // A bot leaves the attacker empty. For other causes without an actor the local player is
        // credited, since this client reported the hit.
        if (e.Cause != DamageCause::Bot) attacker = e.Actor ? e.Actor : realtime::Network::localPlayer();
        SendDamage(e.Damage, e.From, e.Cause, e.Direction, e.isHeadShot, e.GunID, attacker);
        return;
    }
    if (!isLocalPlayer()) PlayHitReaction();
}

void hv_PlayerHealthManager::GetFallDamage(float damage) {
    if (protecTime >= 1 || MatchWaiting() || RoundOver() || dead) return;
    // The faller is named as the attacker, which is how SendDeathLine() later recognises the death
    // as self-inflicted.
    SendDamage(damage, LocalName(), DamageCause::FallDamage, FallOrigin(), false, FallWeaponID,
               realtime::Network::localPlayer());
}

engine::Vector3 hv_PlayerHealthManager::FallOrigin() const {
    // A point 5 units below and 1 unit behind the player.
    return transform().position() - transform().TransformDirection(engine::Vector3(0.0f, 5.0f, 1.0f));
}

void hv_PlayerHealthManager::SendDamage(float damage, const std::string& killer, DamageCause cause,
                                        const engine::Vector3& direction, bool headShot, int32_t weaponID,
                                        realtime::NetworkPlayer attacker) {
    // NaN needs the isfinite test, since it passes a plain "less than zero" check. Once subtracted
    // from health it would make every later comparison false, and the player could no longer die.
    if (!std::isfinite(damage) || damage < 0.0f || !DamageCallChecks::IsFinite(direction)) {
        engine::Debug::LogWarning("Damage with an unusable value not sent.");
        return;
    }
    damage = std::min(damage, DamageCallChecks::MaxDamage);
    // Counted once the values have passed and before either way of delivery, so Suicide() can tell
    // whether anything was sent.
    ++m_damageSends;
    realtime::NetworkView* view = networkView();
    if (!view || !realtime::Network::inRoom()) {
        SyncDamage(damage, killer, static_cast<int32_t>(cause), direction, headShot, weaponID, attacker, LocalInfo());
        return;
    }
    // Through the server: every copy, the sender's included, applies the damage in the server's one order.
    view->RPC("SyncDamage", realtime::RpcTarget::AllViaServer, damage, killer, static_cast<int32_t>(cause), direction,
              headShot, weaponID, attacker);
}

// Returns true only if damage was sent. GetDamage() reports nothing itself, so the send counter is
// compared before and after: under spawn protection, for example, it stays the same and the result
// is false.
bool hv_PlayerHealthManager::Suicide() {
    if (!hv_GameManager::Statics().isLocalAlive && realtime::Network::inRoom()) return false;
    DamageData data;
    data.Damage = SuicideDamage;
    data.From = LocalName();
    data.Direction = transform().position();
    const int sendsBefore = m_damageSends;
    GetDamage(data);
    return m_damageSends != sendsBefore;
}

// The first hit lands at once and the rest follow every "each" seconds: damage 5 with each 2 hits
// at 0, 2, 4 s and so on until cancelled. Cancelling first makes a second call replace the running
// series instead of adding to it.
void hv_PlayerHealthManager::DoRepetingDamage(int damage, int each, const DamageData& info) {
    m_RepetingDamage = damage;
    RepetingDamageInfo = info;
    CancelInvoke("MakeDamageRepeting");
    MakeDamageRepeting();
    InvokeRepeating("MakeDamageRepeting", static_cast<float>(each), static_cast<float>(each));
}

void hv_PlayerHealthManager::MakeDamageRepeting() {
    DamageData data;
    if (RepetingDamageInfo) {
        data = *RepetingDamageInfo;
    } else {
        data.Cause = DamageCause::Map;
        data.Direction = engine::Vector3::zero();
    }
    // The repeating amount replaces whatever damage the stored info held. Each tick passes through
    // GetDamage(), so protection or a finished round also stops single ticks.
    data.Damage = static_cast<float>(m_RepetingDamage);
    GetDamage(data);
}

void hv_PlayerHealthManager::CancelRepetingDamage() { CancelInvoke("MakeDamageRepeting"); }

// From here on GetDamage() sends nothing from this copy except fall damage, which RoundOver()
// governs.
void hv_PlayerHealthManager::OnRoundEnd() { DamageEnabled = false; }

// ---- Applying damage ----

void hv_PlayerHealthManager::SyncDamage(float damage, const std::string& killer, int32_t cause,
                                        const engine::Vector3& m_direction, bool isHeatShot, int32_t weaponID,
                                        realtime::NetworkPlayer m_sender, const realtime::MessageInfo& info) {
    // True also for the direct call outside a room, whose info comes from LocalInfo().
    const bool fromHere = info.sender.actorNumber() == realtime::Network::localPlayer().actorNumber();
    DamageCall call{damage,
                    cause,
                    m_direction,
                    weaponID,
                    m_sender.actorNumber(),
                    info.sender.actorNumber(),
                    OwnerActor(),
                    realtime::Network::masterClient().actorNumber()};
    // A failed check drops only calls that came from another client.
    if (std::optional<DamageCallRejection> refused = DamageCallChecks::Check(call); refused && !fromHere) {
        DamageCallChecks::Count(*refused);
        engine::Debug::LogWarningFormat("SyncDamage from actor {} refused: {}.", info.sender.actorNumber(),
                                        ToString(*refused));
        return;
    }
    // Hits can still arrive after death or the end of the round; they must not touch health or the
    // last attacker any more.
    if (dead || RoundOver()) return;
    const bool local = isLocalPlayer();
    // Only the victim's own client keeps the protection: it decides death, so the copies follow it.
    if (local && protecTime > 0) return;
    // A cause number that matches no known cause is handled as damage by a player.
    const DamageCause damageCause = DamageCauseFromInt(cause).value_or(DamageCause::Player);
    // Bots have no actor number. The 0 also makes the name below come from the call and not from
    // the room's player list.
    const int32_t attacker = damageCause == DamageCause::Bot ? 0 : m_sender.actorNumber();

    // Runs before the subtraction, so DamageUI() sees the health from before this hit. The victim
    // gets the screen effect, the attacker's client the hit marker, and each copy plays the sound.
    if (DamageEnabled && health >= 0.0f) {
        if (local) {
            DamageUI(damage, m_direction);
        } else if (m_sender && m_sender.actorNumber() == realtime::Network::localPlayer().actorNumber()) {
            if (auto* ui = hv_UIReferences::Instance()) ui->OnHit();
        }
        PlayDamageSound(damageCause);
    }
    if (health > 0.0f) {
        // Recorded on every hit, because DecideDeath() names the last attacker as the killer.
        lastDamageGiverNumber = attacker;
        lastDamageGiverActor = attacker ? AttackerName(attacker, killer) : killer;
        health -= damage;
        if (local)
            UpdateUI();
        else
            PlayHitReaction();
    }
    // Anything below 1 is death, in line with the display, which rounds down: 30 health minus 29.5
    // leaves 0.5, shown as 0. Other copies just stay at zero and wait for RpcDie().
    if (health < 1.0f) {
        health = 0.0f;
        if (local) DecideDeath(damageCause, weaponID, isHeatShot, m_direction);
    }
}

void hv_PlayerHealthManager::DecideDeath(DamageCause cause, int32_t gunID, bool isHeadshot,
                                         const engine::Vector3& hitPos) {
    // More hits can arrive between sending the death and RpcDie() setting dead. This flag keeps
    // them from announcing it again.
    if (m_dieSent) return;
    m_dieSent = true;
    // Cleared before the event fires, so its listeners already find the local player dead.
    hv_GameManager::Statics().isLocalAlive = false;
    hv_EventHandler::PlayerLocalDeathEvent();
    realtime::NetworkView* view = networkView();
    if (!view || !realtime::Network::inRoom()) {
        RpcDie(lastDamageGiverActor, lastDamageGiverNumber, static_cast<int32_t>(cause), gunID, isHeadshot, hitPos,
               LocalInfo());
        return;
    }
    // Reliable and buffered until the body's network destroy: one death, announced by its one authority.
    view->RPC("RpcDie", realtime::RpcTarget::AllBuffered, lastDamageGiverActor, lastDamageGiverNumber,
              static_cast<int32_t>(cause), gunID, isHeadshot, hitPos);
}

void hv_PlayerHealthManager::RpcDie(const std::string& killer, int32_t killerActor, int32_t cause, int32_t gunID,
                                    bool isHeadshot, const engine::Vector3& hitPos, const realtime::MessageInfo& info) {
    // Without a view there is no owner to look up, so the sender counts as the owner.
    const int32_t owner = networkView() ? OwnerActor() : info.sender.actorNumber();
    if (std::optional<DamageCallRejection> refused =
                DamageCallChecks::CheckDeath(cause, hitPos, info.sender.actorNumber(), owner)) {
        // Outside a room the call comes straight from DecideDeath(), so a refusal is ignored there
        // and the death goes ahead.
        if (realtime::Network::inRoom()) {
            DamageCallChecks::Count(*refused);
            engine::Debug::LogWarningFormat("RpcDie from actor {} refused: {}.", info.sender.actorNumber(),
                                            ToString(*refused));
            return;
        }
    }
    // A repeated call must not run Die() again, which would count a second kill or death.
    if (dead) return;
    // Brings this copy to zero even if it missed some of the hits.
    health = 0.0f;
    lastDamageGiverActor = killer;
    lastDamageGiverNumber = killerActor;
    Die(killer, killerActor, isHeadshot, DamageCauseFromInt(cause).value_or(DamageCause::Player), gunID, hitPos);
}

// Runs on every copy. The body part is shared: capsule off, ragdoll loose, remaining children
// hidden. After that the killer's client only books the kill, the victim's client does the death
// count, camera, feed line, weapon drop and removal, and other clients stop.
void hv_PlayerHealthManager::Die(const std::string& killer, int32_t killerActor, bool isHeadshot, DamageCause cause,
                                 int32_t gunID, const engine::Vector3& hitPos) {
    // Set first, since damage, health updates and regeneration all stop on this flag.
    dead = true;
    engine::CharacterController* capsule = m_CharacterController.get();
    if (capsule) capsule->setEnabled(false);
    const bool local = isLocalPlayer();
    const hv_GameData* data = hv_GameData::Instance();
    if (hv_BodyPartManager* body = BodyManager.get()) {
        if (local) {
            body->SetLocalRagdoll(hitPos, nullptr, capsule ? capsule->velocity() : engine::Vector3::zero());
        } else {
            // A remote copy uses the speed OnUpdate() worked out from its position changes, so the
            // ragdoll carries on in the direction the body was moving.
            body->Velocity = m_observedVelocity;
            body->Ragdolled(hitPos, true);
        }
    }
    // The ragdoll is detached by now, so it stays active.
    for (int i = 0; i < transform().childCount(); ++i)
        if (engine::Transform* child = transform().GetChild(i)) child->gameObject().SetActive(false);

    // Starts as the cause's name. Only for player, bot and explosion damage is gunID looked up as
    // a weapon; a fall keeps the cause's name.
    std::string weapon(ToString(cause));
    if (data && (cause == DamageCause::Player || cause == DamageCause::Bot || cause == DamageCause::Explosion))
        weapon = data->GetWeapon(gunID).Name;

    const int32_t localActor = realtime::Network::localPlayer().actorNumber();
    if (!local) {
        // Above 0 leaves out bots, and the owner test leaves out players who killed themselves. A
        // single client passes, so the kill is counted once.
        if (killerActor > 0 && killerActor == localActor && killerActor != OwnerActor())
            AddKill(isHeadshot, weapon, gunID);
        return;
    }
    AddDeath();
    if (hv_BodyPartManager* body = BodyManager.get()) body->gameObject().setName("YOU");
    // The kill camera is optional: with no template name, or none registered under it, the death
    // goes on without one.
    if (!KillCamTemplate.empty() && engine::World::current().templates().Has(KillCamTemplate)) {
        if (engine::GameObject* camera =
                    engine::Instantiate(KillCamTemplate, transform().position(), transform().rotation())) {
            if (hv_BodyPartManager* body = BodyManager.get()) body->KillCameraCache = *camera;
            if (auto* killCam = camera->GetComponent<hv_KillCam>())
                killCam->SetTarget(realtime::NetworkPlayer(killerActor), cause, killer, CorpseTarget());
        }
    }
    if (auto* ui = hv_UIReferences::Instance()) ui->OnKillCam(true, killer, gunID);
    SendDeathLine(killer, killerActor, isHeadshot, cause, gunID);
    // The children were switched off above, so the search passes true to include inactive objects.
    if (data && data->DropGunOnDeath)
        if (hv_GunManager* guns = GetComponentInChildren<hv_GunManager>(true)) guns->ThrwoCurrent(true);
    StartCoroutine(RemoveAfterDeath());
}

void hv_PlayerHealthManager::SendDeathLine(const std::string& killer, int32_t killerActor, bool isHeadshot,
                                           DamageCause cause, int32_t gunID) {
    hv_KillFeed* feed = hv_KillFeed::Instance();
    if (!feed) return;
    const realtime::NetworkPlayer local = realtime::Network::localPlayer();
    const Team localTeam = hv_Extensions::GetPlayerTeam(local);
    // Attacker 0 normally means nobody else was involved, so it counts as self-inflicted. Bots
    // also carry 0 and have to be excluded first.
    const bool self = cause != DamageCause::Bot && (killerActor == 0 || killerActor == local.actorNumber());
    if (self) {
        feed->SendTeamHighlightMessage(LocalName(),
                                       cause == DamageCause::FallDamage ? hv_GameTexts::DeathByFall
                                                                        : hv_GameTexts::CommittedSuicide,
                                       localTeam);
    } else if (cause == DamageCause::Bot) {
        // A bot has no player entry to read a team from, so the line is sent with the victim's
        // team.
        feed->SendKillMessageEvent(killer, gameObject().name(), gunID, localTeam, isHeadshot);
    } else {
        // The victim's client sends the line: it is the one client that decided this death.
        const Team killerTeam = hv_Extensions::GetPlayerTeam(realtime::NetworkPlayer(killerActor));
        feed->SendKillMessageEvent(killer, gameObject().name(), gunID, killerTeam, isHeadshot);
    }
}

// Runs on the killer's client but on the victim's object, so gameObject().name() is the one killed
// and DamageTeam() is the victim's team.
void hv_PlayerHealthManager::AddKill(bool isHeadshot, const std::string& m_weapon, int32_t gunID) {
    (void)gunID;
    const realtime::NetworkPlayer local = realtime::Network::localPlayer();
    // A team-mate's death is no kill: no count, no score, no point for the team.
    if (!isOneTeamModeUpdate() && DamageTeam() == hv_Extensions::GetPlayerTeam(local)) return;
    hv_Extensions::PostKill(local, 1);
    const hv_GameData* data = hv_GameData::Instance();
    // Without game data the kill still counts but scores 0. With rewards of 100 and 25, say, a
    // head shot posts 125.
    int score = data ? data->ScoreReward.ScorePerKill : 0;
    if (isHeadshot && data) score += data->ScoreReward.ScorePerHeadShot;
    KillInfo info;
    info.Killer = LocalName();
    info.Killed = gameObject().name();
    info.KillMethod = m_weapon;
    info.byHeadShot = isHeadshot;
    hv_EventHandler::FireLocalKillEvent(info);
    hv_Extensions::PostScore(local, score);
    if (hv_GameManager* manager = hv_GameManager::Instance()) manager->OnLocalPlayerKill();
}

// Reached only on the victim's client, so each death is posted once.
void hv_PlayerHealthManager::AddDeath() { hv_Extensions::PostDeaths(realtime::Network::localPlayer(), 1); }

engine::Routine hv_PlayerHealthManager::RemoveAfterDeath() {
    co_await engine::WaitForSeconds(RemovalDelay);
    // Tested after the wait, because the room may have been left in the meantime. In a room the
    // network destroy removes the body for everyone; otherwise only the local object is there to
    // remove.
    if (realtime::Network::inRoom() && networkView())
        realtime::Network::Destroy(gameObject());
    else
        engine::Destroy(gameObject());
}

// ---- Health from the owner ----

void hv_PlayerHealthManager::OnPickUp(int amount) {
    // Capped at the maximum: 90 plus 25 gives 100 if maxHealth is 100. The new total is sent, not
    // the amount, so a copy that was out of step is corrected, and buffering passes it to later
    // joiners.
    health = std::min(health + static_cast<float>(amount), maxHealth);
    UpdateUI();
    if (realtime::NetworkView* view = networkView(); view && realtime::Network::inRoom())
        view->RPC("PickUpHealth", realtime::RpcTarget::OthersBuffered, health);
}

// Takes over the total the owner sent, for pick-ups and regeneration alike.
void hv_PlayerHealthManager::PickUpHealth(float t_amount, const realtime::MessageInfo& info) {
    if (std::optional<DamageCallRejection> refused =
                DamageCallChecks::CheckHealth(t_amount, info.sender.actorNumber(), OwnerActor())) {
        DamageCallChecks::Count(*refused);
        return;
    }
    // A total that arrives late must not give a dead body health again.
    if (dead) return;
    health = std::min(t_amount, maxHealth);
}

void hv_PlayerHealthManager::RpcSyncHealth(float _h, const realtime::MessageInfo& info) {
    // Handles the call only if it was addressed to this object's own view.
    if (info.view != networkView()) return;
    if (std::optional<DamageCallRejection> refused =
                DamageCallChecks::CheckHealth(_h, info.sender.actorNumber(), OwnerActor())) {
        DamageCallChecks::Count(*refused);
        return;
    }
    if (dead) return;
    health = std::min(_h, maxHealth);
}

// SyncDamage calls aren't buffered, so a newcomer has missed earlier hits. Only the owner's copy
// subscribes to arrivals, so the newcomer gets one value per player, and nobody else is sent it.
void hv_PlayerHealthManager::OnPlayerArrived(const realtime::Player& newPlayer) {
    if (realtime::NetworkView* view = networkView())
        view->RPC("RpcSyncHealth", realtime::NetworkPlayer(newPlayer.actorNumber), health);
}

// ---- Per frame ----

void hv_PlayerHealthManager::OnUpdate() {
    const float dt = engine::Time::deltaTime();
    if (!isLocalPlayer()) {
        const engine::Vector3 position = transform().position();
        // Movement since the last frame over its duration: 0.1 units in 0.02 s gives 5 per second.
        // The dt test avoids dividing by zero while time stands still. Die() hands the result to
        // the ragdoll.
        if (m_hasLastPosition && dt > 0.0f) m_observedVelocity = (position - m_lastPosition) / dt;
        m_lastPosition = position;
        m_hasLastPosition = true;
        return;
    }
    if (dead) return;
    RegenerateHealth();
    if (engine::CanvasGroup* overlay = DamageAlpha.get()) {
        // damageAlphaValue works as a timer that loses 1 per second. While it lasts the overlay
        // eases towards it; once used up, the overlay is cleared.
        if (damageAlphaValue <= 0.0f) {
            overlay->setAlpha(0.0f);
        } else {
            overlay->setAlpha(engine::Mathf::Lerp(overlay->alpha(), damageAlphaValue, dt * 6.0f));
            damageAlphaValue -= dt;
        }
    }
}

void hv_PlayerHealthManager::RegenerateHealth() {
    // At full health nothing is counted, sent or redrawn.
    if (!HealthRegeneration || health >= maxHealth) return;
    const float dt = engine::Time::deltaTime();
    // The delay set by the last hit has to run out first. It drains at 1.15 per second, so 4.6
    // lasts 4 s; after that health rises by RegenerationSpeed per second.
    if (TimeToRegenerate <= 0.0f)
        health += dt * RegenerationSpeed;
    else
        TimeToRegenerate -= dt * 1.15f;
    const double now = engine::Time::time();
    if (now - nextHealthSend > HealthSendInterval) {
        nextHealthSend = now + HealthSendInterval;
        // Not buffered, unlike a pick-up: a later total replaces this one, and newcomers get
        // theirs from OnPlayerArrived().
        if (realtime::NetworkView* view = networkView(); view && realtime::Network::inRoom())
            view->RPC("PickUpHealth", realtime::RpcTarget::Others, health);
    }
    UpdateUI();
}

void hv_PlayerHealthManager::DamageUI(float damage, const engine::Vector3& direction) {
    // A hit of 20 at full health adds 4, which OnUpdate() uses up in about 4 s. Hits add up, and
    // health already lost adds a little more.
    damageAlphaValue += ((maxHealth - health) * engine::Time::deltaTime() * engine::Mathf::PI + damage) * 0.2f;
    if (damageShakerPresent) hv_EventHandler::DoPlayerCameraShake(damageShakerPresent, "damage", 1.0f);
    if (hv_DamageIndicator* indicator = Indicator.get()) indicator->AttackFrom(direction);
    // Each hit restarts the wait before regeneration.
    TimeToRegenerate = StartRegenerateIn;
}

void hv_PlayerHealthManager::UpdateUI() {
    // The bar is scaled to 100 points: health 45 fills 0.45 of it and mixes red and green by the
    // same share. The number is rounded down, so 45.9 reads 45.
    const float fraction = engine::Mathf::Clamp(health, 0.0f, 900.0f) * 0.01f;
    CurColor = engine::Color::Lerp(engine::Color::red(), engine::Color::green(), fraction);
    if (engine::Text* text = HealthTextUI.get())
        text->setText(fmt::format("<color=#{0}>{1}<size=12>/{2}</size></color>", engine::ToHtmlStringRGB(CurColor),
                                  static_cast<int>(std::floor(health)), static_cast<int>(maxHealth)));
    if (engine::Image* bar = HealthBar.get()) {
        bar->setFillAmount(fraction);
        bar->setColor(CurColor);
    }
}

// Called once a second from Start(). With a start value of 3 it reports 2, 1 and 0 to the local
// player's display, then stops itself; damage gets through again from 0 on.
void hv_PlayerHealthManager::OnProtectCount() {
    --protecTime;
    if (isLocalPlayer())
        if (auto* ui = hv_UIReferences::Instance()) ui->OnSpawnCount(protecTime);
    if (protecTime <= 0) CancelInvoke("OnProtectCount");
}

void hv_PlayerHealthManager::PlayDamageSound(DamageCause cause) {
    const bool injury = cause == DamageCause::FallDamage || cause == DamageCause::Fire;
    const std::vector<std::shared_ptr<engine::AudioClip>>& clips = injury ? InjuredSounds : HitsSound;
    // Must come before the random pick, which needs at least one entry. The upper bound is
    // exclusive, so the index stays inside the list.
    if (clips.empty()) return;
    const auto& clip = clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
    if (clip) engine::AudioSource::PlayClipAtPoint(clip, transform().position(), 1.0f);
}

void hv_PlayerHealthManager::PlayHitReaction() {
    // The third-person body plays "Left Hit" or "Right Hit" on its animation layer 2, when it has the states.
    hv_BodyPartManager* body = BodyManager.get();
    engine::Animator* animator = body ? body->m_Animator.get() : nullptr;
    // Copies without a body or with a switched-off animator show no reaction.
    if (!animator || !animator->isActiveAndEnabled()) return;
    const char* state = engine::Random::Range(0, 2) == 0 ? "Left Hit" : "Right Hit";
    if (animator->HasState(2, state)) animator->Play(state, 2, 0.0f);
}

}  // namespace game
