#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "realtime/client/Client.h"
#include "realtime/scene/NetworkConfig.h"
#include "realtime/scene/NetworkTypes.h"
#include "realtime/scene/PayloadWriter.h"
#include "realtime/scene/RemoteCalls.h"
#include "realtime/scene/Replication.h"
#include "realtime/scene/StateStreams.h"
#include "realtime/scene/ViewRegistry.h"

namespace engine {
class GameObject;
}

namespace realtime {

class NetworkView;

/// Counters of the scene layer (this world only).
struct NetworkSceneStats {
    uint64_t callsSent = 0;        // remote calls handed to the room client
    uint64_t callsRunLocally = 0;  // remote calls run on this client (local runs and received ones)
    uint64_t callsDropped = 0;     // unknown view or method, wrong arguments, malformed
    uint64_t instantiationsSent = 0;
    uint64_t instantiationsReceived = 0;
    uint64_t instantiationsRefused = 0;  // unknown template, bad or taken view ids, malformed
    uint64_t destroysReceived = 0;
    uint64_t streamRecordsSent = 0;
    uint64_t streamRecordsApplied = 0;
    uint64_t streamRecordsOld = 0;  // older than the newest applied for the view
    uint64_t streamRecordsUnknownView = 0;
    uint64_t streamRecordsRefused = 0;  // malformed, or from a client that does not control the view
};

/// The networking of one world: its room client, serviced at the frame's network-dispatch step (EarlyUpdate)
/// and sending state streams after LateUpdate (PostLateUpdate), and scene loads with a held message queue.
/// It composes the registry of views by id (ViewRegistry), networked instantiation and destruction with their
/// room-cache entries (Replication), remote calls (RemoteCalls) and state streams (StateStreams). Reach it
/// through the Network facade or world.System<NetworkSystem>().
class NetworkSystem final : public engine::WorldSystem, private ClientListener {
public:
    explicit NetworkSystem(engine::World& world);
    ~NetworkSystem() override;
    NetworkSystem(const NetworkSystem&) = delete;
    NetworkSystem& operator=(const NetworkSystem&) = delete;

    /// Replaces the room client with one made from config (the old connection is dropped, no callbacks). The
    /// listeners registered on the old client are registered on the new one, in their order.
    void Configure(NetworkConfig config);
    const NetworkConfig& config() const { return m_config; }
    /// The world's room client (one without transport, offline only, until Configure).
    RoomClient& client();
    const RoomClient& client() const;

    /// The clock the client runs on, seconds.
    double now() const;
    /// The server's clock, seconds (offline: since offline mode started).
    double serverTime() const;
    int serializationRate() const { return m_config.serializationRate; }
    /// Records per second, 1..100.
    void setSerializationRate(int perSecond);

    // ---- The room as this layer sees it ----
    bool inRoom() const;
    /// No other client can be reached: offline mode, or not in a room. Calls then run only locally.
    bool isLocalOnly() const;
    /// The local actor number in the room (offline room: 1); 0 outside rooms.
    int32_t localActorNumber() const;
    bool isMasterClient() const;
    int32_t masterActorNumber() const;
    /// True when the actor is in the room's player list (active).
    bool IsActorActive(int32_t actor) const;
    /// Whether this client controls a view with this owner (see NetworkView::isMine).
    bool IsControlledLocally(int32_t ownerActor) const;

    // ---- Views ----
    /// The live view with this id (not being destroyed), or null.
    NetworkView* FindView(int32_t viewID) const;
    /// Live views in ascending id.
    std::vector<NetworkView*> views() const;
    /// Registers a view under an id; false (logged) when another live view holds it.
    bool RegisterView(NetworkView& view, int32_t viewID);
    void UnregisterView(const NetworkView& view);
    /// A free id of the local actor's range (actor * 1000 + 1..999), 0 (logged) when none is left.
    int32_t AllocateViewId();

