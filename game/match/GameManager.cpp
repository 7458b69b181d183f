/*
 * Runs one match on a client: it places the local player's body, tracks the other actors, mirrors
 * the match state and passes match events to a single rule object. A rule component binds itself
 * through IsGameMode; room and death events then reach it by subscription, while points, kills and
 * the round's end come through methods here. The master sends each state change as an RPC, and
 * GameMatchState is written only when such an RPC arrives. Team changes of players drive the
 * waiting phase through CheckPlayersInMatch. Spawning picks a list by side, removes the old body,
 * then creates and records the new one.
 */
#include "game/match/GameManager.h"

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/input/Cursor.h"
#include "engine/render/Camera.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/match/MatchTimeManager.h"
#include "game/match/SpawnPoint.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/ChatRoom.h"
#include "game/ui/PlayerText.h"
#include "game/ui/RoomMenu.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

using SpawnList = std::vector<engine::Ref<engine::Transform>>;

std::string_view SideName(Team team) { return ToString(team); }

}  // namespace

hv_GameManager* hv_GameManager::Instance() { return SceneInstance<hv_GameManager>(); }

GameManagerStatics& hv_GameManager::Statics() { return engine::WorldStatic<GameManagerStatics>(); }

// The plain pointer is handed out only while the reference to its component still resolves, so a
// destroyed rule object reads as null. Callers have to test the result each time and should not
// store it.
IGameMode* hv_GameManager::GameModeLogic() const { return m_gameModeObject ? m_gameMode : nullptr; }

// Awake sets StartPlayTime too, so before the first spawn this counts from the manager's creation.
// SpawnPlayer restarts it once, while Joined is still false.
double hv_GameManager::PlayedTime() const { return engine::Time::time() - StartPlayTime; }

// The RPC handlers, the invokable and the overview camera are set up before the connection test,
// so they exist without a connection as well; the per-match values below are reset only when
// connected.
void hv_GameManager::Awake() {
    RegisterRpc("RPCMatchState", &hv_GameManager::RPCMatchState);
    RegisterRpc("RPCSyncGame", &hv_GameManager::RPCSyncGame);
    DefineInvokable("SpawnPlayerWithCurrentTeam", [this] { SpawnPlayerWithCurrentTeam(); });
    m_roomCamera = engine::GameObject::Find("OverviewCamera");
    if (!isConnected()) return;
    // Joined outlives the manager. Left true from an earlier match, it would keep the first spawn
    // of this one from restarting StartPlayTime.
    Statics().Joined = false;
    Statics().SuicideCount = 0;
    StartPlayTime = engine::Time::time();
    LocalActor.isRealPlayer = true;
    if (auto* ui = hv_UIReferences::Instance()) ui->ShowCrosshair(false);
    const hv_GameData* data = hv_GameData::Instance();
    // With the waiting-room join the side can already be chosen before the map loads, so the body
    // is spawned without asking, two seconds later. Invoke finds the method by the name given to
    // DefineInvokable above, so both strings must match.
    if (data && data->lobbyJoinMethod == LobbyJoinMethod::WaitingRoom &&
        hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()) != Team::None)
        Invoke("SpawnPlayerWithCurrentTeam", 2.0f);
}

void hv_GameManager::Start() {
    // From the next dispatch on, after every component of the scene has been created and started.
    if (isConnected()) realtime::Network::setMessageQueueRunning(true);
}

// The check for a bound rule object is made on the first frame only, so a scene without one logs a
// single warning.
void hv_GameManager::Update() {
    if (m_firstFrameChecked) return;
    m_firstFrameChecked = true;
    if (!GameModeLogic()) engine::Debug::LogWarning("No Game Mode has been assigned yet!");
}

void hv_GameManager::OnEnable() {
    // The flag keeps the callback target from being added twice; OnDisable clears it, so enabling
    // again registers anew.
    if (!m_listening) {
        realtime::Network::AddCallbackTarget(this);
        m_listening = true;
    }
    m_actorSub = hv_EventHandler::RemoteActorsChange().Add(
            *this, [this](engine::Transform& t, bool spawning, bool real) { OnRemoteActorChange(t, spawning, real); });
}

