/*
 * Runs the match's bots from the master client: it spawns them, seats them in team matches, queues
 * the dead for respawn and removes a bot when a human takes its seat. A death goes from OnBotDeath
 * through a timed queue to RespawnBot, which asks for the seat again. Clients keep their own
 * copies of the score table: the one that scores changes its copy and sends the single change to
 * the others, while a newcomer gets the whole table. A new master rebuilds the bot list, queue and
 * seats from the bots in the scene.
 */
#include "game/bots/AIMananger.h"

#include <algorithm>

#include "engine/Engine.h"
#include "game/bots/AIShooterAgent.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

// These numbers travel in SyncBotStat calls, so all clients must agree on them.
enum StatCommand : uint8_t { StatKill = 0, StatDeath = 1, StatRemove = 2, StatViewID = 3 };

// Every team but Team2 gets the first template, including Team::None in a free-for-all; an empty
// setting falls back to the built-in name.
std::string TemplateFor(Team team) {
    const hv_GameData* data = hv_GameData::Instance();
    const std::string team1 = data && !data->BotTeam1.empty() ? data->BotTeam1 : "BotTeam1";
    const std::string team2 = data && !data->BotTeam2.empty() ? data->BotTeam2 : "BotTeam2";
    return team == Team::Team2 ? team2 : team1;
}

int ScorePerKill() {
    const hv_GameData* data = hv_GameData::Instance();
    return data ? data->ScoreReward.ScorePerKill : 50;
}

float RespawnTime() {
    const hv_GameData* data = hv_GameData::Instance();
    return data ? data->PlayerRespawnTime : 5.0f;
}

}  // namespace

hv_AIMananger* hv_AIMananger::Instance() { return SceneInstance<hv_AIMananger>(); }

BotEvents& hv_AIMananger::Events() { return engine::WorldStatic<BotEvents>(); }

void hv_AIMananger::Awake() {
    // Registered ahead of the early returns below, so that the handlers also exist when the room
    // has no bots.
    RegisterRpc("SyncBotStat", &hv_AIMananger::SyncBotStat);
    RegisterRpc("SyncAllBotsStats", &hv_AIMananger::SyncAllBotsStats);
    BotsNames.clear();
    // Bot names end up in the text table sent to newcomers, so names unfit for it never enter the
    // pool.
    for (std::string_view name : hv_GameTexts::RandomNames)
        if (IsTableSafeName(name)) BotsNames.emplace_back(name);
    if (!isConnected() || !realtime::Network::inRoom()) return;
    const realtime::Hashtable& room = realtime::Network::room().customProperties();
    const std::optional<bool> withBots = ReadBool(room, PropertiesKeys::WithBotsKey, "room");
    // No value can mean an absent key or one of the wrong type; only the second is logged, and
    // both leave the match without bots.
    if (!withBots) {
        if (room.Contains(std::string(PropertiesKeys::WithBotsKey)))
            engine::Debug::LogError("The room's bot setting is not a bool: no bots.");
        return;
    }
    m_botsActive = *withBots;
    NumberOfBots = realtime::Network::room().maxPlayers();
}

void hv_AIMananger::Start() {
    if (!realtime::Network::isMasterClient()) return;
    // The seats must exist before the first spawn, because SpawnBot enters each bot in one.
    SetUpSlots();
    if (!m_botsActive) return;
    if (GetGameModeUpdated() == GameMode::FFA) {
        for (int i = 0; i < NumberOfBots; ++i) SpawnBot(Team::None);
    } else if (NumberOfBots > 1) {
        // Halves round down: 10 gives five bots a side, 5 gives two a side.
        for (int i = 0; i < NumberOfBots / 2; ++i) SpawnBot(Team::Team1);
        for (int i = 0; i < NumberOfBots / 2; ++i) SpawnBot(Team::Team2);
    }
}

