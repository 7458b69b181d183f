#include "realtime/scene/NetworkSystem.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/WorldLogSink.h"
#include "realtime/transport/EnetTransport.h"
#include "realtime/transport/LoopbackTransport.h"

namespace realtime {

const char* ToString(RpcTarget target) {
    switch (target) {
    case RpcTarget::All: return "All";
    case RpcTarget::Others: return "Others";
    case RpcTarget::MasterClient: return "MasterClient";
    case RpcTarget::AllBuffered: return "AllBuffered";
    case RpcTarget::OthersBuffered: return "OthersBuffered";
    case RpcTarget::AllViaServer: return "AllViaServer";
    case RpcTarget::AllBufferedViaServer: return "AllBufferedViaServer";
    }
    return "?";
}

const char* ToString(ViewSynchronization mode) {
    switch (mode) {
    case ViewSynchronization::Off: return "Off";
    case ViewSynchronization::Unreliable: return "Unreliable";
    case ViewSynchronization::UnreliableOnChange: return "UnreliableOnChange";
    case ViewSynchronization::Reliable: return "Reliable";
    }
    return "?";
}

std::vector<std::string> NetworkConfig::Validate() const {
    std::vector<std::string> problems = settings.Validate();
    for (std::string& problem : problems) problem = "settings." + problem;
    if (serializationRate < 1 || serializationRate > 100)
        problems.push_back(fmt::format("serializationRate = {}: must be in 1..100", serializationRate));
    return problems;
}

ClientTransportFactory EnetTransportFactory() {
    return [](const ClientSettings& settings) -> std::unique_ptr<ClientTransport> {
        return std::make_unique<EnetClientTransport>(ClientTransportConfig(settings));
    };
}

ClientTransportFactory LoopbackTransportFactory(std::shared_ptr<LoopbackNetwork> network) {
    return [network](const ClientSettings& settings) -> std::unique_ptr<ClientTransport> {
        if (!network) return nullptr;
        return std::make_unique<LoopbackClientTransport>(network, ClientTransportConfig(settings));
    };
}

// ---------------------------------------------------------------------------------------------- set-up

NetworkSystem::NetworkSystem(engine::World& world) : m_world(world) {
    m_sceneLoadedListener = m_world.scenes().AddSceneLoadedListener([this](engine::Scene&) {
        // The held messages flow again once the new scene has had a whole frame (creation and start hooks).
        if (m_resumeAfterLoad) m_resumeFrame = m_world.time().frameCount + 1;
    });
}

NetworkSystem::~NetworkSystem() {
    m_world.scenes().RemoveSceneLoadedListener(m_sceneLoadedListener);
    if (m_client) m_client->RemoveListener(this);
}

void NetworkSystem::Configure(NetworkConfig config) {
    for (const std::string& problem : config.Validate())
        engine::Debug::LogWarning("Network settings: " + problem);
    config.serializationRate = std::clamp(config.serializationRate, 1, 100);
    m_config = std::move(config);
    MakeClient();
}

void NetworkSystem::MakeClient() {
    if (m_client) m_client->RemoveListener(this);
    m_client.reset();
    m_transport = nullptr;
    std::unique_ptr<ClientTransport> transport;
    if (m_config.transportFactory) transport = m_config.transportFactory(m_config.settings);
    // The client owns the transport for its whole life; the frame's end flushes it through this handle.
    m_transport = transport.get();
    m_client = std::make_unique<RoomClient>(m_config.settings, std::move(transport), MakeWorldLogger(m_world));
    m_client->AddListener(this);
    m_activeActors.clear();
    m_localCalls.clear();
    m_client->Service(now());  // the client learns the clock before it connects
}

RoomClient& NetworkSystem::client() {
    if (!m_client) MakeClient();
    return *m_client;
}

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
        RunLocalCalls();
        return;
    }
    if (phase == engine::FramePhase::PostLateUpdate) {
        if (m_resumeFrame != 0 && m_world.time().frameCount >= m_resumeFrame) {
            m_resumeFrame = 0;
            m_resumeAfterLoad = false;
            client().SetMessageQueueRunning(true);
        }
        const double t = now();
        const double interval = 1.0 / m_config.serializationRate;
        if (t >= m_nextStreamAt) {
            // A late tick does not burst to catch up.
            m_nextStreamAt = (t - m_nextStreamAt > interval) ? t + interval : m_nextStreamAt + interval;
            SendStreams();
        }
        // What this frame sent leaves now rather than at the next frame's service.
        if (m_transport && m_transport->isConnected()) m_transport->Flush();
    }
}

void NetworkSystem::OnSceneUnloaded() {
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!it->second) it = m_views.erase(it);
        else ++it;
    }
}

