/*
 * Connects one world's room client to the frame loop and to the helpers that keep views, remote
 * calls, replicated objects and state streams. EarlyUpdate services the client and then runs
 * deferred local calls; PostLateUpdate ticks the streams and flushes the transport. Scene-layer
 * events are routed to a helper by their code, while room callbacks rebuild the sorted actor list
 * that ownership checks read. Joining a room or loading a level pauses the message queue, and
 * m_resumeAfterLoad and m_resumeFrame carry that pause across the load until PostLateUpdate lifts
 * it.
 */
#include "realtime/scene/NetworkSystem.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/WorldLogSink.h"

namespace realtime {

// ---------------------------------------------------------------------------------------------- set-up

NetworkSystem::NetworkSystem(engine::World& world) : m_world(world) {
    // A load that finishes in frame 50 sets m_resumeFrame to 51, and the PostLateUpdate of frame
    // 51 reopens the queue. Loads that did not hold the queue leave the field alone.
    m_sceneLoadedListener = m_world.scenes().AddSceneLoadedListener([this](engine::Scene&) {
        // The held messages flow again once the new scene has had a whole frame (creation and start hooks).
        if (m_resumeAfterLoad) m_resumeFrame = m_world.time().frameCount + 1;
    });
}

// The scene callback captures this and the client keeps a pointer to it, so both are detached
// before any member goes. Calls, replication and streams are declared after m_client and are
// therefore destroyed before it.
NetworkSystem::~NetworkSystem() {
    m_world.scenes().RemoveSceneLoadedListener(m_sceneLoadedListener);
    if (m_client) m_client->RemoveListener(this);
}

void NetworkSystem::Configure(NetworkConfig config) {
    // Problems are only logged and the configuration is applied anyway. The rate is forced into
    // range: 0 becomes 1 and 250 becomes 100.
    for (const std::string& problem : config.Validate()) engine::Debug::LogWarning("Network settings: " + problem);
    config.serializationRate = std::clamp(config.serializationRate, 1, 100);
    // Stored before MakeClient, which reads the transport factory and the settings from m_config.
    m_config = std::move(config);
    MakeClient();
}

// Runs from Configure and also from client() on first use, so it has to work both with and without
// an earlier client.
void NetworkSystem::MakeClient() {
    // What the game registered on the old client listens to the new one.
    std::vector<ClientListener*> kept;
    // The listener pointers are copied out while the old client still exists. This system is left
    // out because it is added again by itself, ahead of the others.
    if (m_client) {
        m_client->listeners().ForEach([&](ClientListener& listener) {
            if (&listener != this) kept.push_back(&listener);
        });
        m_client->RemoveListener(this);
    }
    m_client.reset();
    // The raw handle pointed at a transport owned by the client just destroyed. It stays null when
    // there is no factory, and OnPhase then skips the flush.
    m_transport = nullptr;
    std::unique_ptr<ClientTransport> transport;
    if (m_config.transportFactory) transport = m_config.transportFactory(m_config.settings);
    // The client owns the transport for its whole life; the frame's end flushes it through this handle.
    m_transport = transport.get();
    m_client = std::make_unique<RoomClient>(m_config.settings, std::move(transport), MakeWorldLogger(m_world));
    // Registered before the kept listeners so that OnJoinedRoom can hold the queue and refresh the
    // players before game code hears of the join.
    m_client->AddListener(this);
    for (ClientListener* listener : kept) m_client->AddListener(listener);
    // Actor numbers and waiting calls belong to the old connection and mean nothing to the new
    // client.
    m_activeActors.clear();
    m_calls.ClearLocalCalls();
    m_client->Service(now());  // the client learns the clock before it connects
}

// Creates the client on demand, so callers get a valid reference even before Configure. Code that
// must not create one, such as the destructor, tests m_client directly.
RoomClient& NetworkSystem::client() {
    if (!m_client) MakeClient();
    return *m_client;
}

// Goes through the non-const overload because first use may have to create the client. This is
// well defined only while the system object itself is not declared const.
const RoomClient& NetworkSystem::client() const { return const_cast<NetworkSystem*>(this)->client(); }

double NetworkSystem::now() const {
    if (m_config.clock) return m_config.clock();
    return m_world.time().unscaledTime;
}

double NetworkSystem::serverTime() const { return client().serverTime(); }

void NetworkSystem::setSerializationRate(int perSecond) { m_config.serializationRate = std::clamp(perSecond, 1, 100); }

// ---------------------------------------------------------------------------------------------- frame

void NetworkSystem::OnPhase(engine::FramePhase phase, float deltaTime) {
    (void)deltaTime;
    if (phase == engine::FramePhase::EarlyUpdate) {
        client().Service(now());
        m_calls.RunLocalCalls();
        return;
    }
    if (phase == engine::FramePhase::PostLateUpdate) {
        // Zero means that no load has finished yet, so a held queue stays held however many frames
        // the load takes.
        if (m_resumeFrame != 0 && m_world.time().frameCount >= m_resumeFrame) {
            m_resumeFrame = 0;
            m_resumeAfterLoad = false;
            client().SetMessageQueueRunning(true);
        }
        m_streams.Tick(now(), m_config.serializationRate);
        // What this frame sent leaves now rather than at the next frame's service.
        if (m_transport && m_transport->isConnected()) m_transport->Flush();
    }
}

void NetworkSystem::OnSceneUnloaded() { m_views.PruneDead(); }

// Clearing m_resumeFrame cancels a release scheduled by an earlier load. If that load set frame 51
// and another hold begins before it is reached, the queue waits for the next load instead.
void NetworkSystem::HoldQueueUntilSceneLoaded() {
    client().SetMessageQueueRunning(false);
    m_resumeAfterLoad = true;
    m_resumeFrame = 0;
}

bool NetworkSystem::LoadLevel(const std::string& sceneName) {
    if (!m_world.scenes().Has(sceneName)) {
        engine::Debug::LogError(fmt::format("Network.LoadLevel: scene '{}' is not registered", sceneName));
        return false;
    }
    HoldQueueUntilSceneLoaded();
    // A refused request brings no scene-loaded callback to release the queue, so the hold is
    // undone here.
    if (!m_world.scenes().RequestLoad(sceneName)) {
        m_resumeAfterLoad = false;
        client().SetMessageQueueRunning(true);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- room

bool NetworkSystem::inRoom() const { return client().inRoom(); }

// An offline room counts as local only although inRoom() is true for it.
bool NetworkSystem::isLocalOnly() const { return client().offlineMode() || !client().inRoom(); }

int32_t NetworkSystem::localActorNumber() const {
    if (!client().inRoom()) return 0;
    return client().currentRoom().localActorNumber();
}

bool NetworkSystem::isMasterClient() const { return client().isMasterClient(); }

int32_t NetworkSystem::masterActorNumber() const {
    if (!client().inRoom()) return 0;
    return client().currentRoom().masterClientActorNumber();
}

// The binary search relies on RefreshPlayers keeping the list sorted. Zero, the owner number of
// room objects, is never active.
bool NetworkSystem::IsActorActive(int32_t actor) const {
    return actor > 0 && std::binary_search(m_activeActors.begin(), m_activeActors.end(), actor);
}

bool NetworkSystem::IsControlledLocally(int32_t ownerActor) const {
    if (!client().inRoom()) return true;  // nothing is shared outside rooms
    const int32_t local = localActorNumber();
    // With local actor 2 as master, views of owner 0 and of a departed actor 5 are controlled
    // here, while those of an active actor 3 are not.
    if (ownerActor != 0 && ownerActor == local) return true;
    return client().isMasterClient() && (ownerActor == 0 || !IsActorActive(ownerActor));
}

void NetworkSystem::RefreshPlayers() {
    m_activeActors.clear();
    if (!client().inRoom()) return;
    for (const Player& player : client().currentRoom().players()) m_activeActors.push_back(player.actorNumber);
    std::sort(m_activeActors.begin(), m_activeActors.end());
}

void NetworkSystem::OnJoinedRoom() {
    // This listener runs first: nothing after the join message reaches the game before the scene that
    // follows the join has loaded (the rest of this dispatch waits too).
    if (m_config.holdQueueAfterJoin && !client().offlineMode()) HoldQueueUntilSceneLoaded();
    RefreshPlayers();
    m_streams.Reset();
    m_views.ResetAllocation();
}

void NetworkSystem::OnLeftRoom() {
    RefreshPlayers();
    m_streams.Reset();
    // Objects of a room that is gone have no owners any more: this client's copies go with it.
    m_replication.DestroyInstantiatedBy(-1);
    m_calls.ClearLocalCalls();
}

void NetworkSystem::OnDisconnected(ClientDisconnectCause cause) {
    (void)cause;
    // Read before RefreshPlayers can empty the list. A disconnect with no players listed has no
    // room objects to clear away.
    const bool hadPlayers = !m_activeActors.empty();
    RefreshPlayers();
    if (hadPlayers) m_replication.DestroyInstantiatedBy(-1);
    m_streams.Reset();
    m_calls.ClearLocalCalls();
}

void NetworkSystem::OnPlayerEnteredRoom(const Player& player) {
    (void)player;
    RefreshPlayers();
    m_streams.ResendAll();
}

void NetworkSystem::OnPlayerLeftRoom(const Player& player) {
    RefreshPlayers();
    if (player.isInactive) return;  // its slot (and its objects) wait for it to come back
    // When the room keeps a leaver's objects, they stay, and the master controls them because
    // their owner is no longer active.
    if (client().currentRoom().settings().cleanupCacheOnLeave) m_replication.DestroyInstantiatedBy(player.actorNumber);
}

void NetworkSystem::OnMasterClientSwitched(const Player& newMaster) {
    (void)newMaster;
    RefreshPlayers();
}

void NetworkSystem::OnEvent(const EventData& event) {
    switch (event.code) {
    case NetworkEventCodes::RemoteCall: m_calls.Handle(event); break;
    case NetworkEventCodes::StateStream: m_streams.Handle(event); break;
    case NetworkEventCodes::Instantiate: m_replication.HandleInstantiate(event); break;
    case NetworkEventCodes::Destroy: m_replication.HandleDestroy(event); break;
    default: break;
    }
}

bool NetworkSystem::RaiseSceneEvent(uint8_t code, const Value& content, const RaiseEventOptions& options,
                                    const char* what) {
    Result<void> sent = client().RaiseEvent(code, content, options);
    if (!sent) return LogNotSent(what, sent.error());
    return true;
}

// Returns false in every case, so a caller can log and report failure in one return statement.
bool NetworkSystem::LogNotSent(const char* what, const Error& error) {
    engine::Debug::LogError(fmt::format("Network: {} was not sent: {}", what, error.message));
    return false;
}

// ---------------------------------------------------------------------------------------------- delegated

NetworkView* NetworkSystem::FindView(int32_t viewID) const { return m_views.Find(viewID); }
std::vector<NetworkView*> NetworkSystem::views() const { return m_views.views(); }
bool NetworkSystem::RegisterView(NetworkView& view, int32_t viewID) { return m_views.Register(view, viewID); }
void NetworkSystem::UnregisterView(const NetworkView& view) { m_views.Unregister(view); }
// The actor number selects the range: actor 3 draws from 3001 to 3999.
int32_t NetworkSystem::AllocateViewId() { return m_views.AllocateId(localActorNumber()); }

engine::GameObject* NetworkSystem::Instantiate(std::string_view templateName, const engine::Vector3& position,
                                               const engine::Quaternion& rotation, uint8_t group,
                                               const ValueArray& data, bool roomObject) {
    return m_replication.Instantiate(templateName, position, rotation, group, data, roomObject);
}
bool NetworkSystem::Destroy(engine::GameObject& object) { return m_replication.Destroy(object); }
void NetworkSystem::DestroyPlayerObjects(NetworkPlayer player) { m_replication.DestroyPlayerObjects(player); }
bool NetworkSystem::RemoveRpcs(const NetworkView& view) { return m_replication.RemoveCachedCalls(view); }
bool NetworkSystem::RemoveRpcs(NetworkPlayer player) { return m_replication.RemoveCachedCalls(player); }

void NetworkSystem::SendRpc(NetworkView& view, std::string_view method, std::optional<RpcTarget> target,
                            NetworkPlayer targetPlayer, ValueArray args) {
    m_calls.Send(view, method, target, targetPlayer, std::move(args));
}

}  // namespace realtime