void hv_GameManager::OnDisable() {
    hv_EventHandler::RemoteActorsChange().Remove(m_actorSub);
    if (m_listening) {
        // The network system is looked up in the world and may be absent, in which case there is
        // no client left to unregister from. The flag is cleared either way.
        if (auto* net = engine::World::current().FindSystem<realtime::NetworkSystem>())
            net->client().RemoveListener(this);
        m_listening = false;
    }
    UnbindRuleSubscriptions();
}

void hv_GameManager::OnApplicationQuit() {
    // Offline mode is tested first, so an offline session ends by switching the mode off and
    // Disconnect is kept for a real connection.
    if (realtime::Network::offlineMode())
        (void)realtime::Network::setOfflineMode(false);
    else if (realtime::Network::isConnected())
        realtime::Network::Disconnect();
}

// ---- Look-ups ----

engine::Transform* hv_GameManager::FindActor(realtime::NetworkPlayer player) const {
    // The match is on the owner's actor number, and the first hit wins: if one owner has several
    // views in the list, the earliest record is returned. The local actor is tried last.
    for (const SceneActors& a : OthersActorsInScene)
        if (auto* view = a.ActorView.get(); view && view->ownerActorNumber() == player.actorNumber())
            return a.Actor.get();
    if (auto* view = LocalActor.ActorView.get(); view && view->ownerActorNumber() == player.actorNumber())
        return LocalActor.Actor.get();
    return nullptr;
}

engine::Transform* hv_GameManager::FindActor(int32_t viewID) const {
    for (const SceneActors& a : OthersActorsInScene)
        if (auto* view = a.ActorView.get(); view && view->viewID() == viewID) return a.Actor.get();
    if (auto* view = LocalActor.ActorView.get(); view && view->viewID() == viewID) return LocalActor.Actor.get();
    return nullptr;
}

// Other actors are compared by object name, but the local one by the nickname of its view's owner.
// The result may point into OthersActorsInScene, so it must not be kept across
// OnRemoteActorChange, which can grow that vector and move its records.
const SceneActors* hv_GameManager::FindActor(const std::string& actorName) const {
    for (const SceneActors& a : OthersActorsInScene)
        if (auto* actor = a.Actor.get(); actor && actor->gameObject().name() == actorName) return &a;
    if (auto* view = LocalActor.ActorView.get(); view && view->owner().NickName() == actorName) return &LocalActor;
    return nullptr;
}

engine::Camera* hv_GameManager::CameraRendered() const {
    if (engine::Camera* stored = m_cameraRender.get()) return stored;
    return engine::Camera::current();
}

void hv_GameManager::setCameraRendered(engine::Camera* camera) {
    engine::Camera* stored = m_cameraRender.get();
    // At equal depth the stored camera stays: with a stored, enabled camera of depth 1, another of
    // depth 1 is ignored and one of depth 2 replaces it. A null argument clears the stored camera
    // only if that one is missing or not active and enabled.
    if (!stored || !stored->isActiveAndEnabled() || (camera && camera->depth() > stored->depth()))
        m_cameraRender = camera;
}

bool hv_GameManager::isLocalPlayerWinner() const {
    IGameMode* logic = GameModeLogic();
    return logic ? logic->isLocalPlayerWinner() : false;
}

// ---- Spawning ----