void hv_AIMananger::OnEnable() {
    m_propsSub = hv_NetworkCallbacks::PlayerPropertiesUpdate().Add(
            *this, [this](const realtime::Player& p, const realtime::Hashtable& changed) {
                OnPlayerPropertiesChanged(p, changed);
            });
    m_enterSub = hv_NetworkCallbacks::PlayerEnteredRoom().Add(*this,
                                                              [this](const realtime::Player& p) { OnPlayerEnter(p); });
    m_masterSub = hv_NetworkCallbacks::MasterClientSwitched().Add(
            *this, [this](const realtime::Player& p) { OnMasterClientSwitched(p); });
    hv_NetworkEvents::CreateIfAbsent();
    m_feedSub = hv_NetworkEvents::KillFeedReceived().Add(*this, [this](const KillFeed& line) { OnKillFeedLine(line); });
}

void hv_AIMananger::OnDisable() {
    hv_NetworkCallbacks::PlayerPropertiesUpdate().Remove(m_propsSub);
    hv_NetworkCallbacks::PlayerEnteredRoom().Remove(m_enterSub);
    hv_NetworkCallbacks::MasterClientSwitched().Remove(m_masterSub);
    hv_NetworkEvents::KillFeedReceived().Remove(m_feedSub);
    m_propsSub = m_enterSub = m_masterSub = m_feedSub = 0;
}

// Scores the kills of humans by bots. Only the master acts on the line, so a kill that every
// client hears of is counted once and then passed on by SetBotKill.
void hv_AIMananger::OnKillFeedLine(const KillFeed& line) {
    if (!realtime::Network::isMasterClient() || line.messageType != KillFeedMessageType::WeaponKillEvent) return;
    // Lines the master sends itself for bot deaths name a bot as the killed; a player's client sends the line
    // of its own player's death.
    if (!FindStats(line.Killer) || FindStats(line.Killed)) return;
    SetBotKill(line.Killer);
    NoteHeadShotKill(line.Killer, line.HeadShot);
    if (const realtime::NetworkPlayer victim = realtime::Network::FindPlayerByNickName(line.Killed); victim) {
        const hv_GameManager* manager = hv_GameManager::Instance();
        const SceneActors* actor = manager ? manager->FindActor(line.Killed) : nullptr;
        // A victim whose actor can't be found is still recorded, at the origin.
        const engine::Vector3 at = actor && actor->Actor ? actor->Actor->position() : engine::Vector3::zero();
        NoteKillPosition(at, hv_Extensions::GetPlayerTeam(victim), line.Killed);
    }
}

void hv_AIMananger::NoteHit(const std::string& bot, bool head) {
    (void)head;
    Combat[bot].hits += 1;
}

void hv_AIMananger::NoteHeadShotKill(const std::string& bot, bool head) {
    if (head) Combat[bot].headShots += 1;
}

void hv_AIMananger::NoteKillPosition(const engine::Vector3& position, Team victimTeam, const std::string& victim) {
    KillSpots.push_back({position, victimTeam, victim});
}

// ---- Seats ----

void hv_AIMananger::SetUpSlots() {
    Team1PlayersSlots.clear();
    Team2PlayersSlots.clear();
    // Without seats both lists stay empty: a free-for-all doesn't ask for any, and in a team mode
    // CheckPlayerSlot then turns away a bot of either team.
    if (GetGameModeUpdated() == GameMode::FFA || NumberOfBots <= 1) return;
    Team1PlayersSlots.resize(static_cast<size_t>(NumberOfBots / 2));
    Team2PlayersSlots.resize(static_cast<size_t>(NumberOfBots / 2));
}

std::vector<PlayersSlots>& hv_AIMananger::SlotsOf(Team team) {
    return team == Team::Team2 ? Team2PlayersSlots : Team1PlayersSlots;
}

const std::vector<PlayersSlots>& hv_AIMananger::SlotsOf(Team team) const {
    return team == Team::Team2 ? Team2PlayersSlots : Team1PlayersSlots;
}

// A seat held by a bot counts as space, since a human may displace it; a bot, in contrast, needs a
// seat free of both.
bool hv_AIMananger::hasSpaceInTeam(Team team) const {
    const auto& slots = SlotsOf(team);
    return std::any_of(slots.begin(), slots.end(), [](const PlayersSlots& s) { return s.Player.empty(); });
}

bool hv_AIMananger::hasSpaceInTeamForBot(Team team) const {
    const auto& slots = SlotsOf(team);
    return std::any_of(slots.begin(), slots.end(),
                       [](const PlayersSlots& s) { return s.Player.empty() && s.Bot.empty(); });
}