    // ---- Objects ----
    /// Builds the template here at once (view ids and owner bound before its creation hooks) and on every other
    /// client, cached for later joiners. roomObject: owned by the room (master only). Null (logged) outside
    /// rooms, for an unknown template, a template without a NetworkView, or without free view ids.
    engine::GameObject* Instantiate(std::string_view templateName, const engine::Vector3& position,
                                    const engine::Quaternion& rotation, uint8_t group, const ValueArray& data,
                                    bool roomObject);
    /// Destroys the object (with what is under it now) on every client and removes its cached instantiation and
    /// its views' buffered calls. A view below an instantiation's root destroyed on its own is cached as destroyed,
    /// so later joiners do not get it back. The object needs a NetworkView; refused (false, logged) when this
    /// client neither controls it nor is the master.
    bool Destroy(engine::GameObject& object);
    /// Destroys every object the player instantiated (itself or the master only).
    void DestroyPlayerObjects(NetworkPlayer player);
    /// Removes the view's buffered calls from the room cache (its controller or the master only).
    bool RemoveRpcs(const NetworkView& view);
    /// Removes every buffered call the player sent (itself or the master only).
    bool RemoveRpcs(NetworkPlayer player);

    // ---- Remote calls ----
    /// Sends a call on a view (see RpcTarget); targetPlayer is used when target is nullopt.
    void SendRpc(NetworkView& view, std::string_view method, std::optional<RpcTarget> target,
                 NetworkPlayer targetPlayer, ValueArray args);

    // ---- Scene loads ----
    /// Holds incoming messages, loads the scene at the end of this frame, and lets them flow again after the
    /// new scene's first frame (its creation and start hooks have run). False (queue untouched) for an
    /// unknown scene.
    bool LoadLevel(const std::string& sceneName);

    const NetworkSceneStats& stats() const { return m_stats; }

    // ---- For the parts of this layer ----
    engine::World& world() const { return m_world; }
    /// Actors in the room's player list.
    size_t activeActorCount() const { return m_activeActors.size(); }
    /// Sends a scene-layer event; a refusal is logged (what: "a remote call" ...). True when it left.
    bool RaiseSceneEvent(uint8_t code, const Value& content, const RaiseEventOptions& options, const char* what);
    /// Encodes a payload of ScenePayloads.h and sends it as RaiseSceneEvent does.
    template <class T>
    bool RaiseScenePayload(uint8_t code, T payload, const RaiseEventOptions& options, const char* what) {
        Result<Value> content = EncodePayload(std::move(payload));
        if (!content) return LogNotSent(what, content.error());
        return RaiseSceneEvent(code, *content, options, what);
    }

    // engine::WorldSystem
    int order() const override { return 1000; }
    void OnPhase(engine::FramePhase phase, float deltaTime) override;
    void OnSceneUnloaded() override;

private:
    // ClientListener
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnDisconnected(ClientDisconnectCause cause) override;
    void OnPlayerEnteredRoom(const Player& player) override;
    void OnPlayerLeftRoom(const Player& player) override;
    void OnMasterClientSwitched(const Player& newMaster) override;
    void OnEvent(const EventData& event) override;

    void MakeClient();
    void RefreshPlayers();
    /// Holds the message queue until a scene has loaded and run its first frame.
    void HoldQueueUntilSceneLoaded();
    bool LogNotSent(const char* what, const Error& error);

    engine::World& m_world;
    NetworkConfig m_config;
    std::unique_ptr<RoomClient> m_client;
    ClientTransport* m_transport = nullptr;  // owned by m_client
    std::vector<int32_t> m_activeActors;     // the room's player list, ascending
    bool m_resumeAfterLoad = false;
    int64_t m_resumeFrame = 0;
    int m_sceneLoadedListener = 0;
    NetworkSceneStats m_stats;
    ViewRegistry m_views;
    RemoteCalls m_calls{SceneContext{*this, m_views, m_stats}};
    Replication m_replication{SceneContext{*this, m_views, m_stats}};
    StateStreams m_streams{SceneContext{*this, m_views, m_stats}};
};

}  // namespace realtime