bool NetworkSystem::LoadLevel(const std::string& sceneName) {
    if (!m_world.scenes().Has(sceneName)) {
        engine::Debug::LogError(fmt::format("Network.LoadLevel: scene '{}' is not registered", sceneName));
        return false;
    }
    client().SetMessageQueueRunning(false);
    m_resumeAfterLoad = true;
    m_resumeFrame = 0;
    if (!m_world.scenes().RequestLoad(sceneName)) {
        m_resumeAfterLoad = false;
        client().SetMessageQueueRunning(true);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- room

bool NetworkSystem::inRoom() const { return client().inRoom(); }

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

bool NetworkSystem::IsActorActive(int32_t actor) const {
    return actor > 0 && std::binary_search(m_activeActors.begin(), m_activeActors.end(), actor);
}

bool NetworkSystem::IsControlledLocally(int32_t ownerActor) const {
    if (!client().inRoom()) return true;  // nothing is shared outside rooms
    const int32_t local = localActorNumber();
    if (ownerActor != 0 && ownerActor == local) return true;
    return client().isMasterClient() && (ownerActor == 0 || !IsActorActive(ownerActor));
}

void NetworkSystem::RefreshPlayers() {
    m_activeActors.clear();
    if (!client().inRoom()) return;
    for (const Player& player : client().currentRoom().players()) m_activeActors.push_back(player.actorNumber);
    std::sort(m_activeActors.begin(), m_activeActors.end());
}

void NetworkSystem::ResetStreamState() {
    // Actor numbers start again in every room: sequences heard in another room mean nothing here.
    for (auto& [id, ref] : m_views)
        if (NetworkView* view = ref.get()) {
            view->m_hasReceived = false;
            view->m_hasSentRecord = false;
            view->m_receiveSender = 0;
            view->m_receiveSequence = 0;
        }
}

void NetworkSystem::OnJoinedRoom() {
    RefreshPlayers();
    ResetStreamState();
    m_nextViewNumber = 1;
}

void NetworkSystem::OnLeftRoom() {
    RefreshPlayers();
    ResetStreamState();
    // Objects of a room that is gone have no owners any more: this client's copies go with it.
    DestroyInstantiatedBy(-1);
    m_localCalls.clear();
}

void NetworkSystem::OnDisconnected(ClientDisconnectCause cause) {
    (void)cause;
    const bool hadPlayers = !m_activeActors.empty();
    RefreshPlayers();
    if (hadPlayers) DestroyInstantiatedBy(-1);
    ResetStreamState();
    m_localCalls.clear();
}

void NetworkSystem::OnPlayerEnteredRoom(const Player& player) {
    (void)player;
    RefreshPlayers();
    // Streams that send only on change send their current state again so the newcomer gets it.
    for (auto& [id, ref] : m_views)
        if (NetworkView* view = ref.get()) view->m_hasSentRecord = false;
}

void NetworkSystem::OnPlayerLeftRoom(const Player& player) {
    RefreshPlayers();
    if (player.isInactive) return;  // its slot (and its objects) wait for it to come back
    if (client().currentRoom().settings().cleanupCacheOnLeave) DestroyInstantiatedBy(player.actorNumber);
}

void NetworkSystem::OnMasterClientSwitched(const Player& newMaster) {
    (void)newMaster;
    RefreshPlayers();
}

void NetworkSystem::OnEvent(const EventData& event) {
    switch (event.code) {
    case NetworkEventCodes::RemoteCall: HandleRemoteCall(event); break;
    case NetworkEventCodes::StateStream: HandleStream(event); break;
    case NetworkEventCodes::Instantiate: HandleInstantiate(event); break;
    case NetworkEventCodes::Destroy: HandleDestroy(event); break;
    default: break;
    }
}

void NetworkSystem::Raise(uint8_t code, Value content, const RaiseEventOptions& options, const char* what) {
    Result<void> sent = client().RaiseEvent(code, content, options);
    if (!sent) engine::Debug::LogError(fmt::format("Network: {} was not sent: {}", what, sent.error().message));
}

void NetworkSystem::RemoveFromCache(uint8_t code, int32_t viewID, int32_t senderActor) {
    RaiseEventOptions options;
    options.caching = EventCaching::RemoveFromRoomCache;
    options.filter.code = code;
    options.filter.senderActor = senderActor;
    if (viewID != 0) options.filter.contentMatch.Set("v", viewID);
    Raise(code, Value(), options, "a room cache removal");
}

// ---------------------------------------------------------------------------------------------- views

NetworkView* NetworkSystem::FindView(int32_t viewID) const {
    auto it = m_views.find(viewID);
    if (it == m_views.end()) return nullptr;
    NetworkView* view = it->second.get();
    if (!view || view->isDestroying() || view->gameObject().isDestroying() || view->m_viewID != viewID) return nullptr;
    return view;
}

std::vector<NetworkView*> NetworkSystem::views() const {
    std::vector<NetworkView*> out;
    for (const auto& [id, ref] : m_views)
        if (NetworkView* view = FindView(id)) out.push_back(view);
    return out;
}

bool NetworkSystem::RegisterView(NetworkView& view, int32_t viewID) {
    if (viewID <= 0) {
        engine::Debug::LogError(fmt::format("NetworkView on '{}': view id {} is not valid (ids start at 1)",
                                            view.gameObject().name(), viewID));
        return false;
    }
    if (NetworkView* holder = FindView(viewID); holder && holder != &view) {
        engine::Debug::LogError(fmt::format("NetworkView on '{}': view id {} is already used by '{}'",
                                            view.gameObject().name(), viewID, holder->gameObject().name()));
        return false;
    }
    UnregisterView(view);
    view.m_viewID = viewID;
    m_views[viewID] = engine::Ref<NetworkView>(view);
    return true;
}

void NetworkSystem::UnregisterView(const NetworkView& view) {
    if (view.m_viewID == 0) return;
    auto it = m_views.find(view.m_viewID);
    if (it != m_views.end() && (it->second.get() == &view || !it->second)) m_views.erase(it);
}

int32_t NetworkSystem::AllocateViewId() {
    const int32_t actor = localActorNumber();
    if (actor <= 0 || actor > MaxViewActor) {
        engine::Debug::LogError(fmt::format("Network: no view ids for actor {}", actor));
        return 0;
    }
    for (int attempt = 0; attempt < ViewIdsPerActor - 1; ++attempt) {
        const int32_t number = m_nextViewNumber;
        m_nextViewNumber = number >= ViewIdsPerActor - 1 ? 1 : number + 1;
        const int32_t id = actor * ViewIdsPerActor + number;
        if (!FindView(id)) return id;
    }
    engine::Debug::LogError(fmt::format("Network: actor {} has no free view id left (999 in use)", actor));
    return 0;
}

} // namespace realtime