// Answers whether the bot may play for the team, seating it if needed. Modes and teams without
// seats always allow it; false means that the team has no free seat left.
bool hv_AIMananger::CheckPlayerSlot(const std::string& botName, Team team) {
    if (GetGameModeUpdated() == GameMode::FFA) return true;
    if (team != Team::Team1 && team != Team::Team2) return true;
    auto& slots = SlotsOf(team);
    // The bot's own seat is looked for first, or a respawning bot would take a second one.
    for (const PlayersSlots& s : slots)
        if (s.Bot == botName) return true;
    if (!hasSpaceInTeamForBot(team)) return false;
    for (PlayersSlots& s : slots)
        if (s.Player.empty() && s.Bot.empty()) {
            s.Bot = botName;
            return true;
        }
    return false;
}

// Seats a human who has just got a team, and removes the bot that held the seat. Changes that
// don't carry one of the two team names are ignored.
void hv_AIMananger::OnPlayerPropertiesChanged(const realtime::Player& player, const realtime::Hashtable& changed) {
    if (GetGameModeUpdated() == GameMode::FFA || !m_botsActive) return;
    const auto team = changed.GetAs<std::string>(std::string(PropertiesKeys::TeamKey));
    if (!team || (*team != "Team1" && *team != "Team2")) return;
    auto& slots = SlotsOf(*team == "Team2" ? Team::Team2 : Team::Team1);
    // The team property can arrive again for a seated player; without this check each arrival
    // would cost another bot its seat.
    for (const PlayersSlots& s : slots)
        if (s.Player == player.nickName) return;
    std::string displaced;
    for (PlayersSlots& s : slots)
        if (s.Player.empty()) {
            // The first seat without a human is taken, whether a bot holds it or not. The name is
            // kept because the seat is cleared before the bot's object is looked up; for an empty
            // name DeleteBot finds no record and sends nothing.
            displaced = s.Bot;
            DeleteBot(displaced);
            s.Player = player.nickName;
            s.Bot.clear();
            break;
        }
    const bool changedIsMaster = player.actorNumber == realtime::Network::masterClient().actorNumber();
    if (changedIsMaster) isMasterAlredyInTeam = true;
    // The displaced bot has no record left to score in: it leaves the match at once, whoever took its seat.
    if (!realtime::Network::isMasterClient() || displaced.empty()) return;
    for (auto it = AllBots.begin(); it != AllBots.end(); ++it) {
        hv_AIShooterAgent* bot = it->get();
        if (!bot || bot->AIName() != displaced) continue;
        // Erasing invalidates the iterator, so the loop must end here; the bot leaves the list
        // before its object is destroyed.
        AllBots.erase(it);
        realtime::Network::Destroy(bot->gameObject());
        break;
    }
}

// ---- Spawning ----

bool hv_AIMananger::SpawnPose(Team team, engine::Vector3& position, engine::Quaternion& rotation) {
    hv_GameManager* manager = hv_GameManager::Instance();
    if (!manager) {
        engine::Debug::LogError("No game manager: no bot spawned.");
        return false;
    }
    // The list of the room's mode only: a team-only map has no neutral points, a free-for-all map no team ones.
    const bool teamMode = GetGameModeUpdated() != GameMode::FFA && (team == Team::Team1 || team == Team::Team2);
    engine::Transform* point = teamMode ? manager->GetAnTeamSpawnPoint(team, true) : manager->GetAnSpawnPoint();
    if (!point) return false;
    position = point->position();
    rotation = point->rotation();
    return true;
}

// Creates the networked object for a new or returning bot and adds it to AllBots. Name and team go
// along as creation data, in that order. Seats and the name pool are left to the callers.
hv_AIShooterAgent* hv_AIMananger::CreateBot(const std::string& name, Team team) {
    engine::Vector3 position;
    engine::Quaternion rotation = engine::Quaternion::identity();
    if (!SpawnPose(team, position, rotation)) return nullptr;
    engine::GameObject* object = realtime::Network::InstantiateRoomObject(
            TemplateFor(team), position, rotation, 0,
            {realtime::Value(name), realtime::Value(static_cast<int32_t>(team))});
    hv_AIShooterAgent* agent = object ? object->GetComponent<hv_AIShooterAgent>() : nullptr;
    if (!agent) {
        engine::Debug::LogErrorFormat("The bot template {} has no bot agent: {} not spawned.", TemplateFor(team), name);
        // The object was already created for the whole room, so it has to be taken back through
        // the network as well.
        if (object) realtime::Network::Destroy(*object);
        return nullptr;
    }
    agent->Init();
    AllBots.emplace_back(*agent);
    return agent;
}

