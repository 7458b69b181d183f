/*
 * Carries a named method call from a view on one client to the components of the matching view's
 * object on another. Sending turns the target into an event for the room, an immediate run here,
 * or an entry in a local queue that stands in for the server's round trip. Received events and
 * queued calls find their view again by id, and every path that runs a call ends in the same
 * dispatch, which looks up handlers by method name. A call with no view or no fitting handler is
 * counted as dropped and logged.
 */
#include "realtime/scene/RemoteCalls.h"

#include <typeinfo>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "realtime/scene/NetworkSystem.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/PayloadReader.h"
#include "realtime/scene/PayloadWriter.h"
#include "realtime/scene/RpcRegistry.h"
#include "realtime/scene/ScenePayloads.h"
#include "realtime/scene/ViewRegistry.h"

namespace realtime {

// Turns the target into flags first, then acts in a fixed order: send, queue, run. A call is
// queued only without a server and sent only with one, so the arguments are never needed by both.
void RemoteCalls::Send(NetworkView& view, std::string_view method, std::optional<RpcTarget> target,
                       NetworkPlayer targetPlayer, ValueArray args) {
    const int32_t id = view.viewID();
    // Receivers find the view by id alone, so the registry must lead from the id back to this very
    // view; otherwise the call would run on another object or on none.
    if (id == 0 || m_scene.views.Find(id) != &view) {
        engine::Debug::LogError(fmt::format("RPC '{}' on '{}' refused: the view has no registered id", method,
                                            view.gameObject().name()));
        return;
    }
    const bool localOnly = m_scene.system.isLocalOnly();
    const int32_t local = m_scene.system.localActorNumber();
    const MessageInfo localInfo{NetworkPlayer(local), m_scene.system.serverTime(), &view};
    const std::string name(method);

    bool runNow = false;
    bool runDeferred = false;  // a via-server call with no server: runs at the next dispatch
    RaiseEventOptions options;
    bool send = !localOnly;
    if (!target) {
        // A call to this client runs directly, with no event. Without a server, actor numbers up
        // to 1 count as this client too; a call to some other actor, say 2, then neither runs nor
        // is sent.
        runNow = targetPlayer.actorNumber() == local || (localOnly && targetPlayer.actorNumber() <= 1);
        if (runNow)
            send = false;
        else
            options.targetActors = {targetPlayer.actorNumber()};
    } else {
        switch (*target) {
        case RpcTarget::All:
            runNow = true;
            options.receivers = ReceiverGroup::Others;
            break;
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
            // The master runs the call itself instead of sending it, and a client without a server
            // acts as its own master.
            if (localOnly || m_scene.system.isMasterClient()) {
                runNow = true;
                send = false;
            } else {
                options.receivers = ReceiverGroup::MasterClient;
            }
            break;
        case RpcTarget::AllViaServer:
        case RpcTarget::AllBufferedViaServer:
            // With a server the call does not run here at send time: this client is among the
            // receivers and runs it when the event arrives in Handle. Without one, the local queue
            // supplies that delay.
            options.receivers = ReceiverGroup::All;
            if (*target == RpcTarget::AllBufferedViaServer) options.caching = EventCaching::AddToRoomCache;
            runDeferred = localOnly;
            break;
        case RpcTarget::TeamViaServer:
            options.receivers = ReceiverGroup::SameTeam;
            runDeferred = localOnly;
            break;
        }
    }

    // Sent before the local run, so calls the handler makes itself reach the others after this one.
    if (send) {
        // The arguments are copied only when the local run below still needs them.
        RemoteCallPayload payload{id, name, runNow ? args : std::move(args)};
        m_scene.system.RaiseScenePayload(NetworkEventCodes::RemoteCall, std::move(payload), options, "a remote call");
        ++m_scene.stats.callsSent;
    }
    if (runDeferred) m_localCalls.push_back({id, name, std::move(args), localInfo.sentServerTime});
    if (runNow) Run(view, name, args, localInfo);
}

void RemoteCalls::RunLocalCalls() {
    // The flag is tested before each call, so a handler that pauses the message queue leaves the
    // rest for a later dispatch. A call that a handler queues here runs in this same loop.
    while (!m_localCalls.empty() && m_scene.system.client().isMessageQueueRunning()) {
        // Taken out of the vector before it runs: a handler may queue another call or clear the
        // queue, which would invalidate a reference to the element.
        LocalCall call = std::move(m_localCalls.front());
        m_localCalls.erase(m_localCalls.begin());
        // The queue keeps an id rather than a pointer, because the view may have been destroyed
        // while the call waited.
        NetworkView* view = m_scene.views.Find(call.viewID);
        if (!view) {
            ++m_scene.stats.callsDropped;
            engine::Debug::LogWarning(fmt::format("RPC '{}' for unknown view {} dropped", call.method, call.viewID));
            continue;
        }
        const MessageInfo info{NetworkPlayer(m_scene.system.localActorNumber()), call.sentServerTime, view};
        Run(*view, call.method, call.args, info);
    }
}

void RemoteCalls::Handle(const EventData& event) {
    Result<RemoteCallPayload> call = DecodePayload<RemoteCallPayload>(event.content);
    if (!call) {
        ++m_scene.stats.callsDropped;
        engine::Debug::LogWarning(fmt::format("Network: malformed remote call from actor {} dropped: {}",
                                              event.senderActor, call.error().message));
        return;
    }
    NetworkView* view = m_scene.views.Find(call->viewID);
    if (!view) {
        ++m_scene.stats.callsDropped;
        engine::Debug::LogWarning(fmt::format("RPC '{}' from actor {} for unknown view {} dropped", call->method,
                                              event.senderActor, call->viewID));
        return;
    }
    // Sender and time come from the event itself, not from the payload the sender filled in.
    const MessageInfo info{NetworkPlayer(event.senderActor), event.serverTime, view};
    Run(*view, call->method, call->args, info);
}

// Offers the call to each live component of the view's object, so several components can run the
// same call. The call counts as run if at least one handler accepted it.
void RemoteCalls::Run(NetworkView& view, const std::string& method, const ValueArray& args, const MessageInfo& info) {
    const RpcRegistry& registry = m_scene.system.world().Static<RpcRegistry>();
    const std::vector<RpcRegistry::Handler>* handlers = registry.Find(method);
    engine::GameObject& object = view.gameObject();
    if (!handlers) {
        ++m_scene.stats.callsDropped;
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
        // Empty when a handler that ran earlier in this loop has destroyed the component.
        engine::Component* component = ref.get();
        if (!component) continue;
        const std::type_index type(typeid(*component));
        // The handler of the component's own class first, then one of a base class.
        RpcInvokeResult result = RpcInvokeResult::NotThisClass;
        // If both a base class and its derived class register the method, a derived component
        // matches its own handler in pass 0 and the base handler is not tried. Pass 1 happens only
        // while every handler tried has answered NotThisClass.
        for (int pass = 0; pass < 2 && result == RpcInvokeResult::NotThisClass; ++pass)
            for (const RpcRegistry::Handler& handler : *handlers) {
                if ((handler.type == type) != (pass == 0)) continue;
                result = handler.invoke(*component, args, info);
                if (result == RpcInvokeResult::WrongArguments && expected.empty()) expected = handler.signature;
                // Wrong arguments end the search as well: the class was right, so no base class
                // handler is tried in its place.
                if (result != RpcInvokeResult::NotThisClass) break;
            }
        if (result == RpcInvokeResult::Called) ++called;
    }
    // Counted once however many components ran it. A mismatch on one component goes unreported
    // when another accepted the call.
    if (called > 0) {
        ++m_scene.stats.callsRunLocally;
        return;
    }
    ++m_scene.stats.callsDropped;
    if (!expected.empty())
        engine::Debug::LogWarning(fmt::format("RPC '{}' on view {} ('{}') dropped: arguments {} do not match the "
                                              "handler's {}",
                                              method, view.viewID(), object.name(), DescribeValueTypes(args),
                                              expected));
    else
        engine::Debug::LogWarning(fmt::format("RPC '{}' on view {} ('{}') dropped: no component of the object has "
                                              "that method",
                                              method, view.viewID(), object.name()));
}

}  // namespace realtime
