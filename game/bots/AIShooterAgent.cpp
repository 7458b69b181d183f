/*
 * Runs one bot of a networked match, with the thinking done on the client holding `m_authority`
 * and the other clients replaying the streamed pose. There, `UpdateList()` refreshes the enemy
 * list on a timer, `OnSlowUpdate()` picks or drops a target and patrols, and `OnUpdate()` reacts
 * to a held target each frame by following, covering, strafing or firing. Both ticks share
 * `Target`, `AgentState` and the cover timers, so a change to one of these reaches both. Movement
 * goes through `SetDestination()`, `setSpeed()` and `SetCrouch()`. A client that becomes master
 * calls in through `TakeAuthority()`, which wakes the navigation agent and then runs `Init()`.
 */
#include "game/bots/AIShooterAgent.h"

#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/Navigation.h"
#include "game/bots/AICoverPoint.h"
#include "game/bots/AICovertPointManager.h"
#include "game/bots/AIMananger.h"
#include "game/bots/AIShooterHealth.h"
#include "game/bots/CaptureTheFlagGoal.h"
#include "game/core/EventHandler.h"
#include "game/match/GameManager.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

// Returned by `TargetDistance()` when there is no position to measure to. Infinity fails "close
// enough" tests such as `d <= LookRange` and passes "far enough" ones such as `> 5.2f`, so callers
// need no separate check.
constexpr float NoDistance = std::numeric_limits<float>::infinity();
/// s of a body ragdolled on a copy before the copy removes it.
constexpr float CorpseSeconds = 5.0f;
/// s of delay past which a late joiner removes a replayed corpse at once.
constexpr double LateRemovalSeconds = 2.2;

/// Whether the entry stands for a dead actor: a bot's own flag, a human's record in the game manager.
bool IsDead(engine::Transform& t) {
    // Entries may be aim points below the bot or player, so the lookup climbs to the root, where
    // the components and the registry's actor reference sit.
    const engine::GameObject& root = t.root().gameObject();
    if (const auto* bot = root.GetComponent<hv_AIShooterAgent>()) return bot->death;
    if (const hv_GameManager* manager = hv_GameManager::Instance())
        for (const SceneActors& actor : manager->OthersActorsInScene)
            if (actor.Actor.get() == &t.root()) return !actor.isAlive;
    // An actor without a record counts as alive, so it can still be chosen as a target.
    return false;
}

}  // namespace

// ---- Creation and authority ----

void hv_AIShooterAgent::Awake() {
    hv_ManagedBehaviour::Awake();
    RegisterRpc("SyncTargetAI", &hv_AIShooterAgent::SyncTargetAI);
    RegisterRpc("ResetTarget", &hv_AIShooterAgent::ResetTarget);
    RegisterRpc("DestroyRpc", &hv_AIShooterAgent::DestroyRpc);
    // `InvokeRepeating()` in `Init()` and `Invoke()` in `OnTargetInSight()` refer to these methods
    // by string, so the names must match exactly.
    DefineInvokable("UpdateList", [this] { UpdateList(); });
    DefineInvokable("ResetStrafing", [this] { ResetStrafing(); });

    Agent = gameObject().GetComponent<engine::NavMeshAgent>();
    AIWeapon = gameObject().GetComponent<hv_AIShooterWeapon>();
    if (engine::NavMeshAgent* nav = Agent.get()) defaultSpeed = nav->speed();
    // The bot manager is looked up on the cover registry's own object. Without a registry both
    // references stay empty: the bot then enters no score table, gets no bot enemies and finds no
    // cover.
    if (hv_AICovertPointManager* registry = hv_AICovertPointManager::ForScene(gameObject())) {
        CoverManager = registry;
        AIManager = registry->gameObject().GetComponent<hv_AIMananger>();
    }
    m_GameMode = GetGameModeUpdated();
    correctPlayerPos = transform().position();
    correctPlayerRot = transform().rotation();

    // Name and team travel with the instantiation, so every copy knows them from its first moment.
    realtime::NetworkView* view = networkView();
    // Slot 0 holds the name and slot 1 the team as an integer. Each is checked separately, so a
    // rejected name still lets a valid team through, and the reverse.
    if (view && view->instantiationData().size() >= 2) {
        const auto& data = view->instantiationData();
        if (auto name = data[0].Get<std::string>(); name && IsTableSafeName(*name)) setAIName(*name);
        if (auto team = data[1].Get<int32_t>())
            if (auto parsed = TeamFromInt(*team)) AITeam = *parsed;
    }
    if (!m_aiName.empty())
        if (hv_AIMananger* manager = AIManager.get())
            manager->OnBotObjectCreated(m_aiName, AITeam, view ? view->viewID() : 0);

    // This sets authority but does not start the enemy list timer, which `Init()` does. Since
    // `TakeAuthority()` returns at once when `m_authority` is already true, a bot created on the
    // master needs a direct `Init()` call.
    m_authority = realtime::Network::isMasterClient();
    if (!m_authority)
        if (engine::NavMeshAgent* nav = Agent.get()) nav->setEnabled(false);
    // Named first: the actor registry reads the name when the bot is announced.
    hv_EventHandler::OnRemoteActorChange(transform(), true, false);
    // Remembers that the arrival was announced, so `OnDestroy()` announces a departure only for a
    // bot that was announced before.
    m_announced = true;
    // Both handlers capture `this`, so their ids are kept and `OnDestroy()` removes them before
    // the bot goes away.
    m_statsSub = hv_AIMananger::Events().OnMaterStatsReceived.Add(*this, [this](const std::vector<BotsStats>& table) {
        for (const BotsStats& record : table) ApplyStatsRecord(record);
    });
    m_statSub = hv_AIMananger::Events().OnBotStatUpdate.Add(
            *this, [this](const BotsStats& record) { ApplyStatsRecord(record); });
}