bool hv_GameManager::SpawnPlayer(Team t_team) {
    if (spawnInQueque) return false;
    if (hv_RoomMenu* menu = hv_RoomMenu::Instance(); menu && menu->SpectatorMode) {
        // Kept for the end of spectating, with the side asked for (the menu spawns then).
        hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), t_team);
        LocalPlayerTeam = t_team;
        menu->WaitForSpectator = true;
        return false;
    }
    const SpawnList& list = t_team == Team::Team1   ? DeltaSpawnPoint
                            : t_team == Team::Team2 ? ReconSpawnPoint
                                                    : AllSpawnPoints;
    if (list.empty()) {
        // Refused before anything changed: the current body and side stay as they are.
        engine::Debug::LogErrorFormat("No spawn point for side {}: spawn refused.", SideName(t_team));
        return false;
    }
    // The old body goes before the GameFinish test, so a spawn asked for after the round's end
    // still removes it and leaves the player with the overview camera.
    if (auto* body = m_localPlayer.get()) {
        realtime::Network::Destroy(*body);
        m_localPlayer.reset();
    }
    if (GameFinish) {
        if (auto* camera = m_roomCamera.get()) camera->SetActive(true);
        return false;
    }
    hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), t_team);
    LocalPlayerTeam = t_team;
    CreatePlayerModel(t_team);
    // CreatePlayerModel returns nothing, but m_localPlayer was emptied above, so it is set here
    // only if a new body was really made. On failure the overview camera and the cursor are left
    // as they are.
    if (!m_localPlayer) return false;
    if (auto* camera = m_roomCamera.get()) camera->SetActive(false);
    if (auto* ui = hv_UIReferences::Instance()) ui->FadeIn();
    engine::Cursor::setLockState(engine::CursorLockMode::Locked);
    // Only the first spawn of the match starts the play clock; respawns keep it running.
    if (!Statics().Joined) {
        StartPlayTime = engine::Time::time();
        Statics().Joined = true;
    }
    return true;
}

// Creates the networked body and fills LocalActor from it. Team1 gets the Player2 template, every
// other side Player1. It can still give up after SpawnPlayer's own check, because a list that is
// not empty may hold only destroyed points.
void hv_GameManager::CreatePlayerModel(Team team) {
    const hv_GameData* data = hv_GameData::Instance();
    const std::string player1 = data ? data->Player1 : "Player1";
    const std::string player2 = data ? data->Player2 : "Player2";
    const SpawnList& list = team == Team::Team1   ? DeltaSpawnPoint
                            : team == Team::Team2 ? ReconSpawnPoint
                                                  : AllSpawnPoints;
    const std::string& templateName = team == Team::Team1 ? player2 : player1;
    auto pose = GetSpawn(list, SideName(team));
    if (!pose) return;
    engine::GameObject* body = realtime::Network::Instantiate(templateName, pose->first, pose->second);
    if (!body) return;
    m_localPlayer = *body;
    LocalActor.Actor = body->transform();
    LocalActor.ActorView = GetNetworkView(*body);
    LocalActor.ViewID = LocalActor.ActorView ? LocalActor.ActorView->viewID() : 0;
    LocalActor.Name = body->name();
    LocalActor.isAlive = true;
    // A body without a view has id 0 in LocalActor but -1 in the statics, where -1 is the value
    // for no local player.
    Statics().LocalPlayerViewID = LocalActor.ViewID ? LocalActor.ViewID : -1;
    Statics().isLocalAlive = true;
    auto* ui = hv_UIReferences::Instance();
    if (!m_enterInGamePlay && ui) ui->ShowMatchInformation();
    m_enterInGamePlay = true;
    // Raised after LocalActor and the statics are filled, so listeners can already look up the new
    // body through the manager.
    hv_EventHandler::PlayerLocalSpawnEvent();
    if (ui) ui->ShowCrosshair(true);
}

// Records the side without making a body. Since it also sets Joined, a later SpawnPlayer will not
// restart StartPlayTime.
void hv_GameManager::SetLocalPlayerToTeam(Team team) {
    hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), team);
    LocalPlayerTeam = team;
    Statics().Joined = true;
}

// The side comes from the player's network properties, not from LocalPlayerTeam. The cursor is
// locked and the menu told even when the spawn was refused; the result tells the caller which it
// was.
bool hv_GameManager::SpawnPlayerWithCurrentTeam() {
    const bool spawned = SpawnPlayer(hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()));
    engine::Cursor::setLockState(engine::CursorLockMode::Locked);
    if (hv_RoomMenu* menu = hv_RoomMenu::Instance()) menu->OnAutoTeam();  // the side menu and class buttons go
    return spawned;
}

