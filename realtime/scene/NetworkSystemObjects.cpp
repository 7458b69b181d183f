// Networked instantiation and destruction, and the room-cache removals that go with them.
#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "realtime/scene/NetworkSystem.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcValue.h"

namespace realtime {
namespace {

// The order of this list matters, because sender and receivers pair view ids with views by
// position.
std::vector<NetworkView*> ViewsUnder(engine::GameObject& object) {
    return object.GetComponentsInChildren<NetworkView>(true);
}

} // namespace

engine::GameObject* NetworkSystem::Instantiate(std::string_view templateName, const engine::Vector3& position,
                                               const engine::Quaternion& rotation, uint8_t group,
                                               const ValueArray& data, bool roomObject) {
    const char* what = roomObject ? "Network.InstantiateRoomObject" : "Network.Instantiate";
    if (!inRoom()) {
        engine::Debug::LogError(fmt::format("{}('{}') refused: not in a room", what, templateName));
        return nullptr;
    }
    if (roomObject && !isMasterClient()) {
        engine::Debug::LogError(fmt::format("{}('{}') refused: only the master client creates room objects", what,
                                            templateName));
        return nullptr;
    }
    if (!m_world.templates().Has(templateName)) {
        engine::Debug::LogError(fmt::format("{}('{}') refused: no such template", what, templateName));
        return nullptr;
    }
    const int32_t actor = localActorNumber();
    bool bound = false;
    // Runs on the new root inside engine::Instantiate. It reports success through bound, since it
    // has no return value and the object already exists by then.
    auto bind = [&](engine::GameObject& root) {
        std::vector<NetworkView*> views = ViewsUnder(root);
        if (views.empty()) {
            engine::Debug::LogError(fmt::format("{}('{}') refused: the template has no NetworkView", what, templateName));
            return;
        }
        std::vector<int32_t> ids;
        for (size_t i = 0; i < views.size(); ++i) {
            const int32_t id = AllocateViewId();
            // Leaves bound false. Views already given an id stay registered until the cleanup
            // after engine::Instantiate removes them.
            if (id == 0) return;
            ids.push_back(id);
            // Taken at once, so the next allocation skips it.
            views[i]->Bind(id, roomObject ? 0 : actor, actor, ids.front(), group, data);
        }
        bound = true;
        // An offline instantiation is complete at this point: bound is already true and there is
        // nobody to tell.
        if (client().offlineMode()) return;
        // Sent before any creation hook runs, so whatever those hooks send reaches the others after it.
        Hashtable content{{"v", ids.front()},
                          {"n", std::string(templateName)},
                          {"p", ToWire(position)},
                          {"r", ToWire(rotation)},
                          {"ids", ids},
                          {"g", group},
                          {"room", roomObject}};
        // Left out when empty; the receiver reads a missing entry as an empty array.
        if (!data.empty()) content.Set("d", data);
        RaiseEventOptions options;
        options.receivers = ReceiverGroup::Others;
        // Both choices keep the event for later joiners. Room objects use the global variant
        // because they belong to the room, with owner 0, and not to the actor that created them.
        options.caching = roomObject ? EventCaching::AddToRoomCacheGlobal : EventCaching::AddToRoomCache;
        Raise(NetworkEventCodes::Instantiate, Value(std::move(content)), options, "an instantiation");
        ++m_stats.instantiationsSent;
    };
    engine::GameObject* object = engine::Instantiate(templateName, position, rotation, nullptr, bind);
    // Going through DestroyLocally also takes any ids bound before the failure out of the
    // registry. If the third of three views got no id, the first two are released here.
    if (object && !bound) {
        DestroyLocally(*object);
        return nullptr;
    }
    return object;
}

// Checks the whole payload before building anything, so a refused message leaves no object behind.
// Each refusal is counted and logged once.
void NetworkSystem::HandleInstantiate(const EventData& event) {
    const int32_t sender = event.senderActor;
    const Hashtable* content = event.content.TryGet<Hashtable>();
    auto refuse = [&](const std::string& why) {
        ++m_stats.instantiationsRefused;
        engine::Debug::LogWarning(fmt::format("Network: instantiation from actor {} dropped: {}", sender, why));
    };
    if (!content) return refuse("the content is not a table");
    const auto name = content->GetAs<std::string>("n");
    const auto position = content->GetAs<Vector3>("p");
    const auto rotation = content->GetAs<Quaternion>("r");
    const auto ids = content->GetAs<std::vector<int32_t>>("ids");
    const auto group = content->GetAs<uint8_t>("g");
    const auto room = content->GetAs<bool>("room");
    if (!name || !position || !rotation || !ids || ids->empty() || !group || !room)
        return refuse("a field is missing or of another type");
    const ValueArray data = content->GetAs<ValueArray>("d").value_or(ValueArray{});
    // Ids come from the sender's own range: nobody creates views in another actor's.
    const int64_t first = int64_t(sender) * ViewIdsPerActor;
    // With ids running from actor * 1000 + 1 to + 999, sender 3 may use 3001 to 3999. The bound is
    // computed in 64 bits so a large actor number cannot overflow it. Room objects follow the same
    // rule, as their ids come from the creating master's range.
    for (int32_t id : *ids) {
        if (sender <= 0 || id <= first || id >= first + ViewIdsPerActor)
            return refuse(fmt::format("view id {} is outside the sender's range", id));
        // Also stops a repeated instantiation event from building a second copy while the first is
        // alive.
        if (NetworkView* holder = FindView(id))
            return refuse(fmt::format("view id {} is already used by '{}'", id, holder->gameObject().name()));
    }
    if (!m_world.templates().Has(*name)) return refuse(fmt::format("no template '{}'", *name));

    // The owner may be the room, but the sender is still passed to Bind as the creator, and
    // MayControl accepts either.
    const int32_t owner = *room ? 0 : sender;
    auto bind = [&](engine::GameObject& root) {
        std::vector<NetworkView*> views = ViewsUnder(root);
        if (views.size() != ids->size())
            engine::Debug::LogWarning(fmt::format("Network: template '{}' has {} views here but {} ids arrived", *name,
                                                  views.size(), ids->size()));
        // A template that differs between clients is not refused. With 3 views here and 2 ids
        // received, the first two are bound and the third gets no id from this message.
        const size_t n = std::min(views.size(), ids->size());
        for (size_t i = 0; i < n; ++i) views[i]->Bind((*ids)[i], owner, sender, ids->front(), *group, data);
    };
    if (engine::Instantiate(*name, ToEngine(*position), ToEngine(*rotation), nullptr, bind))
        ++m_stats.instantiationsReceived;
    else
        ++m_stats.instantiationsRefused;
}

// Decides whether a received destroy is honoured. The last rule covers a master change in flight:
// if actor 1 sent the message as master and actor 2 holds the role on arrival, a room-owned view
// still accepts it.
bool NetworkSystem::MayControl(int32_t sender, const NetworkView& view) const {
    const int32_t owner = view.ownerActorNumber();
    if (sender == owner || sender == view.creatorActorNumber()) return true;
    if (sender == masterActorNumber()) return true;
    // A view without an active owner is the room's: whoever holds the master role at send time acts for it.
    return owner == 0 || !IsActorActive(owner);
}

// The cache is cleaned first, then the others are told, and the local copy goes last. When local
// only, the first two steps are skipped.
bool NetworkSystem::Destroy(engine::GameObject& object) {
    NetworkView* view = object.GetComponent<NetworkView>();
    if (!view || view->viewID() == 0) {
        engine::Debug::LogError(
            fmt::format("Network.Destroy('{}') refused: the object has no networked view", object.name()));
        return false;
    }
    if (isLocalOnly()) {
        DestroyLocally(object);
        return true;
    }
    if (!view->isMine() && !isMasterClient()) {
        engine::Debug::LogError(fmt::format("Network.Destroy('{}') refused: view {} belongs to actor {}", object.name(),
                                            view->viewID(), view->ownerActorNumber()));
        return false;
    }
    const int32_t id = view->viewID();
    // Covers every networked view below the object, since each may have buffered calls of its own
    // that would otherwise be replayed to later joiners for a view that is gone.
    for (NetworkView* part : ViewsUnder(object)) {
        if (part->viewID() == 0) continue;
        RemoveFromCache(NetworkEventCodes::RemoteCall, part->viewID(), 0);
        // All views of one instantiation share the first view's id as key, so only the root
        // matches. With ids 3001 and 3002 both keys are 3001, and the cached instantiation is
        // removed once, for 3001.
        if (part->instantiationKey() == part->viewID()) RemoveFromCache(NetworkEventCodes::Instantiate, part->viewID(), 0);
    }
    RaiseEventOptions options;
    options.receivers = ReceiverGroup::Others;
    // A scene object exists in every copy of the scene, later joiners' too: they need to hear of its end.
    if (view->isSceneView()) options.caching = EventCaching::AddToRoomCacheGlobal;
    Raise(NetworkEventCodes::Destroy, Value(Hashtable{{"v", id}}), options, "a destroy");
    DestroyLocally(object);
    return true;
}

void NetworkSystem::HandleDestroy(const EventData& event) {
    const Hashtable* content = event.content.TryGet<Hashtable>();
    const auto id = content ? content->GetAs<int32_t>("v") : std::nullopt;
    if (!id) {
        engine::Debug::LogWarning(fmt::format("Network: malformed destroy from actor {} dropped", event.senderActor));
        return;
    }
    NetworkView* view = FindView(*id);
    // Logged at debug level only, because the object may already have been destroyed here when the
    // message arrives.
    if (!view) {
        engine::Debug::Write(engine::LogLevel::Debug,
                             fmt::format("Network: destroy of unknown view {} from actor {}", *id, event.senderActor));
        return;
    }
    if (!MayControl(event.senderActor, *view)) {
        engine::Debug::LogWarning(fmt::format("Network: actor {} may not destroy view {} of actor {}; dropped",
                                              event.senderActor, *id, view->ownerActorNumber()));
        return;
    }
    ++m_stats.destroysReceived;
    DestroyLocally(view->gameObject());
}

// Affects this client alone and sends nothing, so it serves received destroys as well as the local
// half of Destroy.
void NetworkSystem::DestroyLocally(engine::GameObject& object) {
    // The views leave the registry at once: calls that arrive before the end of the frame find nothing.
    for (NetworkView* view : ViewsUnder(object)) UnregisterView(*view);
    engine::Destroy(object);
}

// Removes local copies without telling anyone. An actor of 0 or more selects that owner's objects
// and spares room objects; a negative one selects every instantiated object, whoever owns it.
void NetworkSystem::DestroyInstantiatedBy(int32_t actor) {
    std::vector<engine::Ref<engine::GameObject>> doomed;
    for (NetworkView* view : views()) {
        // Keeps only the roots of instantiations. A key of 0 marks a view that no instantiation
        // has bound.
        if (view->instantiationKey() == 0 || view->instantiationKey() != view->viewID()) continue;
        if (actor >= 0 && (view->isRoomObject() || view->ownerActorNumber() != actor)) continue;
        doomed.emplace_back(view->gameObject());
    }
    // The handles are collected first because destroying changes the registry, and one root may
    // take another beneath it along; its handle then tests false.
    for (const auto& object : doomed)
        if (object) DestroyLocally(*object);
}

// Unlike DestroyInstantiatedBy, this goes through Destroy for each root, so the other clients and
// the room cache are updated too.
void NetworkSystem::DestroyPlayerObjects(NetworkPlayer player) {
    if (player.isNone()) return;
    if (!isLocalOnly() && player.actorNumber() != localActorNumber() && !isMasterClient()) {
        engine::Debug::LogError(fmt::format("Network.DestroyPlayerObjects({}) refused: only the player itself or the "
                                            "master client may", player.actorNumber()));
        return;
    }
    std::vector<engine::Ref<engine::GameObject>> roots;
    for (NetworkView* view : views())
        if (view->instantiationKey() == view->viewID() && !view->isRoomObject() &&
            view->ownerActorNumber() == player.actorNumber())
            roots.emplace_back(view->gameObject());
    for (const auto& root : roots)
        if (root) Destroy(*root);
}

bool NetworkSystem::RemoveRpcs(const NetworkView& view) {
    // Nothing was sent to a room cache in this state, so there is nothing to remove and the
    // request counts as done.
    if (isLocalOnly()) return true;
    if (!view.isMine() && !isMasterClient()) {
        engine::Debug::LogError(fmt::format("Network.RemoveRPCs refused: view {} belongs to actor {}", view.viewID(),
                                            view.ownerActorNumber()));
        return false;
    }
    RemoveFromCache(NetworkEventCodes::RemoteCall, view.viewID(), 0);
    return true;
}

bool NetworkSystem::RemoveRpcs(NetworkPlayer player) {
    if (isLocalOnly() || player.isNone()) return true;
    if (player.actorNumber() != localActorNumber() && !isMasterClient()) {
        engine::Debug::LogError(fmt::format("Network.RemoveRPCs({}) refused: only the player itself or the master "
                                            "client may", player.actorNumber()));
        return false;
    }
    // Selects by sender and leaves the view id at 0, the reverse of the overload for a single
    // view.
    RemoveFromCache(NetworkEventCodes::RemoteCall, 0, player.actorNumber());
    return true;
}

} // namespace realtime
