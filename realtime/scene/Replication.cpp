/*
 * Creates and destroys networked objects on this client and keeps the other clients and the room's
 * event cache in step. Creating binds ids to the template's views while the object is being built
 * and sends the same ids, so that receivers bind theirs to match. The first id becomes the
 * instantiation key shared by all views of the object, and the destroy paths use it to tell an
 * instantiation's root from its parts. Destroying clears the cached events that would rebuild the
 * object, tells the others, then removes it here; handlers of received events check the sender
 * before they touch the scene.
 */
#include "realtime/scene/Replication.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "realtime/scene/NetworkSystem.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/PayloadReader.h"
#include "realtime/scene/RpcValue.h"
#include "realtime/scene/ScenePayloads.h"
#include "realtime/scene/ViewRegistry.h"

namespace realtime {
namespace {

// The order of this list matters: both ends pair the first view with the first id, the second with
// the second, and so on, so the template must give its views in the same order on every client.
std::vector<NetworkView*> ViewsUnder(engine::GameObject& object) {
    return object.GetComponentsInChildren<NetworkView>(true);
}

}  // namespace

// Refuses before anything is built if the room, the role or the template is wrong. The rest
// happens inside the bind callback, which the engine runs on the new object; a null result means
// nothing was left in the scene.
engine::GameObject* Replication::Instantiate(std::string_view templateName, const engine::Vector3& position,
                                             const engine::Quaternion& rotation, uint8_t group, const ValueArray& data,
                                             bool roomObject) {
    const char* what = roomObject ? "Network.InstantiateRoomObject" : "Network.Instantiate";
    if (!m_scene.system.inRoom()) {
        engine::Debug::LogError(fmt::format("{}('{}') refused: not in a room", what, templateName));
        return nullptr;
    }
    if (roomObject && !m_scene.system.isMasterClient()) {
        engine::Debug::LogError(
                fmt::format("{}('{}') refused: only the master client creates room objects", what, templateName));
        return nullptr;
    }
    engine::World& world = m_scene.system.world();
    if (!world.templates().Has(templateName)) {
        engine::Debug::LogError(fmt::format("{}('{}') refused: no such template", what, templateName));
        return nullptr;
    }
    const int32_t actor = m_scene.system.localActorNumber();
    // Stays false when bind gives up early, which is how the code after engine::Instantiate learns
    // that the object must go.
    bool bound = false;
    auto bind = [&](engine::GameObject& root) {
        std::vector<NetworkView*> views = ViewsUnder(root);
        if (views.empty()) {
            engine::Debug::LogError(
                    fmt::format("{}('{}') refused: the template has no NetworkView", what, templateName));
            return;
        }
        std::vector<int32_t> ids;
        for (size_t i = 0; i < views.size(); ++i) {
            const int32_t id = m_scene.views.AllocateId(actor);
            // Views bound in earlier rounds keep their ids for the moment; the cleanup after
            // engine::Instantiate unregisters them with the object.
            if (id == 0) return;
            // The id is added before Bind so that ids.front() is valid for the first view too.
            // With ids 11, 12 and 13, all three views get 11 as their instantiation key.
            ids.push_back(id);
            // Taken at once, so the next allocation skips it.
            views[i]->Bind(id, roomObject ? 0 : actor, actor, ids.front(), group, data);
        }
        // Set before the offline check, since an offline object is complete without being sent.
        bound = true;
        if (m_scene.system.client().offlineMode()) return;
        // Sent before any creation hook runs, so whatever those hooks send reaches the others after it.
        InstantiationPayload payload;
        // Must be read before the ids are moved into the payload below. Cache removals later match
        // the cached event by this id.
        payload.viewID = ids.front();
        payload.templateName = std::string(templateName);
        payload.position = ToWire(position);
        payload.rotation = ToWire(rotation);
        payload.viewIDs = std::move(ids);
        payload.group = group;
        payload.roomObject = roomObject;
        // Empty data is left absent, and the receiver turns an absent value back into an empty
        // array.
        if (!data.empty()) payload.data = data;
        RaiseEventOptions options;
        options.receivers = ReceiverGroup::Others;
        // Cached so that players who join later build the object as well.
        options.caching = roomObject ? EventCaching::AddToRoomCacheGlobal : EventCaching::AddToRoomCache;
        m_scene.system.RaiseScenePayload(NetworkEventCodes::Instantiate, std::move(payload), options,
                                         "an instantiation");
        ++m_scene.stats.instantiationsSent;
    };
    engine::GameObject* object = engine::Instantiate(templateName, position, rotation, nullptr, bind);
    // An object can exist without being bound, when the template has no view or the ids ran out.
    // It is removed here, and nothing was sent for it.
    if (object && !bound) {
        DestroyLocally(*object);
        return nullptr;
    }
    return object;
}

// Checks the whole event before building anything, so a refused instantiation leaves no half-made
// object. Every outcome ends up in either the received or the refused counter.
void Replication::HandleInstantiate(const EventData& event) {
    const int32_t sender = event.senderActor;
    auto refuse = [&](const std::string& why) {
        ++m_scene.stats.instantiationsRefused;
        engine::Debug::LogWarning(fmt::format("Network: instantiation from actor {} dropped: {}", sender, why));
    };
    Result<InstantiationPayload> decoded = DecodePayload<InstantiationPayload>(event.content);
    if (!decoded) return refuse(decoded.error().message);
    const InstantiationPayload& payload = *decoded;
    const std::vector<int32_t>& ids = payload.viewIDs;
    // Ids come from the sender's own range: nobody creates views in another actor's.
    const int64_t first = int64_t(sender) * ViewIdsPerActor;
    // Both ends of the range are excluded: if ViewIdsPerActor were 1000, sender 3 could use 3001
    // to 3999. The bounds are 64-bit, so a large actor number cannot overflow the product.
    for (int32_t id : ids) {
        if (sender <= 0 || id <= first || id >= first + ViewIdsPerActor)
            return refuse(fmt::format("view id {} is outside the sender's range", id));
        if (NetworkView* holder = m_scene.views.Find(id))
            return refuse(fmt::format("view id {} is already used by '{}'", id, holder->gameObject().name()));
    }
    if (!m_scene.system.world().templates().Has(payload.templateName))
        return refuse(fmt::format("no template '{}'", payload.templateName));

    // Owner 0 marks a room object. The sender is still recorded as its creator, which MayControl
    // takes into account.
    const int32_t owner = payload.roomObject ? 0 : sender;
    const ValueArray data = payload.data.value_or(ValueArray{});
    auto bind = [&](engine::GameObject& root) {
        std::vector<NetworkView*> views = ViewsUnder(root);
        if (views.size() != ids.size())
            engine::Debug::LogWarning(fmt::format("Network: template '{}' has {} views here but {} ids arrived",
                                                  payload.templateName, views.size(), ids.size()));
        // Only the pairs that exist on both sides are bound: with 3 views and 2 ids the third view
        // gets no id. When the list of ids is empty the loop does not run, so ids.front() is not
        // reached.
        const size_t n = std::min(views.size(), ids.size());
        for (size_t i = 0; i < n; ++i) views[i]->Bind(ids[i], owner, sender, ids.front(), payload.group, data);
    };
    const engine::Vector3 position = ToEngine(payload.position);
    if (engine::Instantiate(payload.templateName, position, ToEngine(payload.rotation), nullptr, bind))
        ++m_scene.stats.instantiationsReceived;
    else
        ++m_scene.stats.instantiationsRefused;
}

// Decides whether a received destroy is honoured. The owner, the creator and the current master
// may always act; anyone may when the view has no owner or its owner is no longer active.
bool Replication::MayControl(int32_t sender, const NetworkView& view) const {
    const int32_t owner = view.ownerActorNumber();
    if (sender == owner || sender == view.creatorActorNumber()) return true;
    if (sender == m_scene.system.masterActorNumber()) return true;
    // A view without an active owner is the room's: whoever holds the master role at send time acts for it.
    return owner == 0 || !m_scene.system.IsActorActive(owner);
}

// The order is cache removals, then the destroy event, then the local removal. Views lose their
// registration in the last step, so their ids must be read before it.
bool Replication::Destroy(engine::GameObject& object) {
    NetworkView* view = object.GetComponent<NetworkView>();
    if (!view || view->viewID() == 0) {
        engine::Debug::LogError(
                fmt::format("Network.Destroy('{}') refused: the object has no networked view", object.name()));
        return false;
    }
    // With no server there is neither a room cache to clear nor anyone to tell.
    if (m_scene.system.isLocalOnly()) {
        DestroyLocally(object);
        return true;
    }
    if (!view->isMine() && !m_scene.system.isMasterClient()) {
        engine::Debug::LogError(fmt::format("Network.Destroy('{}') refused: view {} belongs to actor {}", object.name(),
                                            view->viewID(), view->ownerActorNumber()));
        return false;
    }
    const int32_t id = view->viewID();
    // Cached calls are removed for every networked part, the instantiation only for a part that is
    // its root. Destroying a root 11 with parts 12 and 13 removes the calls of all three and the
    // one cached instantiation, 11.
    for (NetworkView* part : ViewsUnder(object)) {
        if (part->viewID() == 0) continue;
        RemoveFromCache(NetworkEventCodes::RemoteCall, PayloadKeys::View, part->viewID(), 0);
        if (part->instantiationKey() != part->viewID()) continue;
        RemoveFromCache(NetworkEventCodes::Instantiate, PayloadKeys::View, part->viewID(), 0);
        // The cached destroys of its parts destroyed on their own go with the instantiation.
        RemoveFromCache(NetworkEventCodes::Destroy, PayloadKeys::InstantiationKey, part->viewID(), 0);
    }
    DestroyPayload payload{id, std::nullopt};
    RaiseEventOptions options;
    options.receivers = ReceiverGroup::Others;
    // A scene object exists in every copy of the scene, later joiners' too: they need to hear of its end. So
    // does a part below an instantiation's root, which the cached instantiation would build again.
    if (view->isSceneView()) options.caching = EventCaching::AddToRoomCacheGlobal;
    // True for a part below the root, for example view 12 with key 11. The cached destroy carries
    // key 11, so that destroying the root later can find this entry and remove it.
    if (view->instantiationKey() != 0 && view->instantiationKey() != id) {
        options.caching = EventCaching::AddToRoomCacheGlobal;
        payload.instantiationKey = view->instantiationKey();
    }
    m_scene.system.RaiseScenePayload(NetworkEventCodes::Destroy, std::move(payload), options, "a destroy");
    DestroyLocally(object);
    return true;
}

// Acts only on this client: the sender has already dealt with the cache and told the others.
void Replication::HandleDestroy(const EventData& event) {
    Result<DestroyPayload> destroy = DecodePayload<DestroyPayload>(event.content);
    if (!destroy) {
        engine::Debug::LogWarning(fmt::format("Network: malformed destroy from actor {} dropped: {}", event.senderActor,
                                              destroy.error().message));
        return;
    }
    const int32_t id = destroy->viewID;
    NetworkView* view = m_scene.views.Find(id);
    // Logged at debug level only, as the object may already have been removed here by other means.
    if (!view) {
        engine::Debug::Write(engine::LogLevel::Debug,
                             fmt::format("Network: destroy of unknown view {} from actor {}", id, event.senderActor));
        return;
    }
    if (!MayControl(event.senderActor, *view)) {
        engine::Debug::LogWarning(fmt::format("Network: actor {} may not destroy view {} of actor {}; dropped",
                                              event.senderActor, id, view->ownerActorNumber()));
        return;
    }
    ++m_scene.stats.destroysReceived;
    DestroyLocally(view->gameObject());
}

// Sends nothing and leaves the room cache alone; callers that must inform others do so first.
void Replication::DestroyLocally(engine::GameObject& object) {
    // The views leave the registry at once: calls that arrive before the end of the frame find nothing.
    for (NetworkView* view : ViewsUnder(object)) m_scene.views.Unregister(*view);
    engine::Destroy(object);
}

// A negative actor means everyone's instantiated objects, room objects included; otherwise only
// those the actor owns, without room objects. Nothing is sent, so other clients keep their copies.
void Replication::DestroyInstantiatedBy(int32_t actor) {
    // Collected first because DestroyLocally takes views out of the registry being walked. The
    // handles also turn up empty if an object disappears along with an earlier one.
    std::vector<engine::Ref<engine::GameObject>> doomed;
    for (NetworkView* view : m_scene.views.views()) {
        // Keeps only the roots of instantiations: key 0 is an object that was not instantiated,
        // and a part's key differs from its own id.
        if (view->instantiationKey() == 0 || view->instantiationKey() != view->viewID()) continue;
        if (actor >= 0 && (view->isRoomObject() || view->ownerActorNumber() != actor)) continue;
        doomed.emplace_back(view->gameObject());
    }
    for (const auto& object : doomed)
        if (object) DestroyLocally(*object);
}

// Unlike DestroyInstantiatedBy, this goes through Destroy for each root, so the cache is cleared
// and the others are told.
void Replication::DestroyPlayerObjects(NetworkPlayer player) {
    if (player.isNone()) return;
    const NetworkSystem& system = m_scene.system;
    if (!system.isLocalOnly() && player.actorNumber() != system.localActorNumber() && !system.isMasterClient()) {
        engine::Debug::LogError(fmt::format("Network.DestroyPlayerObjects({}) refused: only the player itself or the "
                                            "master client may",
                                            player.actorNumber()));
        return;
    }
    // A snapshot, since each Destroy changes the registry the loop reads from.
    std::vector<engine::Ref<engine::GameObject>> roots;
    for (NetworkView* view : m_scene.views.views())
        if (view->instantiationKey() == view->viewID() && !view->isRoomObject() &&
            view->ownerActorNumber() == player.actorNumber())
            roots.emplace_back(view->gameObject());
    for (const auto& root : roots)
        if (root) Destroy(*root);
}

// Removes the buffered calls of this one view, whoever sent them; views below it in the hierarchy
// keep theirs.
bool Replication::RemoveCachedCalls(const NetworkView& view) {
    if (m_scene.system.isLocalOnly()) return true;
    if (!view.isMine() && !m_scene.system.isMasterClient()) {
        engine::Debug::LogError(fmt::format("Network.RemoveRPCs refused: view {} belongs to actor {}", view.viewID(),
                                            view.ownerActorNumber()));
        return false;
    }
    RemoveFromCache(NetworkEventCodes::RemoteCall, PayloadKeys::View, view.viewID(), 0);
    return true;
}

// Returns true when there is nothing to remove: no server, or no player given.
bool Replication::RemoveCachedCalls(NetworkPlayer player) {
    if (m_scene.system.isLocalOnly() || player.isNone()) return true;
    if (player.actorNumber() != m_scene.system.localActorNumber() && !m_scene.system.isMasterClient()) {
        engine::Debug::LogError(fmt::format("Network.RemoveRPCs({}) refused: only the player itself or the master "
                                            "client may",
                                            player.actorNumber()));
        return false;
    }
    // Without a content key the filter goes by sender, so this covers the player's buffered calls
    // on all views, including those owned by others.
    RemoveFromCache(NetworkEventCodes::RemoteCall, nullptr, 0, player.actorNumber());
    return true;
}

// A removal is itself an event: its caching mode asks for deletion, and the filter, not the empty
// content, says which entries go. Callers pass either a content key with sender 0, or a null key
// with a sender.
void Replication::RemoveFromCache(uint8_t code, const char* key, int32_t value, int32_t senderActor) {
    RaiseEventOptions options;
    options.caching = EventCaching::RemoveFromRoomCache;
    options.filter.code = code;
    options.filter.senderActor = senderActor;
    if (key) options.filter.contentMatch.Set(key, value);
    m_scene.system.RaiseSceneEvent(code, Value(), options, "a room cache removal");
}

}  // namespace realtime