// Acts as a respawn only: a player who has no body yet, such as one still choosing a side, is left
// alone.
void hv_GameManager::SpawnPlayerIfAlreadyInstanced() {
    if (m_localPlayer) SpawnPlayer(hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()));
}

void hv_GameManager::DestroyPlayer(bool ActiveCamera) {
    if (auto* body = m_localPlayer.get()) {
        realtime::Network::Destroy(*body);
        m_localPlayer.reset();
    }
    Statics().isLocalAlive = false;
    if (auto* camera = m_roomCamera.get()) camera->SetActive(ActiveCamera);
}

std::optional<std::pair<engine::Vector3, engine::Quaternion>> hv_GameManager::GetSpawn(const SpawnList& list,
                                                                                       std::string_view side) {
    // References to destroyed points are dropped before the draw, so the random index always falls
    // on a living one. Range must exclude its upper bound: with three points the index is 0, 1 or
    // 2.
    std::vector<engine::Transform*> live;
    for (const auto& ref : list)
        if (auto* t = ref.get()) live.push_back(t);
    if (live.empty()) {
        engine::Debug::LogErrorFormat("No spawn point for side {}: spawn refused.", side);
        return std::nullopt;
    }
    engine::Transform& point = *live[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(live.size())))];
    const engine::Vector3 r = engine::Random::insideUnitSphere();
    const auto* spawn = point.gameObject().GetComponent<hv_SpawnPoint>();
    const float space = spawn ? spawn->SpawnSpace : 0.0f;
    // The body is scattered on the ground plane only: the random y is ignored and a fixed 0.55
    // lifts it above the point. With SpawnSpace 3 and r = (0.5, 0.7, -0.2) the offset is (1.5,
    // 0.55, -0.6). A point without the component has space 0, so only the lift remains.
    return std::make_pair(point.position() + engine::Vector3(r.x * space, 0.55f, r.z * space), point.rotation());
}

// Draws from the list as it stands, without GetSpawn's filter, so the result is also null when the
// chosen point has been destroyed.
engine::Transform* hv_GameManager::GetAnSpawnPoint() {
    if (AllSpawnPoints.empty()) {
        engine::Debug::LogError("No spawn point for side All: none given.");
        return nullptr;
    }
    return AllSpawnPoints[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(AllSpawnPoints.size())))].get();
}

engine::Transform* hv_GameManager::GetAnTeamSpawnPoint(Team team, bool sequencial) {
    SpawnList& list = team == Team::Team1 ? DeltaSpawnPoint : team == Team::Team2 ? ReconSpawnPoint : AllSpawnPoints;
    if (list.empty()) {
        engine::Debug::LogErrorFormat("No spawn point for side {}: none given.", SideName(team));
        return nullptr;
    }
    const int count = static_cast<int>(list.size());
    if (!sequencial) return list[static_cast<size_t>(engine::Random::Range(0, count))].get();
    // The cursor moves before it is read: with three points and a cursor of 0 the calls give
    // indices 1, 2, 0, 1. Team1 has its own cursor, while the other sides share the Recon one. The
    // modulo also brings the cursor back into range if the list has changed size.
    int& cursor = team == Team::Team1 ? currentDeltaSpawnPoint : currentReconSpawnPoint;
    cursor = (cursor + 1) % count;
    return list[static_cast<size_t>(cursor)].get();
}

// A point goes into exactly one list, so AllSpawnPoints holds just the points that belong to
// neither team, not the sum of the three.
void hv_GameManager::RegisterSpawnPoint(hv_SpawnPoint& point) {
    SpawnList& list = point.m_Team == Team::Team1   ? DeltaSpawnPoint
                      : point.m_Team == Team::Team2 ? ReconSpawnPoint
                                                    : AllSpawnPoints;
    for (const auto& ref : list)
        if (ref.get() == &point.transform()) return;  // enabled again: already known
    list.emplace_back(point.transform());
}

// ---- Match state and game mode ----

