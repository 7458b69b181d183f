#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "realtime/protocol/Value.h"
#include "realtime/scene/NetworkTypes.h"
#include "realtime/scene/RpcValue.h"

namespace realtime {

class NetworkSystem;

/// The networked identity of an object: a view id unique in the room, an owner, remote calls addressed to it
/// and the state stream of its observed components.
///
/// Ids: scene views carry fixed ids 1..999 set by the scene builder (the same on every client); views of
/// networked instantiations get actor * 1000 + n from their creator, bound with the owner before any creation
/// hook of the instantiated tree runs. A view registers as soon as it has an id, so creation hooks can already
/// send on it.
class NetworkView final : public engine::Component {
public:
    /// The view with this id in the current world, or null (unknown, or its object is being destroyed).
    static NetworkView* Find(int32_t viewID);

    int32_t viewID() const { return m_viewID; }
    /// Gives the view a fixed id (scene views: 1..999, the same on every client) and registers it. A live view
    /// already registered under that id keeps it (logged as an error, false).
    bool setViewID(int32_t viewID);

    /// The owning player; none for scene views and room objects.
    NetworkPlayer owner() const { return NetworkPlayer(m_ownerActor); }
    int32_t ownerActorNumber() const { return m_ownerActor; }
    /// The actor that instantiated the object (0 for scene views).
    int32_t creatorActorNumber() const { return m_creatorActor; }
    /// A view placed by the scene builder (fixed id below 1000), not instantiated.
    bool isSceneView() const { return m_viewID > 0 && m_viewID < ViewIdsPerActor && m_instantiationKey == 0; }
    /// Created by InstantiateRoomObject: instantiated, owned by the room.
    bool isRoomObject() const { return m_instantiationKey != 0 && m_ownerActor == 0; }
    /// The first view id of the networked instantiation this view came from (0: not instantiated); the
    /// instantiation's root view has viewID() == instantiationKey().
    int32_t instantiationKey() const { return m_instantiationKey; }
    /// The group given to Instantiate.
    uint8_t group() const { return m_group; }
    /// The data given to Instantiate (empty when none).
    const ValueArray& instantiationData() const { return m_instantiationData; }

    /// Controlled by this client: owned by the local player, or the local client is the master and the owner
    /// is none or gone (not in the room's player list). Outside rooms every view is the local client's.
    bool isMine() const;

    // ---- State stream ----
    ViewSynchronization synchronization() const { return m_synchronization; }
    void setSynchronization(ViewSynchronization mode) { m_synchronization = mode; }
    /// The components streamed, in order; each must implement INetworkObservable (others are skipped).
    const std::vector<engine::Ref<engine::Component>>& observed() const { return m_observed; }
    /// Appends a component to the observed list (once).
    void AddObserved(engine::Component& component);
    void RemoveObserved(engine::Component& component);
    void ClearObserved() { m_observed.clear(); }

    // ---- Remote calls ----
    /// Calls method `methodName` on every component of this view's object that registered it, on the clients
    /// `target` names. Arguments: see RpcValue.h. Refused (logged) when the view has no id.
    template <class... Args>
    void RPC(std::string_view methodName, RpcTarget target, const Args&... args) {
        SendRpc(methodName, target, ValueArray{ToRpcValue(args)...});
    }
    /// As RPC on one player (at once when it is the local one).
    template <class... Args>
    void RPC(std::string_view methodName, NetworkPlayer target, const Args&... args) {
        SendRpc(methodName, target, ValueArray{ToRpcValue(args)...});
    }
    /// RPC with arguments already converted to wire values.
    void SendRpc(std::string_view methodName, RpcTarget target, ValueArray args);
    void SendRpc(std::string_view methodName, NetworkPlayer target, ValueArray args);

    std::string ToString() const;

protected:
    void OnDestroy() override;

private:
    friend class Replication;   // binds instantiated views
    friend class StateStreams;  // the stream bookkeeping below
    friend class ViewRegistry;  // sets the id it registers

    /// Binds a networked instantiation's id and owner (before creation hooks) and registers the view.
    bool Bind(int32_t viewID, int32_t ownerActor, int32_t creatorActor, int32_t instantiationKey, uint8_t group,
              const ValueArray& data);
    NetworkSystem& system() const;

    int32_t m_viewID = 0;
    int32_t m_ownerActor = 0;
    int32_t m_creatorActor = 0;
    int32_t m_instantiationKey = 0;
    uint8_t m_group = 0;
    ValueArray m_instantiationData;
    ViewSynchronization m_synchronization = ViewSynchronization::Unreliable;
    std::vector<engine::Ref<engine::Component>> m_observed;

    // Stream bookkeeping of StateStreams.
    int32_t m_sendSequence = 0;
    ValueArray m_lastSentRecord;
    bool m_hasSentRecord = false;
    int32_t m_receiveSender = 0;
    int32_t m_receiveSequence = 0;
    bool m_hasReceived = false;
    bool m_warnedBadRecord = false;
};

/// Gives every view under the roots that has no id yet the next fixed scene id, in hierarchy order (inactive
/// objects included), from firstId; returns the next free id. Scene builders call it so the ids match on
/// every client.
int32_t AssignSceneViewIds(const std::vector<engine::GameObject*>& roots, int32_t firstId = 1);

}  // namespace realtime