// Every bot receives every record and picks out its own by view id. The name cannot serve as the
// key, because this call may be what changes it.
void hv_AIShooterAgent::ApplyStatsRecord(const BotsStats& record) {
    realtime::NetworkView* view = networkView();
    if (!view || record.ViewID != view->viewID() || !IsTableSafeName(record.Name)) return;
    setAIName(record.Name);
    AITeam = record.Team;
}

void hv_AIShooterAgent::OnDestroy() {
    hv_AIMananger::Events().OnMaterStatsReceived.Remove(m_statsSub);
    hv_AIMananger::Events().OnBotStatUpdate.Remove(m_statSub);
    if (m_announced) hv_EventHandler::OnRemoteActorChange(transform(), false, false);
    hv_ManagedBehaviour::OnDestroy();
}

// Keeps the stored name, the object and the aim point in step. The aim point matters because other
// bots list this one by that transform, not by its root.
void hv_AIShooterAgent::setAIName(const std::string& name) {
    m_aiName = name;
    gameObject().setName(name);
    if (engine::Transform* aim = AimTarget.get()) aim->gameObject().setName(name);
}

// Starts the thinking side. The first list refresh is due without delay and then repeats every
// `UpdatePlayerEach` seconds. If the match has not started or there is no timer yet,
// `isGameStarted` stays false and `Decide()` sets it later.
void hv_AIShooterAgent::Init() {
    m_authority = true;
    const hv_MatchTimeManager* timer = hv_MatchTimeManager::Instance();
    isGameStarted = timer && timer->TimeState == RoomTimeState::Started;
    InvokeRepeating("UpdateList", 0.0f, UpdatePlayerEach);
}

// Turns a copy into the deciding bot and does nothing on a second call. The agent is enabled
// before `Warp()`, which places it where the streamed movement left the body, so it does not
// resume from an outdated position. `Target` is kept, so a target received through
// `SyncTargetAI()` carries over.
void hv_AIShooterAgent::TakeAuthority() {
    if (m_authority) return;
    if (engine::NavMeshAgent* nav = Agent.get()) {
        nav->setEnabled(true);
        nav->Warp(transform().position());
    }
    Init();
}

// A bot without a health component reports 100, which puts it on the healthy side of the 50 point
// tests in `OnTargetInSight()` and `OnGetHit()`.
int hv_AIShooterAgent::Health() const {
    const auto* health = gameObject().GetComponent<hv_AIShooterHealth>();
    return health ? health->Health : 100;
}

// ---- Frame and slow tick ----

void hv_AIShooterAgent::OnUpdate() {
    // The clock is cached before any early return because the slow tick and the target methods
    // read `time` and `delta` instead of asking the engine.
    time = static_cast<float>(engine::Time::time());
    delta = engine::Time::deltaTime();
    if (death) return;
    if (!m_authority) {
        // Copies follow the stream and decide nothing; before the first record they keep the spawn pose.
        if (!hasStreamedPose) return;
        // The clamp keeps a long frame from overshooting the streamed pose. At 0.02 s a frame
        // covers 14% of the remaining gap; at 0.2 s the raw factor 1.4 becomes 1 and the copy
        // lands exactly on it.
        const float t = engine::Mathf::Clamp01(delta * 7.0f);
        transform().setPosition(engine::Vector3::Lerp(transform().position(), correctPlayerPos, t));
        transform().setRotation(engine::Quaternion::Slerp(transform().rotation(), correctPlayerRot, t));
        return;
    }
    engine::NavMeshAgent* nav = Agent.get();
    if (nav) vel = nav->velocity();
    const hv_MatchTimeManager* timer = hv_MatchTimeManager::Instance();
    if (timer && timer->isFinish) {
        // The flag is set only when this branch did the stopping, so an agent already halted for
        // another reason is not released when the next round begins.
        if (nav && !nav->isStopped()) {
            nav->setIsStopped(true);
            m_stoppedForFinish = true;
        }
        return;
    }
    if (m_stoppedForFinish) {  // the next round: the halt of the last one is lifted
        if (nav) nav->setIsStopped(false);
        m_stoppedForFinish = false;
    }
    // Covering has its own per-frame routine; the other states choose their reaction by distance
    // in `TargetControll()`. Without a target nothing happens here, and movement comes from the
    // patrol in `Decide()`.
    if (isGameStarted && Target) {
        if (AgentState == AIAgentState::Covering)
            OnCovering();
        else
            TargetControll();
    }
}