hv_AIShooterAgent* hv_AIMananger::SpawnBot(Team team) {
    if (!realtime::Network::isMasterClient()) return nullptr;
    if (BotsNames.empty()) {
        engine::Debug::LogError("No first name left for a new bot.");
        return nullptr;
    }
    const size_t index = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(BotsNames.size())));
    const std::string name = "BOT " + BotsNames[index];
    hv_AIShooterAgent* agent = CreateBot(name, team);
    if (!agent) return nullptr;
    // The name leaves the pool only once the bot exists, so a failed spawn doesn't use it up. The
    // pool holds the bare name, without the "BOT " in front.
    BotsNames.erase(BotsNames.begin() + static_cast<std::ptrdiff_t>(index));
    CheckPlayerSlot(name, team);
    return agent;
}

// Brings a dead bot back under its old name, which keeps its score record. The seat is checked
// before anything is created, so a bot without one never appears.
hv_AIShooterAgent* hv_AIMananger::RespawnBot(const PendingBot& bot) {
    if (!realtime::Network::isMasterClient()) return nullptr;
    if (GetGameModeUpdated() != GameMode::FFA) {
        if (bot.team == Team::None) engine::Debug::LogError("This bot has not team");
        if (!CheckPlayerSlot(bot.Name, bot.team)) {
            // Its seat went to a human: the bot leaves the table on every client.
            DeleteBot(bot.Name);
            return nullptr;
        }
    }
    hv_AIShooterAgent* agent = CreateBot(bot.Name, bot.team);
    if (!agent) return nullptr;
    const int viewID = agent->networkView() ? agent->networkView()->viewID() : 0;
    // The new object has its own view id, which the other clients must put into the record they
    // kept.
    SendStat(bot.Name, viewID, StatViewID);
    return agent;
}

// Takes the dead bot out of the list, along with entries whose object is gone, before the others
// check their targets, so GetOtherBots no longer offers it to them. Then the bot is queued and a
// timer started.
void hv_AIMananger::OnBotDeath(hv_AIShooterAgent& agent) {
    if (!realtime::Network::isMasterClient()) return;
    AllBots.erase(std::remove_if(
                          AllBots.begin(), AllBots.end(),
                          [&](const engine::Ref<hv_AIShooterAgent>& ref) { return !ref.get() || ref.get() == &agent; }),
                  AllBots.end());
    for (const auto& ref : AllBots)
        if (hv_AIShooterAgent* bot = ref.get()) bot->CheckTargets();
    SpawningBots.push_back({agent.AIName(), agent.AITeam, engine::Ref<engine::GameObject>(agent.gameObject())});
    // One timer per death and one queue entry per timer: with a delay of 5 s, deaths at 0 s and 2
    // s bring the bots back at 5 s and 7 s, in the order they died.
    StartCoroutine(RespawnAfter(RespawnTime()));
}

engine::Routine hv_AIMananger::RespawnAfter(float seconds) {
    co_await engine::WaitForSeconds(seconds);
    SpawnPendingBot();
}

void hv_AIMananger::SpawnPendingBot() {
    // A change of master empties the queue, so a timer may find nothing to do.
    if (SpawningBots.empty()) return;
    PendingBot head = std::move(SpawningBots.front());
    // Taken off before the respawn: a bot that can't return is not tried again, and the next timer
    // gets the next bot. The corpse goes in either case.
    SpawningBots.pop_front();
    RespawnBot(head);
    // The corpse leaves every client and the room's cache, so joiners never replay dead bots.
    if (engine::GameObject* corpse = head.Corpse.get()) realtime::Network::Destroy(*corpse);
}