bool hv_GameManager::IsGameMode(GameMode mode, IGameMode* logic) {
    // Every rule component of the scene may try; those whose mode is not the room's are turned
    // away quietly here, before the error for a second binding.
    if (!logic || GetGameModeUpdated() != mode) return false;
    if (m_gameModeObject) {
        engine::Debug::LogError("A GameMode has been assigned before, only 1 game mode can be assigned per match.");
        return false;
    }
    // IGameMode is not a component itself, so the cast finds the engine object behind it. Its
    // reference is what later tells whether the plain pointer is still valid; a rule object that
    // is no component cannot be tracked and is refused.
    auto* owner = dynamic_cast<engine::Component*>(logic);
    if (!owner) return false;
    m_gameModeObject = *owner;
    m_gameMode = logic;
    // These four events go straight from the source to the rule object. Each handler captures the
    // plain pointer, so the ids are kept for UnbindRuleSubscriptions to remove them.
    m_enterSub = hv_NetworkCallbacks::PlayerEnteredRoom().Add(
            *owner, [logic](const realtime::Player& p) { logic->OnOtherPlayerEnter(p); });
    m_roomPropsSub = hv_NetworkCallbacks::RoomPropertiesUpdate().Add(
            *owner, [logic](const realtime::Hashtable& changed) { logic->OnRoomPropertiesUpdate(changed); });
    m_leaveSub = hv_NetworkCallbacks::PlayerLeftRoom().Add(
            *owner, [logic](const realtime::Player& p) { logic->OnOtherPlayerLeave(p); });
    m_deathSub = hv_EventHandler::onLocalPlayerDeath().Add(*owner, [logic] { logic->OnLocalPlayerDeath(); });
    engine::Debug::Log("Game Mode: " + hv_Extensions::GetName(mode));
    return true;
}

void hv_GameManager::UnbindRuleSubscriptions() {
    hv_NetworkCallbacks::PlayerEnteredRoom().Remove(m_enterSub);
    hv_NetworkCallbacks::RoomPropertiesUpdate().Remove(m_roomPropsSub);
    hv_NetworkCallbacks::PlayerLeftRoom().Remove(m_leaveSub);
    hv_EventHandler::onLocalPlayerDeath().Remove(m_deathSub);
    m_enterSub = m_roomPropsSub = m_leaveSub = m_deathSub = 0;
}

// Calls on other clients do nothing, so shared code may call this anywhere. The state is not
// written here but in RPCMatchState, on the master as on everyone else.
void hv_GameManager::SetGameState(MatchState state) {
    if (!realtime::Network::isMasterClient()) return;
    if (auto* view = networkView())
        view->RPC("RPCMatchState", realtime::RpcTarget::All, static_cast<int32_t>(state));
    else
        engine::Debug::LogError("The game manager has no networked view: match state not sent.");
}

void hv_GameManager::RPCMatchState(int32_t state) {
    // The number comes over the network, so it is checked before the cast: values from 0 up to and
    // including Finishing are accepted, and anything else leaves the current state untouched.
    if (state < 0 || state > static_cast<int32_t>(MatchState::Finishing)) {
        engine::Debug::LogWarningFormat("Unknown match state {} ignored.", state);
        return;
    }
    GameMatchState = static_cast<MatchState>(state);
}

// The master's answer to a player who has just entered: it carries the current state, and a
// receiver who is not the master then sets up its match clock from the running round.
void hv_GameManager::RPCSyncGame(int32_t state) {
    if (state < 0 || state > static_cast<int32_t>(MatchState::Finishing)) {
        engine::Debug::LogWarningFormat("Unknown match state {} ignored.", state);
        return;
    }
    engine::Debug::Log("Game sync by master, match state: " + std::string(ToString(static_cast<MatchState>(state))));
    GameMatchState = static_cast<MatchState>(state);
    if (!realtime::Network::isMasterClient())
        if (auto* timer = hv_MatchTimeManager::Instance()) timer->RemoteInit();
}