// Only the authority decides, but footsteps play on every client, since `vel` is filled on copies
// too.
void hv_AIShooterAgent::OnSlowUpdate() {
    if (death) return;
    if (m_authority) Decide();
    FootStep();
}

void hv_AIShooterAgent::FootStep() {
    // From `vel` on every client: measured here on the master, streamed to the copies (whose own agent is off).
    const float speed = vel.magnitude();
    engine::AudioSource* source = FootStepSource.get();
    if (speed < 1.0f || !source || FootSteps.empty()) return;
    // The faster the bot, the shorter the gap: at speed 6 a step may sound every 0.45 s, at speed
    // 3 every 0.6 s, and below 1 none at all. The gap is checked only when the slow tick runs, so
    // real steps can come later.
    const float interval = speed > 5.0f ? 0.45f : 0.6f;
    const float now = static_cast<float>(engine::Time::time());
    if (now - stepTime <= interval) return;
    stepTime = now;
    source->PlayOneShot(FootSteps[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(FootSteps.size())))]);
}

// One slow decision: acquire a target and patrol while there is none, otherwise reconsider the
// target and test the line to it. `isGameStarted` latches once the timer reports a started match,
// so later ticks skip that test.
void hv_AIShooterAgent::Decide() {
    const hv_MatchTimeManager* timer = hv_MatchTimeManager::Instance();
    if (timer && timer->isFinish) return;
    if (!isGameStarted) {
        if (!timer || timer->TimeState != RoomTimeState::Started) return;
        isGameStarted = true;
    }
    // In capture the flag the flags decide where a bot goes; it still picks its targets, so it fights on the way.
    if (CaptureTheFlagGoal::Active()) {
        if (!Target) SearchPlayers();
        // A true result means the flag goal has taken this tick's movement, so the patrol and the
        // target checks below are skipped. On false the bot continues as in the other modes.
        if (CaptureTheFlagGoal::Steer(*this, Target.get() != nullptr)) return;
    }
    if (!Target) {
        SearchPlayers();
        RandomPatrol(m_GameMode == GameMode::TDM);
    } else {
        CheckEnemysDistances();
        CalculateAngle();
    }
}

// ---- Enemies and targets ----

std::vector<engine::Transform*> hv_AIShooterAgent::AllPlayers() const {
    // Collects humans first, then bots. In team modes, players of the bot's own side and players
    // with no team are left out; in free-for-all no team test is made. Without a game manager the
    // list holds bots only.
    std::vector<engine::Transform*> enemies;
    const hv_GameManager* manager = hv_GameManager::Instance();
    if (manager)
        for (const realtime::NetworkPlayer& player : realtime::Network::playerList()) {
            if (m_GameMode != GameMode::FFA) {
                const Team team = hv_Extensions::GetPlayerTeam(player);
                if (team == Team::None || team == AITeam) continue;
            }
            // By actor number, never by name: a human may carry a bot's name.
            if (engine::Transform* t = manager->FindActor(player)) enemies.push_back(t);
        }
    if (hv_AIMananger* bots = AIManager.get())
        for (engine::Transform* t : bots->GetOtherBots(AimTarget.get(), AITeam)) enemies.push_back(t);
    return enemies;
}

void hv_AIShooterAgent::UpdateList() {
    // Rebuilds the list from scratch, so newcomers and leavers show up at most one
    // `UpdatePlayerEach` period late. In between, an entry may die or vanish, which is why its
    // readers test for null and for `IsDead()`.
    if (!m_authority) return;
    PlayersInRoom.clear();
    for (engine::Transform* t : AllPlayers()) PlayersInRoom.emplace_back(*t);
    if (engine::Transform* aim = AimTarget.get(); aim && !m_aiName.empty()) aim->gameObject().setName(m_aiName);
}

// Returns the closest living entry under 1000 units, or null. The comparison is strict, so of two
// equally near entries the earlier one in the list stays.
engine::Transform* hv_AIShooterAgent::GetNearestPlayer() const {
    engine::Transform* nearest = nullptr;
    float best = 1000.0f;
    const engine::Vector3 here = transform().position();
    for (const auto& ref : PlayersInRoom) {
        engine::Transform* t = ref.get();
        if (!t || IsDead(*t)) continue;
        const float d = engine::Vector3::Distance(t->position(), here);
        if (d < best) {
            best = d;
            nearest = t;
        }
    }
    return nearest;
}

// Answers in order: the target; in team modes the nearest living enemy; then a point 3 units
// ahead, when the list has entries but none qualifies. A bot at the origin facing along z then
// gets (0, 0, 3). Free-for-all without a target, or an empty list, gives no value. A result
// therefore does not prove that `Target` is set.
std::optional<engine::Vector3> hv_AIShooterAgent::TargetPosition() const {
    if (const engine::Transform* t = Target.get()) return t->position();
    if (m_GameMode != GameMode::FFA && !PlayersInRoom.empty()) {
        if (const engine::Transform* nearest = GetNearestPlayer()) return nearest->position();
        return transform().position() + transform().forward() * 3.0f;
    }
    return std::nullopt;
}

float hv_AIShooterAgent::TargetDistance() const {
    const std::optional<engine::Vector3> p = TargetPosition();
    return p ? engine::Vector3::Distance(transform().position(), *p) : NoDistance;
}