// Collects the aim points of living bots that the given one may attack. In a free-for-all that is
// everyone else; in team modes its own team and bots without a team are left out. A null bot
// excludes nobody as itself.
std::vector<engine::Transform*> hv_AIMananger::GetOtherBots(engine::Transform* bot, Team team) {
    const bool ffa = GetGameModeUpdated() == GameMode::FFA;
    std::vector<engine::Transform*> targets;
    for (const auto& ref : AllBots) {
        const hv_AIShooterAgent* other = ref.get();
        if (!other || other->death || !other->AimTarget) continue;
        engine::Transform* aim = other->AimTarget.get();
        // The aim point may sit deep in the body, so the roots are compared to recognise the
        // asking bot.
        if (aim == bot || (bot && &aim->root() == &bot->root())) continue;
        if (!ffa && (other->AITeam == team || other->AITeam == Team::None)) continue;
        targets.push_back(aim);
    }
    return targets;
}

hv_AIShooterAgent* hv_AIMananger::GetBot(int viewID) const {
    for (const auto& ref : AllBots)
        if (hv_AIShooterAgent* bot = ref.get(); bot && bot->networkView() && bot->networkView()->viewID() == viewID)
            return bot;
    return nullptr;
}

// ---- Statistics ----

BotsStats* hv_AIMananger::FindStats(const std::string& name) {
    for (BotsStats& s : BotsStatistics)
        if (s.Name == name) return &s;
    return nullptr;
}

const BotsStats* hv_AIMananger::GetBotWithMoreKills() const {
    const BotsStats* best = nullptr;
    // Only a higher count replaces the best, so with kills of 3, 5 and 5 the second record wins;
    // an empty table gives null.
    for (const BotsStats& s : BotsStatistics)
        if (!best || s.Kills > best->Kills) best = &s;
    return best;
}

void hv_AIMananger::ResetBotsScores() {
    for (BotsStats& s : BotsStatistics) s.Kills = s.Deaths = s.Score = 0;
}

// Goes to the other clients only, so the caller must have changed its own record already.
void hv_AIMananger::SendStat(const std::string& name, int32_t value, uint8_t cmd) {
    if (realtime::NetworkView* view = networkView())
        view->RPC("SyncBotStat", realtime::RpcTarget::Others, name, value, cmd);
    else
        engine::Debug::LogError("The bot manager has no networked view: bot statistics not sent.");
}

void hv_AIMananger::SetBotKill(const std::string& killer) {
    BotsStats* record = FindStats(killer);
    if (!record) return;
    record->Kills += 1;
    record->Score += ScorePerKill();
    // Receivers of the StatKill message repeat only the free-for-all call, so the team point is
    // set here alone.
    const Team team = record->Team;
    SendStat(killer, 0, StatKill);
    if (hv_GameManager* manager = hv_GameManager::Instance()) {
        manager->SetPoint(1, GameMode::FFA, Team::All);
        manager->SetPoint(1, GameMode::TDM, team);
    }
}

void hv_AIMananger::SetBotDeath(const std::string& killed) {
    BotsStats* record = FindStats(killed);
    if (!record) return;
    record->Deaths += 1;
    SendStat(killed, 0, StatDeath);
}

bool hv_AIMananger::EraseStats(const std::string& name) {
    auto it = std::find_if(BotsStatistics.begin(), BotsStatistics.end(),
                           [&](const BotsStats& s) { return s.Name == name; });
    if (it == BotsStatistics.end()) return false;
    BotsStatistics.erase(it);
    return true;
}

// Removes the score record here and on the other clients, but neither the bot's object nor its
// seat. Nothing is sent when there was no record.
void hv_AIMananger::DeleteBot(const std::string& Name) {
    if (EraseStats(Name)) SendStat(Name, 0, StatRemove);
}

void hv_AIMananger::OnBotObjectCreated(const std::string& name, Team team, int viewID) {
    // A respawned bot keeps its kills and deaths; only the view id changes. A new record is made
    // just for an unknown name.
    if (BotsStats* record = FindStats(name)) {
        record->ViewID = viewID;
        return;
    }
    BotsStats record;
    record.Name = name;
    record.Team = team;
    record.ViewID = viewID;
    BotsStatistics.push_back(std::move(record));
}

