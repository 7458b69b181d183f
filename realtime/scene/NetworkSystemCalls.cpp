// Remote calls: sending by target, running them on the components that registered the method.
#include <typeinfo>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "realtime/scene/NetworkSystem.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcRegistry.h"

namespace realtime {

// Turns the target into up to three outcomes: run now, run at the next dispatch, or send. When
// local only nothing is sent, so Others and OthersBuffered then have no effect.
void NetworkSystem::SendRpc(NetworkView& view, std::string_view method, std::optional<RpcTarget> target,
                            NetworkPlayer targetPlayer, ValueArray args) {
    const int32_t id = view.viewID();
    // The registry must return this very view, since receivers look the call up by id alone.
    if (id == 0 || FindView(id) != &view) {
        engine::Debug::LogError(fmt::format("RPC '{}' on '{}' refused: the view has no registered id", method,
                                            view.gameObject().name()));
        return;
    }
    const bool localOnly = isLocalOnly();
    const int32_t local = localActorNumber();
    const MessageInfo localInfo{NetworkPlayer(local), serverTime(), &view};
    const std::string name(method);

    bool runNow = false;
    bool runDeferred = false;  // a via-server call with no server: runs at the next dispatch
    RaiseEventOptions options;
    bool send = !localOnly;
    if (!target) {
        // Outside rooms the local number is 0 and in an offline room it is 1, so when local only
        // both targets mean this client. A target of 5 then neither runs nor is sent.
        runNow = targetPlayer.actorNumber() == local || (localOnly && targetPlayer.actorNumber() <= 1);
        if (runNow) send = false;
        else options.targetActors = {targetPlayer.actorNumber()};
    } else {
        switch (*target) {
        case RpcTarget::All: runNow = true; options.receivers = ReceiverGroup::Others; break;
        case RpcTarget::AllBuffered:
            runNow = true;
            options.receivers = ReceiverGroup::Others;
            options.caching = EventCaching::AddToRoomCache;
            break;
        case RpcTarget::Others: options.receivers = ReceiverGroup::Others; break;
        case RpcTarget::OthersBuffered:
            options.receivers = ReceiverGroup::Others;
            options.caching = EventCaching::AddToRoomCache;
            break;
        case RpcTarget::MasterClient:
            // The master runs the call itself instead of sending a message that would only come
            // back to it.
            if (localOnly || isMasterClient()) {
                runNow = true;
                send = false;
            } else {
                options.receivers = ReceiverGroup::MasterClient;
            }
            break;
        case RpcTarget::AllViaServer:
        case RpcTarget::AllBufferedViaServer:
            options.receivers = ReceiverGroup::All;
            if (*target == RpcTarget::AllBufferedViaServer) options.caching = EventCaching::AddToRoomCache;
            // With a server, the sender's own run comes from the event sent to the All group.
            // Without one, the queue stands in for that round trip and the call still runs after
            // SendRpc returns.
            runDeferred = localOnly;
            break;
        }
    }

    // Sent before the local run, so calls the handler makes itself reach the others after this one.
    if (send) {
        Hashtable content{{"v", id}, {"m", name}};
        // The arguments are copied when the local run below still needs them, and moved otherwise.
        // A deferred call is never sent, so its arguments are still intact when it is queued.
        content.Set("a", runNow ? Value(args) : Value(std::move(args)));
        Raise(NetworkEventCodes::RemoteCall, Value(std::move(content)), options, "a remote call");
        ++m_stats.callsSent;
    }
    // Stores the view id rather than a pointer, because the view may be destroyed before the next
    // dispatch.
    if (runDeferred) m_localCalls.push_back({id, name, std::move(args), localInfo.sentServerTime});
    if (runNow) RunCall(view, name, args, localInfo);
}

void NetworkSystem::RunLocalCalls() {
    // The queue state is tested again for each call, so a handler that starts a level load stops
    // the rest until messages flow again. Calls queued by a handler run in this same loop.
    while (!m_localCalls.empty() && client().isMessageQueueRunning()) {
        // Taken out of the vector before it runs, since the handler may add calls and so
        // reallocate the storage.
        LocalCall call = std::move(m_localCalls.front());
        m_localCalls.erase(m_localCalls.begin());
        NetworkView* view = FindView(call.viewID);
        if (!view) {
            ++m_stats.callsDropped;
            engine::Debug::LogWarning(fmt::format("RPC '{}' for unknown view {} dropped", call.method, call.viewID));
            continue;
        }
        // Keeps the time at which the call was made, not the time at which it finally runs.
        const MessageInfo info{NetworkPlayer(localActorNumber()), call.sentServerTime, view};
        RunCall(*view, call.method, call.args, info);
    }
}

void NetworkSystem::HandleRemoteCall(const EventData& event) {
    const Hashtable* content = event.content.TryGet<Hashtable>();
    // Each lookup tolerates missing content, so a wrong content type, an absent field and a field
    // of another type all end in the single check below.
    const auto id = content ? content->GetAs<int32_t>("v") : std::nullopt;
    const auto method = content ? content->GetAs<std::string>("m") : std::nullopt;
    const Value* argsValue = content ? content->Find("a") : nullptr;
    const ValueArray* args = argsValue ? argsValue->TryGet<ValueArray>() : nullptr;
    if (!id || !method || !args) {
        ++m_stats.callsDropped;
        engine::Debug::LogWarning(fmt::format("Network: malformed remote call from actor {} dropped", event.senderActor));
        return;
    }
    NetworkView* view = FindView(*id);
    if (!view) {
        ++m_stats.callsDropped;
        engine::Debug::LogWarning(
            fmt::format("RPC '{}' from actor {} for unknown view {} dropped", *method, event.senderActor, *id));
        return;
    }
    // The sender's identity comes from the event and not from the payload.
    const MessageInfo info{NetworkPlayer(event.senderActor), event.serverTime, view};
    RunCall(*view, *method, *args, info);
}

// Common end of immediate, deferred and received calls. It offers the call to each live component
// on the view's own object and counts it as run once, or as dropped when no handler accepted it.
void NetworkSystem::RunCall(NetworkView& view, const std::string& method, const ValueArray& args,
                            const MessageInfo& info) {
    const RpcRegistry& registry = m_world.Static<RpcRegistry>();
    const std::vector<RpcRegistry::Handler>* handlers = registry.Find(method);
    engine::GameObject& object = view.gameObject();
    if (!handlers) {
        ++m_stats.callsDropped;
        engine::Debug::LogWarning(fmt::format("RPC '{}' on view {} ('{}') dropped: no component registers a method of "
                                              "that name",
                                              method, view.viewID(), object.name()));
        return;
    }
    // Handlers may destroy or add components: walk a snapshot of handles. Disabled components take calls too.
    std::vector<engine::Ref<engine::Component>> components;
    for (const auto& component : object.components())
        if (!component->isDestroying()) components.emplace_back(component.get());

    int called = 0;
    std::string expected;
    for (const engine::Ref<engine::Component>& ref : components) {
        engine::Component* component = ref.get();
        // An earlier handler of this same call may have destroyed the component.
        if (!component) continue;
        const std::type_index type(typeid(*component));
        // The handler of the component's own class first, then one of a base class.
        RpcInvokeResult result = RpcInvokeResult::NotThisClass;
        // If a component of class B derives from A and both registered the method, pass 0 picks
        // B's handler and A's is not tried. If only A registered it, pass 1 finds it. Wrong
        // arguments also end the search, so a mismatch in B does not fall back to A.
        for (int pass = 0; pass < 2 && result == RpcInvokeResult::NotThisClass; ++pass)
            for (const RpcRegistry::Handler& handler : *handlers) {
                // Pass 0 keeps only handlers of the exact dynamic type, pass 1 only the remaining
                // ones.
                if ((handler.type == type) != (pass == 0)) continue;
                result = handler.invoke(*component, args, info);
                // Only the first mismatching signature is kept, for the warning at the end.
                if (result == RpcInvokeResult::WrongArguments && expected.empty()) expected = handler.signature;
                if (result != RpcInvokeResult::NotThisClass) break;
            }
        if (result == RpcInvokeResult::Called) ++called;
    }
    // One accepting component is enough: the call counts once even if three components ran it, and
    // mismatches on others are not reported.
    if (called > 0) {
        ++m_stats.callsRunLocally;
        return;
    }
    ++m_stats.callsDropped;
    if (!expected.empty())
        engine::Debug::LogWarning(fmt::format("RPC '{}' on view {} ('{}') dropped: arguments {} do not match the "
                                              "handler's {}",
                                              method, view.viewID(), object.name(), DescribeValueTypes(args), expected));
    else
        engine::Debug::LogWarning(fmt::format("RPC '{}' on view {} ('{}') dropped: no component of the object has "
                                              "that method",
                                              method, view.viewID(), object.name()));
}

} // namespace realtime