// The view is clear when the line from eye height strikes nothing on `ObstaclesLayer`, or strikes
// a shape under the target's own root first. Comparing roots lets a limb or body collider count
// although `target` may be only an aim point. Triggers do not block.
bool hv_AIShooterAgent::InSight(engine::Transform& target) const {
    const engine::Vector3 eyes = transform().position() + engine::Vector3::up() * EyeHeight;
    engine::RaycastHit hit;
    if (!engine::Physics::Linecast(eyes, target.position(), hit, ObstaclesLayer,
                                   engine::QueryTriggerInteraction::Ignore))
        return true;
    engine::Transform* struck = hit.transform();
    return struck && &struck->root() == &target.root();
}

void hv_AIShooterAgent::SearchPlayers() {
    const engine::Vector3 here = transform().position();
    for (const auto& ref : PlayersInRoom) {
        engine::Transform* t = ref.get();
        if (!t || IsDead(*t) || engine::Vector3::Distance(t->position(), here) >= LookRange) continue;
        if (m_GameMode != GameMode::FFA) {
            const auto* bot = t->root().gameObject().GetComponent<hv_AIShooterAgent>();
            if (!bot || bot->AITeam == AITeam) continue;
        }
        // The loop goes on after a sighting, so with several visible candidates the last one in
        // list order stays the target.
        if (InSight(*t)) GetTarget(*t);
    }
    // A one-time opening move: with nobody in view, the bot takes a random living entry whatever
    // its distance or visibility. `randomOnStartTake` is set only when someone was found, so an
    // attempt with no living entry does not use it up.
    if (!Target && !randomOnStartTake && GetRandomTargetOnStart && !PlayersInRoom.empty()) {
        std::vector<engine::Transform*> alive;
        for (const auto& ref : PlayersInRoom)
            if (engine::Transform* t = ref.get(); t && !IsDead(*t)) alive.push_back(t);
        if (!alive.empty()) {
            Target = *alive[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(alive.size())))];
            lastSeenTime = time;
            randomOnStartTake = true;
        }
    }
}

// The target and the last seen data are set before the view is looked up, so the choice holds on
// this client even when it cannot be sent. The others receive the view id of the target's root.
void hv_AIShooterAgent::GetTarget(engine::Transform& t) {
    Target = t;
    lastSeenTime = time;
    lastSeenPosition = t.position();
    realtime::NetworkView* view = GetNetworkView(t.root().gameObject());
    if (!view) {
        engine::Debug::LogFormat("Target {} has no networked view: kept on this client only.", t.gameObject().name());
        return;
    }
    if (realtime::NetworkView* own = networkView())
        own->RPC("SyncTargetAI", realtime::RpcTarget::Others, static_cast<int32_t>(view->viewID()));
}

// Lets a clearly better enemy replace the current target. The candidate must be more than 5 units
// nearer, within `LosseRange` and less than 55 degrees off the forward axis. With the target at
// 20, one at 14 qualifies and one at 16 does not. Only a switch starts the 3 s pause, which keeps
// the bot from flipping between two enemies.
void hv_AIShooterAgent::CheckEnemysDistances() {
    if (PlayersInRoom.empty() || time < nextEnemysCheck) return;
    const engine::Vector3 here = transform().position();
    const float dT = TargetDistance();
    for (const auto& ref : PlayersInRoom) {
        engine::Transform* p = ref.get();
        if (!p || p == Target.get() || IsDead(*p)) continue;
        const float d = engine::Vector3::Distance(here, p->position());
        if (dT - d > 5.0f && d < dT && d <= LosseRange &&
            engine::Vector3::Angle(p->position() - here, transform().forward()) < 55.0f) {
            Target = *p;
            lastSeenTime = time;
            nextEnemysCheck = time + 3.0f;
        }
    }
}

void hv_AIShooterAgent::CalculateAngle() {
    engine::Transform* target = Target.get();
    if (!m_authority || !target) {
        ObstacleBetweenTarget = false;
        return;
    }
    // Measured in the bot's own space, so only the sideways offset counts. A target 10 units ahead
    // and 1.5 to the right passes; at 2.5 to the right it does not. The result steers speed,
    // crouching and the choices made in cover.
    const float x = transform().InverseTransformPoint(target->position()).x;
    playerInFront = x > -2.0f && x < 2.0f;
    // The line is clear when what it strikes first is the target itself (any of its shapes).
    const engine::Vector3 from =
            AIWeapon ? AIWeapon->FirePoint().position() : transform().position() + engine::Vector3::up() * EyeHeight;
    engine::RaycastHit hit;
    ObstacleBetweenTarget = false;
    if (engine::Physics::Linecast(from, target->position(), hit, ObstaclesLayer,
                                  engine::QueryTriggerInteraction::Ignore)) {
        engine::Transform* struck = hit.transform();
        ObstacleBetweenTarget = !struck || &struck->root() != &target->root();
    }
    if (InSight(*target)) {
        lastSeenTime = time;
        lastSeenPosition = target->position();
    } else if (!personal && time - lastSeenTime > LoseSightTime) {
        // Out of sight too long: drop it everywhere and search where it was last seen.
        if (realtime::NetworkView* own = networkView()) own->RPC("ResetTarget", realtime::RpcTarget::All);
        // Cleared directly as well, so the drop does not depend on having a view or on when the
        // remote call is carried out here.
        Target.reset();
        ObstacleBetweenTarget = false;
        AgentState = AIAgentState::Searching;
        // The last seen point may lie off the mesh, so the nearest mesh point within 8 units is
        // used. If there is none, the bot is still in the searching state but keeps its old
        // destination.
        if (std::optional<engine::Vector3> p = SampleMesh(lastSeenPosition, 8.0f)) {
            finalPosition = *p;
            hasFinalPosition = true;
            lastPathTime = time;
            SetDestination(finalPosition, 1.0f);
        }
    }
}