// Applies one change sent by SendStat. A name without a record is ignored, so a repeated removal
// does no harm.
void hv_AIMananger::SyncBotStat(const std::string& botName, int32_t value, uint8_t cmd) {
    BotsStats* record = FindStats(botName);
    if (!record) return;
    switch (cmd) {
    case StatKill:
        record->Kills += 1;
        record->Score += ScorePerKill();
        // Every client checks the free-for-all goal itself; team points were written by the scoring client.
        if (hv_GameManager* manager = hv_GameManager::Instance()) manager->SetPoint(1, GameMode::FFA, Team::All);
        break;
    case StatDeath: record->Deaths += 1; break;
    case StatRemove:
        // The record pointer is no longer valid after this call.
        EraseStats(botName);
        engine::Debug::Log("bot remove");
        break;
    case StatViewID: {
        record->ViewID = value;
        // Listeners get a copy, so a change they cause to the table can't pull the record away
        // from under them.
        const BotsStats copy = *record;
        Events().OnBotStatUpdate.Invoke(copy);
        break;
    }
    default: break;
    }
}

void hv_AIMananger::SyncAllBotsStats(const std::string& stats) {
    // Replaces the whole table rather than merging, so records known only locally are dropped.
    BotsStatistics = ParseBotsTable(stats);
    engine::Debug::Log("Received bot info count: " + std::to_string(BotsStatistics.size()));
    const std::vector<BotsStats> copy = BotsStatistics;
    Events().OnMaterStatsReceived.Invoke(copy);
    // Set after the listeners have been called, so during the event the flag still has its earlier
    // value.
    hasMasterInfo = true;
}

void hv_AIMananger::OnPlayerEnter(const realtime::Player& player) {
    if (!realtime::Network::isMasterClient() || player.actorNumber == realtime::Network::localPlayer().actorNumber())
        return;
    // Only the newcomer gets the table; the others are kept up to date by the single changes.
    if (realtime::NetworkView* view = networkView())
        view->RPC("SyncAllBotsStats", realtime::NetworkPlayer(player.actorNumber), FormatBotsTable(BotsStatistics));
}

// Rebuilds on the new master what only the old one held. Living bots are seated first and humans
// then take seats that are still free; a dead bot gets no seat until RespawnBot asks for one.
void hv_AIMananger::OnMasterClientSwitched(const realtime::Player& newMaster) {
    if (newMaster.actorNumber != realtime::Network::localPlayer().actorNumber()) return;
    // The bots are room objects and stay: this client now drives them, seats them and respawns the dead.
    AllBots.clear();
    SpawningBots.clear();
    SetUpSlots();
    std::vector<hv_AIShooterAgent*> agents = engine::FindObjectsOfType<hv_AIShooterAgent>(true);
    for (hv_AIShooterAgent* agent : agents) {
        if (agent->gameObject().isDestroying()) continue;
        if (agent->death) {
            SpawningBots.push_back(
                    {agent->AIName(), agent->AITeam, engine::Ref<engine::GameObject>(agent->gameObject())});
            // The old master's timers ran on its own client, so a dead bot waits the full respawn
            // time again from now.
            StartCoroutine(RespawnAfter(RespawnTime()));
            continue;
        }
        agent->TakeAuthority();
        AllBots.emplace_back(*agent);
        CheckPlayerSlot(agent->AIName(), agent->AITeam);
    }
    for (const realtime::NetworkPlayer& player : realtime::Network::playerList()) {
        const Team team = hv_Extensions::GetPlayerTeam(player);
        if (team != Team::Team1 && team != Team::Team2) continue;
        for (PlayersSlots& s : SlotsOf(team))
            if (s.Bot.empty() && s.Player.empty()) {
                s.Player = player.NickName();
                // One seat per player; without this a single human would fill every free seat of
                // the team.
                break;
            }
    }
    for (BotsStats& s : BotsStatistics) {
        const std::string taken = s.Name;
        // Takes names already in the table out of this client's own pool, so a later spawn can't
        // create a second bot whose name shares a record with the first.
        BotsNames.erase(std::remove_if(BotsNames.begin(), BotsNames.end(),
                                       [&](const std::string& n) { return "BOT " + n == taken; }),
                        BotsNames.end());
    }
}

}  // namespace game