// Returns true when the match has to wait, false when it can begin at once. In a team mode the
// head count is not enough: with MinPlayers 4 and four players all in Team1 it still waits. A
// minimum below 2 skips the tests and enters Waiting, which CheckPlayersInMatch then ends.
bool hv_GameManager::WaitForPlayers(int MinPlayers) {
    const int count = realtime::Network::room().playerCount();
    if (MinPlayers >= 2) {
        if (isOneTeamModeUpdate()) {
            if (count >= MinPlayers) return false;
        } else if (count >= MinPlayers && !hv_Extensions::GetPlayersInTeam(Team::Team1).empty() &&
                   !hv_Extensions::GetPlayersInTeam(Team::Team2).empty()) {
            if (onAllPlayersRequiredIn) onAllPlayersRequiredIn();
            return false;
        }
    }
    WaitingPlayersAmount = MinPlayers;
    SetGameState(MatchState::Waiting);
    return true;
}

void hv_GameManager::ShowWaitingCount() {
    // The text pattern is known only at run time, so fmt cannot check it while compiling; it may
    // use at most two arguments, the present count and the required one, and a malformed pattern
    // throws.
    if (auto* ui = hv_UIReferences::Instance())
        ui->SetWaitingPlayersText(fmt::format(fmt::runtime(hv_GameTexts::WaitingPlayers),
                                              realtime::Network::room().playerCount(), WaitingPlayersAmount),
                                  true);
}

void hv_GameManager::CheckPlayersInMatch() {
    auto* timer = hv_MatchTimeManager::Instance();
    // Once the clock is initialized or the state has left Waiting there is nothing to decide, so
    // later team changes cannot start the round again.
    if ((timer && timer->Initialized) || GameMatchState != MatchState::Waiting) return;
    const int count = realtime::Network::room().playerCount();
    const bool enough = count >= WaitingPlayersAmount;
    const bool teamsFilled = !hv_Extensions::GetPlayersInTeam(Team::Team1).empty() &&
                             !hv_Extensions::GetPlayersInTeam(Team::Team2).empty();
    // A minimum below 2 does not need both teams filled, so one player alone can start a team
    // mode. With a minimum of 4, four players and an empty Team2, the wait goes on and the balance
    // text below is shown.
    const bool complete = isOneTeamModeUpdate() ? enough : enough && (teamsFilled || WaitingPlayersAmount < 2);
    if (complete) {
        // Starting goes out before the clock is taken; Playing follows when the round really starts.
        SetGameState(MatchState::Starting);
        // Only the master initializes the clock, while the time state and the callback below run
        // on each client that finds the room complete.
        if (realtime::Network::isMasterClient() && timer) timer->InitAfterWait();
        if (timer) timer->SetTimeState(RoomTimeState::Started, true);
        if (onAllPlayersRequiredIn) onAllPlayersRequiredIn();
        return;
    }
    if (!enough)
        ShowWaitingCount();
    else if (auto* ui = hv_UIReferences::Instance())
        ui->SetWaitingPlayersText("Waiting for balance team players", true);
}

// Points reported for a mode other than the room's are dropped silently, so scoring objects can
// report without knowing which mode is being played.
void hv_GameManager::SetPoint(int points, GameMode mode, Team team) {
    IGameMode* logic = GameModeLogic();
    if (logic && GetGameModeUpdated() == mode) logic->OnLocalPoint(points, team);
}

void hv_GameManager::SetPointFromLocalPlayer(int points, GameMode mode) { SetPoint(points, mode, LocalPlayerTeam); }

void hv_GameManager::OnLocalPlayerKill() {
    IGameMode* logic = GameModeLogic();
    if (!logic) {
        engine::Debug::LogWarning("Kill not scored: no game mode is bound.");
        return;
    }
    logic->OnLocalPlayerKill();
}

void hv_GameManager::OnGameTimeFinish(bool gameOver) {
    // Set before the rule object is looked up, so SpawnPlayer refuses new bodies after the end
    // even when no mode is bound.
    GameFinish = true;
    IGameMode* logic = GameModeLogic();
    if (!logic) {
        engine::Debug::LogWarning("Round end not ruled: no game mode is bound.");
        return;
    }
    logic->OnFinishTime(gameOver);
}