void hv_AIShooterAgent::KillTheTarget() {
    Target.reset();
    if (realtime::NetworkView* own = networkView()) own->RPC("ResetTarget", realtime::RpcTarget::All);
}

// Releases the target only once it is dead. It is cleared locally first, so the message goes to
// the other clients alone.
void hv_AIShooterAgent::CheckTargets() {
    engine::Transform* t = Target.get();
    if (!t || !IsDead(*t)) return;
    Target.reset();
    if (realtime::NetworkView* own = networkView()) own->RPC("ResetTarget", realtime::RpcTarget::Others);
}

// ---- Reaction ----

void hv_AIShooterAgent::TargetControll() {
    const engine::Transform* target = Target.get();
    if (!target) return;
    // Sorts the reaction by distance. If `FollowRange` were 10, `LookRange` 50 and `LosseRange`
    // 60, then 8 follows, 30 engages, 55 engages with a forced change of cover, and 60 or more
    // hunts or gives up. The last branch catches the band from `LookRange` up to `LosseRange`.
    const float d = engine::Vector3::Distance(target->position(), transform().position());
    if (d >= LosseRange) {
        if (AgentState == AIAgentState::Following || AgentState == AIAgentState::Searching || personal) {
            Trace(TraceHunt);
            RandomPatrol(true);
        } else {
            Trace(TraceLost);
            if (realtime::NetworkView* own = networkView()) own->RPC("ResetTarget", realtime::RpcTarget::All);
            // The target is cleared before `RandomPatrol()`, which would otherwise pick its next
            // point around the enemy just given up.
            Target.reset();
            RandomPatrol(false);
            AgentState = AIAgentState::Patroling;
        }
        setSpeed(defaultSpeed);
    } else if (d > FollowRange && d < LookRange) {
        Trace(TraceEngage);
        OnTargetInSight(false);
    } else if (d <= FollowRange) {
        Trace(TraceFollow);
        Follow();
    } else {
        Trace(TraceEngageFar);
        OnTargetInSight(true);
    }
}

// A bot above 50 health that is not already following holds its ground: it looks and fires, or
// moves between covers. A weaker or following bot tries for cover and charges when none is found,
// after 17 s at the same cover, or once `AllOrNothing` is set.
void hv_AIShooterAgent::OnTargetInSight(bool overrideCover) {
    if (AgentState != AIAgentState::Following && Health() > 50) {
        if (AgentState == AIAgentState::Covering) {
            if (CanCover(5.0f) && TargetDistance() >= 7.0f) Cover(true, false);
        } else {
            Look();
        }
        return;
    }
    const bool covered = Cover(overrideCover, false);
    if (!covered || time - coverEnteredTime >= 17.0f || AllOrNothing) {
        Follow();
        // Assigned after `Follow()`, which can leave the state at covering or looking when the bot
        // is already close.
        AgentState = AIAgentState::Following;
        return;
    }
    if (Target) Fire(FireReason::OnMove);
    const auto chooseStrafePoint = [this] {
        const int r = engine::Random::Range(-3, 3);  // -3..2
        strafingPosition = transform().position() + transform().right() * static_cast<float>(r);
    };
    // Alternates between about 5 s crouched, counted frame by frame, and 4 s of strafing ended by
    // the delayed `ResetStrafing()`. The count grows only in frames that reach this point.
    if (!strafing) {
        strafingTime += delta;
        if (strafingTime >= 5.0f) {
            strafing = true;
            chooseStrafePoint();  // chosen as the phase begins, so the first move has a real point
            strafingTime = 0.0f;
            Invoke("ResetStrafing", 4.0f);
        }
        SetCrouch(true);
        return;
    }
    if (strafingTime > 0.0f) {
        chooseStrafePoint();
        strafingTime = 0.0f;
    }
    SetDestination(strafingPosition, 2.0f);
    SetCrouch(false);
}

void hv_AIShooterAgent::ResetStrafing() {
    strafing = false;
    strafingTime = 0.0f;
}

