/*
 * Takes hits on a bot, keeps its health in step across the clients and turns a fatal hit into one
 * credited death. A hit enters through DoDamage, which filters it and sends it through the server;
 * RpcDoDamage then subtracts it on each copy. While health stays at 1 or more, the copy with
 * authority may switch the bot's target; below that it announces RpcBotDie, and Die runs the death
 * and hands out the credit. Health, dead and the agent's death flag are what these steps check to
 * refuse hits that come too late.
 */
#include "game/bots/AIShooterHealth.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/bots/AIAnimation.h"
#include "game/bots/AIMananger.h"
#include "game/bots/AIShooterAgent.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/player/KillFeed.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"

namespace game {

hv_AIShooterAgent* hv_AIShooterHealth::Agent() {
    if (!m_agent)
        if (hv_AIShooterAgent* agent = gameObject().GetComponent<hv_AIShooterAgent>()) m_agent = *agent;
    return m_agent.get();
}

namespace {

constexpr size_t MaxWeaponName = 64;
// With the target 20 m away, an attacker at 12 m replaces it (8 > 7); one at 13 m does not, since
// the difference must exceed 7.
constexpr float RetargetCloser = 7.0f;  // m an attacker must be closer than the target to replace it

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// The bot whose networked view is `viewID` among this scene's bots (dead ones included); null for none.
hv_AIShooterAgent* BotByView(int viewID) {
    if (const hv_AIMananger* manager = hv_AIMananger::Instance())  // the master's live bots first
        if (hv_AIShooterAgent* bot = manager->GetBot(viewID)) return bot;
    // Reached without a manager or when its list misses the ID. Bots already being destroyed are
    // skipped, so a caller does not get one that is on its way out.
    for (hv_AIShooterAgent* bot : engine::FindObjectsOfType<hv_AIShooterAgent>(true))
        if (bot->networkView() && bot->networkView()->viewID() == viewID && !bot->gameObject().isDestroying())
            return bot;
    return nullptr;
}

}  // namespace

void hv_AIShooterHealth::Awake() {
    // These strings must match the names given to view->RPC, or the calls find no handler.
    RegisterRpc("RpcDoDamage", &hv_AIShooterHealth::RpcDoDamage);
    RegisterRpc("RpcBotDie", &hv_AIShooterHealth::RpcBotDie);
    RegisterRpc("RpcSync", &hv_AIShooterHealth::RpcSync);
    if (hv_AIAnimation* anim = gameObject().GetComponentInChildren<hv_AIAnimation>(true)) m_anim = *anim;
}

void hv_AIShooterHealth::OnEnable() {
    // The ID is kept so that OnDisable can remove the handler; otherwise each enable would add
    // another one.
    m_arrivedSub = hv_NetworkCallbacks::PlayerEnteredRoom().Add(
            *this, [this](const realtime::Player& p) { OnPlayerArrived(p); });
}

void hv_AIShooterHealth::OnDisable() {
    hv_NetworkCallbacks::PlayerEnteredRoom().Remove(m_arrivedSub);
    m_arrivedSub = 0;
}

void hv_AIShooterHealth::OnPlayerArrived(const realtime::Player& player) {
    // Damage calls are not buffered, so a newcomer would still show full health for a wounded bot.
    // A dead bot needs no sync, because its RpcBotDie is sent buffered.
    if (!realtime::Network::isMasterClient() || dead) return;
    if (realtime::NetworkView* view = networkView())
        view->RPC("RpcSync", realtime::NetworkPlayer(player.actorNumber), int32_t(Health));
}

void hv_AIShooterHealth::RpcSync(int32_t _health, const realtime::MessageInfo& info) {
    // Only the master's word counts, and a sync that lands after the death must not put health
    // back.
    if (info.sender != realtime::Network::masterClient() || _health < 0 || _health > 100 || dead) return;
    Health = _health;
}

void hv_AIShooterHealth::DoDamage(int damage, const std::string& weaponName, const engine::Vector3& direction,
                                  int viewID, bool fromBot, Team team, bool isHeadShot) {
    const hv_AIShooterAgent* agent = Agent();
    if (dead || !agent || agent->death || damage < 0) return;
    // The team is not part of RpcDoDamage, so friendly fire can be judged only here, before
    // sending.
    if (GetGameModeUpdated() == GameMode::TDM && team == agent->AITeam) return;
    realtime::NetworkView* view = networkView();
    if (view && realtime::Network::inRoom()) {
        // The sender gets this call back from the server as well, so the damage must not also be
        // applied here, or it would count twice.
        view->RPC("RpcDoDamage", realtime::RpcTarget::AllViaServer, int32_t(damage), weaponName, direction,
                  int32_t(viewID), fromBot, isHeadShot);
        return;
    }
    RpcDoDamage(damage, weaponName, direction, viewID, fromBot, isHeadShot, realtime::MessageInfo{});
}

void hv_AIShooterHealth::RpcDoDamage(int32_t damage, const std::string& weaponName, const engine::Vector3& direction,
                                     int32_t viewID, bool fromBot, bool ishead, const realtime::MessageInfo& info) {
    (void)info;
    if (damage < 0 || damage > MaxDamage || weaponName.size() > MaxWeaponName || !Finite(direction)) return;
    hv_AIShooterAgent* agent = Agent();
    // Between the fatal hit and the arrival of RpcBotDie, dead is still false but Health is
    // already 0 or less. Hits in that gap stop here and leave LastActorEnemy on the killer.
    if (dead || !agent || agent->death || Health <= 0) return;
    Health -= damage;
    // A different attacker ends the grudge against the previous one; Retarget below may set the
    // flag again for the new one.
    if (viewID != LastActorEnemy) agent->personal = false;
    LastActorEnemy = viewID;
    const bool owner = agent->HasAuthority();
    if (owner) agent->OnGetHit(direction);
    if (hv_AIMananger* manager = hv_AIMananger::Instance(); manager && owner && fromBot)
        if (hv_AIShooterAgent* shooter = BotByView(viewID)) manager->NoteHit(shooter->AIName(), ishead);
    // From 100, a hit of 60 leaves 40 and the bot flinches; a second one gives -20 and falls
    // through to the death. The flinch is skipped there because Die starts the ragdoll.
    if (Health >= 1) {
        if (owner) Retarget(viewID);
        if (hv_AIAnimation* anim = m_anim.get()) anim->OnGetHit();
        return;
    }
    // The owner alone decides the death, so two crossing fatal hits credit one killer.
    if (!owner || m_deathSent) return;
    m_deathSent = true;
    realtime::NetworkView* view = networkView();
    if (view && realtime::Network::inRoom())
        view->RPC("RpcBotDie", realtime::RpcTarget::AllBufferedViaServer, int32_t(viewID), fromBot, weaponName, ishead,
                  direction);
    else
        Die(viewID, fromBot, weaponName, ishead, direction);
}

// Picks the attacker as a possible new target. The view ID is looked up among the game manager's
// actors first, then among the bots, where the aim point is preferred over the root.
void hv_AIShooterHealth::Retarget(int viewID) {
    hv_AIShooterAgent* agent = Agent();
    const hv_GameManager* manager = hv_GameManager::Instance();
    engine::Transform* attacker = manager ? manager->FindActor(viewID) : nullptr;
    if (!attacker)
        if (hv_AIShooterAgent* bot = BotByView(viewID))
            attacker = bot->AimTarget ? bot->AimTarget.get() : &bot->transform();
    // Roots are compared because an attacker may be given by its aim point, which would differ
    // from this transform even when the bot hurt itself.
    if (!agent || !attacker || &attacker->root() == &transform().root()) return;
    engine::Transform* current = agent->Target.get();
    const engine::Vector3 here = transform().position();
    // A bot without a target takes the attacker at any distance; one with a target changes only
    // for a clearly closer attacker.
    if (!current) {
        agent->GetTarget(*attacker);
        agent->personal = true;
    } else if (&current->root() != &attacker->root() &&
               engine::Vector3::Distance(here, current->position()) -
                               engine::Vector3::Distance(here, attacker->position()) >
                       RetargetCloser) {
        agent->GetTarget(*attacker);
        agent->personal = true;
    }
}

void hv_AIShooterHealth::RpcBotDie(int32_t viewID, bool fromBot, const std::string& weaponName, bool ishead,
                                   const engine::Vector3& direction, const realtime::MessageInfo& info) {
    if (info.sender != realtime::Network::masterClient() && info.sender != realtime::Network::localPlayer()) return;
    if (weaponName.size() > MaxWeaponName || !Finite(direction)) return;
    Die(viewID, fromBot, weaponName, ishead, direction);
}

void hv_AIShooterHealth::Die(int viewID, bool fromBot, const std::string& weaponName, bool ishead,
                             const engine::Vector3& direction) {
    hv_AIShooterAgent* agent = Agent();
    // The dead flag makes a repeated death call harmless: ragdoll, credit and respawn run once per
    // copy.
    if (dead || !agent) return;
    dead = true;
    // A copy whose Health is still positive, such as one that joined late, is brought to 0, while
    // an overkill value like -20 stays.
    Health = std::min(Health, 0);
    agent->death = true;
    if (engine::NavMeshAgent* nav = agent->Agent.get(); nav && nav->isActiveAndEnabled()) nav->setIsStopped(true);
    gameObject().setName(agent->AIName() + " (die)");
    if (hv_AIAnimation* anim = m_anim.get()) anim->Ragdolled(direction);

    // Each client compares the killer's view ID with its own player's, so just the killer's client
    // posts the kill and score.
    if (!fromBot && viewID == hv_GameManager::Statics().LocalPlayerViewID) CreditLocalKill(weaponName, ishead);
    const bool owner = agent->HasAuthority();
    // Beyond this point the match records change, so a single copy may go on; otherwise each
    // client would record the same death.
    if (!owner) return;
    if (fromBot) CreditBotKill(viewID, weaponName, ishead);
    hv_AIMananger* manager = hv_AIMananger::Instance();
    if (manager) {
        manager->SetBotDeath(agent->AIName());
        manager->NoteKillPosition(transform().position(), agent->AITeam, agent->AIName());
        manager->OnBotDeath(*agent);
    }
    if (realtime::NetworkView* view = agent->networkView(); view && realtime::Network::inRoom())
        view->RPC("DestroyRpc", realtime::RpcTarget::AllBuffered, direction);
}

void hv_AIShooterHealth::CreditLocalKill(const std::string& weaponName, bool ishead) {
    const hv_AIShooterAgent* agent = Agent();
    const realtime::NetworkPlayer local = realtime::Network::localPlayer();
    const Team team = hv_Extensions::GetPlayerTeam(local);
    const hv_GameData* data = hv_GameData::Instance();
    const int gunID = data ? data->GetWeaponID(weaponName) : -1;
    if (hv_KillFeed* feed = hv_KillFeed::Instance())
        feed->SendKillMessageEvent(LocalName(), agent->AIName(), gunID, team, ishead);
    hv_Extensions::PostKill(local, 1);
    // Without game data the kill still counts but is worth 0. If a kill gave 50 and a headshot 25,
    // a headshot kill would post 75.
    int score = data ? data->ScoreReward.ScorePerKill : 0;
    hv_GameManager* manager = hv_GameManager::Instance();
    if (ishead) {
        if (data) score += data->ScoreReward.ScorePerHeadShot;
        if (manager) manager->Headshots += 1;
    }
    hv_Extensions::PostScore(local, score);
    KillInfo info;
    info.Killer = LocalName();
    info.Killed = agent->AIName();
    info.KillMethod = weaponName;
    info.byHeadShot = ishead;
    hv_EventHandler::FireLocalKillEvent(info);
    if (manager) manager->SetPoint(1, GameMode::TDM, team);
}

void hv_AIShooterHealth::CreditBotKill(int viewID, const std::string& weaponName, bool ishead) {
    hv_AIMananger* manager = hv_AIMananger::Instance();
    hv_AIShooterAgent* killer = BotByView(viewID);
    // Die has already returned if Agent() is null, so a killer that was not found cannot be
    // mistaken for a suicide.
    if (killer == Agent()) {  // its own grenade: no kill for anyone
        if (manager) manager->Suicides += 1;
        return;
    }
    const std::string killerName = killer ? killer->AIName() : std::string("Unknown");
    // A killer that is not found is still recorded under "Unknown"; the kill feed and headshot
    // note need a real bot and are skipped.
    if (manager) manager->SetBotKill(killerName);
    if (!killer) {
        engine::Debug::Log("Bot can't be found");
        return;
    }
    if (manager) manager->NoteHeadShotKill(killerName, ishead);
    const hv_GameData* data = hv_GameData::Instance();
    if (hv_KillFeed* feed = hv_KillFeed::Instance())
        feed->SendKillMessageEvent(killerName, Agent()->AIName(), data ? data->GetWeaponID(weaponName) : -1,
                                   killer->AITeam, ishead);
    killer->KillTheTarget();
}

}  // namespace game