void hv_GameManager::OnRemoteActorChange(engine::Transform& trans, bool spawning, bool isRealPlayer) {
    realtime::NetworkView* view = GetNetworkView(trans.gameObject());
    // Id 0 stands for no view and is left out of the match below; otherwise a despawning actor
    // without a view could hit an unrelated record that also has 0.
    const int32_t id = view ? view->viewID() : 0;
    SceneActors* entry = nullptr;
    for (SceneActors& a : OthersActorsInScene) {
        // The same object (a despawn, whose view may already be going), else the same networked view.
        const bool same = a.Actor.get() == &trans || (id != 0 && a.ViewID == id);
        if (same) {
            entry = &a;
            break;
        }
    }
    if (!entry) {
        // A despawn of an actor that was never recorded is ignored, so no dead entry is created
        // for it.
        if (!spawning) return;
        SceneActors record;
        record.Name = trans.gameObject().name();
        record.Actor = trans;
        record.ActorView = view;
        record.ViewID = id;
        record.isRealPlayer = isRealPlayer;
        record.isAlive = true;
        OthersActorsInScene.push_back(std::move(record));
        return;
    }
    if (spawning) {
        entry->Actor = trans;
        entry->ActorView = view;
        entry->Name = trans.gameObject().name();
        entry->isAlive = true;
    } else {
        // The record stays in the list, so an actor that returns under the same view id takes its
        // old entry again instead of adding a second one.
        entry->isAlive = false;
    }
}

// ---- Room callbacks ----

void hv_GameManager::OnPlayerEnteredRoom(const realtime::Player& player) {
    engine::Debug::Log("Player connected: " + player.nickName);
    // The newcomer missed the state changes sent before it joined. Only the master replies, and
    // only to that player, so it gets a single answer.
    if (!realtime::Network::isMasterClient()) return;
    if (auto* view = networkView())
        view->RPC("RPCSyncGame", realtime::NetworkPlayer(player.actorNumber), static_cast<int32_t>(GameMatchState));
}

void hv_GameManager::OnPlayerLeftRoom(const realtime::Player& player) {
    engine::Debug::Log("Player disconnected: " + player.nickName);
}

void hv_GameManager::OnMasterClientSwitched(const realtime::Player& newMaster) {
    engine::Debug::Log("The old masterclient left, we have a new masterclient: " + newMaster.nickName);
    if (hv_ChatRoom* chat = hv_ChatRoom::Instance())
        chat->AddLine("We have a new masterclient: " + DisplayPlayerText(newMaster.nickName, MaxShownNameLength));
}

void hv_GameManager::OnDisconnected(realtime::ClientDisconnectCause cause) {
    engine::Debug::Log(std::string("Clean up a bit after server quit, cause: ") + realtime::ToString(cause));
    // The queue keeps running: nothing of the room is left to hold, and the lobby needs its callbacks.
    realtime::Network::setMessageQueueRunning(true);
    // Without game data the scene name falls back to "MainMenu", so a lost connection still leads
    // out of the map.
    const hv_GameData* data = hv_GameData::Instance();
    engine::SceneManager::LoadScene(data ? data->OnDisconnectScene : std::string("MainMenu"));
}

void hv_GameManager::OnPlayerPropertiesUpdate(const realtime::Player& target, const realtime::Hashtable& changed) {
    (void)target;
    // Updates that do not touch the team key end here. The others count for any player, not just
    // the local one, since each side chosen can complete the room.
    const auto team = changed.GetAs<std::string>(std::string(PropertiesKeys::TeamKey));
    if (!team) return;
    // A player back on "None" cannot complete the teams, so only the waiting count is refreshed,
    // and only while the match is still waiting.
    if (*team != "None")
        CheckPlayersInMatch();
    else if (GameMatchState == MatchState::Waiting)
        ShowWaitingCount();
}

}  // namespace game