void hv_AIShooterAgent::Follow() {
    lookToDirection = false;
    // Standing up comes before the speed is set, because `setSpeed()` forces 2 while `crouch` is
    // true.
    SetCrouch(false);
    setSpeed(defaultSpeed);
    if (std::optional<engine::Vector3> p = TargetPosition()) SetDestination(*p, 3.0f);
    const engine::NavMeshAgent* nav = Agent.get();
    // Within 3 units of the end of its path the bot stops chasing and looks for cover near the
    // target. If there is none it looks around, and in both cases it fires with the forced reason.
    if (nav && nav->remainingDistance() <= 3.0f) {
        if (Cover(false, true))
            AgentState = AIAgentState::Covering;
        else
            Look();
        Fire(FireReason::Forced);
        return;
    }
    AgentState = AIAgentState::Following;
    Fire(FireReason::Normal);
}

// Sends the bot to a cover point, searching around the target when `toTarget` is set and around
// itself otherwise. True means a point was taken. False covers two fallbacks: going after the
// target, now `personal`, or walking to the nearest cover anywhere when there is no target.
bool hv_AIShooterAgent::Cover(bool overridePoint, bool toTarget) {
    const engine::Transform* target = Target.get();
    const engine::Vector3 origin = toTarget && target ? target->position() : transform().position();
    const hv_AICovertPointManager* registry = CoverManager.get();
    hv_AICoverPoint* previous = CoverPoint.get();
    hv_AICoverPoint* chosen = nullptr;
    if (registry) {
        const engine::NavMeshAgent* nav = Agent.get();
        const bool complete = nav && nav->pathStatus() == engine::NavMeshPathStatus::PathComplete;
        if (!overridePoint)
            chosen = registry->GetCloseCover(origin);
        else
            chosen = complete ? registry->GetCloseCover(origin, previous) : previous;
    }
    if (chosen) {
        CoverPoint = chosen;
        setSpeed(playerInFront ? defaultSpeed : 6.0f);
        SetDestination(chosen->transform().position(), 0.1f);
        if (chosen != previous) coverEnteredTime = time;  // a new cover, not the same one taken again
        Trace(TraceCover);
        AgentState = AIAgentState::Covering;
        // Refreshed on each successful call, unlike `coverEnteredTime`. If the same cover is taken
        // again after 12 s, the 7 s and 10 s waits in `OnCovering()` start over, while the 17 s
        // limit in `OnTargetInSight()` keeps running.
        CoverTime = time;
        if (target) Fire(FireReason::OnMove);
        return true;
    }
    if (target) {
        SetDestination(target->position(), 3.0f);
        setSpeed(playerInFront ? defaultSpeed : 7.0f);
        AgentState = AIAgentState::Searching;
        personal = true;
        return false;
    }
    // No cover in reach and nothing to fight: walk to the nearest cover anywhere, when the map has one.
    if (hv_AICoverPoint* anywhere = registry ? registry->GetCloseCoverForced(transform().position()) : nullptr) {
        CoverPoint = anywhere;
        SetDestination(anywhere->transform().position(), 0.1f);
        setSpeed(defaultSpeed);
    }
    return false;
}

void hv_AIShooterAgent::OnCovering() {
    const float d = TargetDistance();
    const float sinceCover = time - CoverTime;
    // The order of these branches decides. A target in front and within `LookRange` ends the stay
    // in cover, unless the bot is strafing. The time limits matter only when that test fails, so
    // they apply to a distant target or one off to the side.
    if (d <= LookRange && playerInFront) {
        if (strafing) {
            AgentState = AIAgentState::Covering;
            SetDestination(strafingPosition, 2.0f);
        } else if (std::optional<engine::Vector3> p = TargetPosition()) {
            AgentState = AIAgentState::Following;
            SetDestination(*p, 3.0f);
        }
        Fire(FireReason::Normal);
    } else if (d > LosseRange && sinceCover >= 7.0f) {
        AgentState = AIAgentState::Searching;
        SetCrouch(false);
        Fire(FireReason::OnMove);
    } else if (ForceCoverFire && !ObstacleBetweenTarget) {
        Fire(FireReason::Forced);
        if (sinceCover >= 10.0f) SwichCover();
    } else if (d >= 7.0f && sinceCover >= 10.0f) {
        SwichCover();
        Fire(FireReason::OnMove);
    } else if (playerInFront) {
        Fire(FireReason::Normal);
    } else {
        Fire(FireReason::Forced);
        Look();
        SetCrouch(false);
    }
    const engine::NavMeshAgent* nav = Agent.get();
    const hv_AICoverPoint* cover = CoverPoint.get();
    if (nav && cover && cover->Crouch && nav->pathStatus() == engine::NavMeshPathStatus::PathComplete) SetCrouch(true);
    if (lookToDirection)
        LookToHitDirection();
    else if (std::optional<engine::Vector3> p = TargetPosition())
        TurnTowards(*p);
}

void hv_AIShooterAgent::SwichCover() {
    const engine::NavMeshAgent* nav = Agent.get();
    if (!nav || nav->pathStatus() != engine::NavMeshPathStatus::PathComplete) return;
    // The count runs through 0, 1, 2 and 3, so four calls change cover and the fifth charges the
    // target. From then on `AllOrNothing` makes `OnTargetInSight()` follow instead of staying in
    // cover.
    if (SwitchCoverTimes <= 3) {
        Cover(true, true);
        SwitchCoverTimes += 1;
        return;
    }
    Trace(TraceCharge);
    AgentState = AIAgentState::Following;
    if (std::optional<engine::Vector3> p = TargetPosition()) SetDestination(*p, 3.0f);
    AllOrNothing = true;
    SwitchCoverTimes = 0;
}

void hv_AIShooterAgent::Look() {
    // Outside cover, looking is limited to about 5 s in total before the bot goes over to
    // following. A covering bot keeps its state and skips this count, but still turns and fires.
    if (AgentState != AIAgentState::Covering) {
        if (lookTime >= 5.0f) {
            lookTime = 0.0f;
            AgentState = AIAgentState::Following;
            return;
        }
        AgentState = AIAgentState::Looking;
        lookTime += delta;
    }
    if (std::optional<engine::Vector3> p = TargetPosition()) TurnTowards(*p);
    Fire(FireReason::Normal);
    // `SetCrouch()` refuses to crouch in the looking state, so this lowers only a covering bot. It
    // also resets the speed, so the speed is chosen afterwards.
    SetCrouch(playerInFront);
    setSpeed(playerInFront ? defaultSpeed : 5.5f);
    lookToDirection = false;
}

void hv_AIShooterAgent::LookToHitDirection() {
    // Despite its name the field holds the world position a hit came from, as stored by
    // `OnGetHit()`. Zero means that no hit has been recorded.
    if (LastHitDirection == engine::Vector3::zero()) return;
    // Toward where the hit came from, level.
    engine::Vector3 direction = LastHitDirection - transform().position();
    direction.y = 0.0f;
    // A hit from straight above or below leaves no level direction, so the bot keeps facing
    // forward instead of turning toward a zero vector.
    if (direction.sqrMagnitude() < 1e-6f) direction = transform().forward() * 10.0f;
    TurnTowards(transform().position() + direction);
    SetCrouch(playerInFront);
    setSpeed(playerInFront ? defaultSpeed : 8.0f);
}

// A covering bot facing its enemy stays and returns fire; one hit from elsewhere turns and changes
// cover. At 50 health or less it also moves on once its path is complete. A following bot in range
// only turns, and in other cases it seeks cover.
void hv_AIShooterAgent::OnGetHit(const engine::Vector3& origin) {
    if (!m_authority) return;
    LastHitDirection = origin;
    if (AgentState == AIAgentState::Covering) {
        if (playerInFront) {
            lookToDirection = false;
            ForceCoverFire = true;
        } else {
            lookToDirection = true;
            Cover(true, false);
        }
        const engine::NavMeshAgent* nav = Agent.get();
        if (Health() <= 50 && nav && nav->pathStatus() == engine::NavMeshPathStatus::PathComplete) Cover(true, false);
    } else if (AgentState == AIAgentState::Following && TargetDistance() <= LookRange) {
        lookToDirection = true;
    } else {
        Cover(false, false);
    }
}

// ---- Patrol and movement ----

std::optional<engine::Vector3> hv_AIShooterAgent::SampleMesh(const engine::Vector3& p, float radius) {
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(p, hit, radius, 1) || !hit.hit) return std::nullopt;
    return hit.position;
}

// `precision` means hunting: the search radius shrinks to 8 and the nearest living enemy becomes
// the target if one is within `LookRange`. Otherwise the bot wanders within `PatrolRadius`. Both
// stop the weapon's firing flag.
void hv_AIShooterAgent::RandomPatrol(bool precision) {
    if (death) return;
    float radius = PatrolRadius;
    if (precision) {
        if (TargetDistance() < LookRange) {
            if (!Target)
                if (engine::Transform* nearest = GetNearestPlayer()) Target = *nearest;
            AgentState = AIAgentState::Looking;
        } else {
            AgentState = AIAgentState::Searching;
        }
        radius = 8.0f;
    } else {
        AgentState = AIAgentState::Patroling;
        ForceCoverFire = false;
    }
    lookToDirection = false;
    if (hv_AIShooterWeapon* weapon = AIWeapon.get()) weapon->isFiring = false;
    const engine::NavMeshAgent* nav = Agent.get();
    // Keeps the current walk while it is still useful, so the slow tick does not pick a new point
    // each time. Arriving within 5.2 units of the target, losing the path or running out of time
    // brings a new choice.
    if (hasFinalPosition && nav && nav->hasPath() && TargetDistance() > 5.2f && time - lastPathTime <= 7.0f) {
        SetDestination(finalPosition, 1.0f);
        return;
    }
    // Around the target, or around the bot itself when there is none; one time in ten a cover spot instead.
    const std::optional<engine::Vector3> around = TargetPosition();
    engine::Vector3 p = around.value_or(transform().position()) + engine::Random::insideUnitSphere() * radius;
    const int r = engine::Random::Range(0, 20);
    if (r >= 18)
        if (const hv_AICovertPointManager* registry = CoverManager.get())
            if (hv_AICoverPoint* cover = registry->GetCoverOnRadius(transform().position(), 20.0f))
                p = cover->transform().position();
    const std::optional<engine::Vector3> sampled = SampleMesh(p, radius);
    if (!sampled) return;  // nothing of the mesh there: keep the current destination
    finalPosition = *sampled;
    hasFinalPosition = true;
    // The random 0 to 4 s is added to the start time and so lengthens the 7 s limit above. Chosen
    // at 100 with a draw of 4, the stamp is 104 and the walk may last until 111.
    lastPathTime = time + static_cast<float>(engine::Random::Range(0, 5));
    setSpeed(engine::Random::Range(0, 5) == 3 ? 4.0f : 6.0f);
    SetCrouch(false);
    SetDestination(finalPosition, 1.0f);
}

void hv_AIShooterAgent::SetDestination(const engine::Vector3& position, float stoppingDistance) {
    engine::NavMeshAgent* nav = Agent.get();
    // Calls are ignored on copies, whose agent is disabled, and for coordinates that are infinite
    // or not a number, which would otherwise reach the path search.
    if (!nav || !nav->isActiveAndEnabled() || !std::isfinite(position.x) || !std::isfinite(position.y) ||
        !std::isfinite(position.z))
        return;
    nav->setStoppingDistance(stoppingDistance);
    nav->SetDestination(position);
}

void hv_AIShooterAgent::setSpeed(float speed) {
    if (engine::NavMeshAgent* nav = Agent.get()) nav->setSpeed(crouch ? 2.0f : speed);
}

void hv_AIShooterAgent::SetCrouch(bool c) {
    // Looking and following bots stay upright whatever is asked, so `AgentState` has to be set
    // before this call. It also puts the speed back to the default, or to 2 when crouched.
    crouch = c && AgentState != AIAgentState::Looking && AgentState != AIAgentState::Following;
    setSpeed(defaultSpeed);
}

void hv_AIShooterAgent::TurnTowards(const engine::Vector3& point) {
    const engine::Vector3 direction = point - transform().position();
    // A point at the bot's own position gives no direction to look along, so the rotation is left
    // as it is.
    if (direction.sqrMagnitude() < 1e-6f) return;
    transform().setRotation(engine::Quaternion::Slerp(
            transform().rotation(), engine::Quaternion::LookRotation(direction), delta * RotationLerp));
}

void hv_AIShooterAgent::Trace(int code) {
    // Records only changes of state, so a state held for many frames takes one entry. The oldest
    // entry goes when the list reaches 25, which leaves at most 24.
    if (!DebugStates || (!DebugPath.empty() && DebugPath.back() == code)) return;
    DebugPath.push_back(code);
    if (DebugPath.size() >= 25) DebugPath.erase(DebugPath.begin());
}

void hv_AIShooterAgent::Fire(FireReason reason) {
    if (hv_AIShooterWeapon* weapon = AIWeapon.get()) weapon->Fire(reason);
}

// ---- Remote calls and stream ----

void hv_AIShooterAgent::SyncTargetAI(int32_t view) {
    // An unknown view id leaves the previous target in place. The target here is the root
    // transform, while the deciding client may hold an aim point below it; `IsDead()` and
    // `InSight()` compare roots and accept either.
    if (engine::GameObject* root = FindPlayerRoot(view)) Target = root->transform();
}

void hv_AIShooterAgent::ResetTarget() { Target.reset(); }

void hv_AIShooterAgent::DestroyRpc(const engine::Vector3& position, const realtime::MessageInfo& info) {
    (void)position;  // where the ragdoll is pushed from: the bot's animation
    // The master keeps its corpse until the bot manager respawns the bot (and removes the corpse then).
    if (realtime::Network::isMasterClient()) return;
    // Compares the network clock with the time of sending. A death sent at 100 and handled at 101
    // leaves the body for its 5 s; handled at 130, the body goes at once.
    const bool late = realtime::Network::time() - info.timestamp() > LateRemovalSeconds;
    if (late)
        engine::Destroy(gameObject());
    else
        StartCoroutine(RemoveBody());
}

engine::Routine hv_AIShooterAgent::RemoveBody() {
    co_await engine::WaitForSeconds(CorpseSeconds);
    // Mastership is tested again because this client may have become master during the wait. The
    // corpse is then left for the bot manager's respawn to remove.
    if (!realtime::Network::isMasterClient()) engine::Destroy(gameObject());
}

void hv_AIShooterAgent::OnNetworkSerialize(realtime::NetworkStream& stream, const realtime::MessageInfo& info) {
    (void)info;
    if (stream.isWriting()) {
        const engine::NavMeshAgent* nav = Agent.get();
        // The reader takes position, rotation and velocity in this same order and with these
        // types, so both halves must change together.
        stream.Send(transform().position());
        stream.Send(transform().rotation());
        stream.Send(nav && nav->isActiveAndEnabled() ? nav->velocity() : vel);
        return;
    }
    const auto position = stream.TryReceive<engine::Vector3>();
    const auto rotation = stream.TryReceive<engine::Quaternion>();
    const auto velocity = stream.TryReceive<engine::Vector3>();
    // A record missing any part is dropped whole, so the copy never mixes a new position with an
    // old rotation. `hasStreamedPose` is set only after a full record, and until then `OnUpdate()`
    // leaves the spawn pose alone.
    if (!position || !rotation || !velocity) return;
    correctPlayerPos = *position;
    correctPlayerRot = *rotation;
    vel = *velocity;
    hasStreamedPose = true;
}

}  // namespace game
