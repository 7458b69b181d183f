/*
 * Sends and receives the game's custom network events through one component per world that is kept
 * across scene loads. Incoming events arrive in OnEvent, which drops the reserved codes, hands
 * kill-feed lines to a per-world event, checks kicks against the master client, and passes the
 * remaining codes to the handlers registered for them. Outgoing data goes through
 * SendDataOverNetwork, whose table content is what the receiving side expects; a kick goes to a
 * single actor and carries no content. Reception works only while the component is enabled, since
 * that is when it listens to the room client.
 */
#include "game/network/NetworkEvents.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/network/NetworkAccess.h"
#include "game/network/NetworkEventPayloads.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "realtime/protocol/Limits.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

// The instance and the kill-feed hand-over of one world.
struct NetworkEventsState {
    engine::Ref<hv_NetworkEvents> instance;
    // Held beside the instance and not inside it, so subscribers stay connected when the component
    // is destroyed and another takes its place.
    Multicast<const KillFeed&> killFeedReceived;
};

NetworkEventsState& State() { return engine::WorldStatic<NetworkEventsState>(); }

// An object marked for destruction can still be reached for a while, so the component and its game
// object are both asked; either one going away rules the instance out.
bool IsLive(const hv_NetworkEvents* events) {
    return events && !events->isDestroying() && !events->gameObject().isDestroying();
}

}  // namespace

realtime::RaiseEventOptions hv_NetworkEvents::EventsAll() {
    realtime::RaiseEventOptions options = realtime::RaiseEventOptions::To(realtime::ReceiverGroup::All);
    options.caching = realtime::EventCaching::DoNotCache;
    // Kill-feed lines must reach every client.
    options.reliable = true;
    return options;
}

hv_NetworkEvents* hv_NetworkEvents::Instance() {
    // A reference that is no longer live leads to a search, whose first live result is cached for
    // later calls. When nothing is found the reference is cleared, and the next call searches
    // again.
    NetworkEventsState& state = State();
    if (hv_NetworkEvents* cached = state.instance.get(); IsLive(cached)) return cached;
    for (hv_NetworkEvents* found : engine::FindObjectsOfType<hv_NetworkEvents>(true))
        if (IsLive(found)) {
            state.instance = engine::Ref<hv_NetworkEvents>(found);
            return found;
        }
    state.instance.reset();
    return nullptr;
}

hv_NetworkEvents& hv_NetworkEvents::CreateIfAbsent(std::string_view templateName) {
    // An existing instance wins, and the template name is then ignored. Otherwise there are three
    // outcomes: the template's own component, one added to the template's object, or one on a new
    // plain object. An empty name goes straight to the last without a warning.
    if (hv_NetworkEvents* existing = Instance()) return *existing;
    engine::World& world = engine::World::current();
    hv_NetworkEvents* created = nullptr;
    if (!templateName.empty() && world.templates().Has(templateName)) {
        if (engine::GameObject* object = engine::Instantiate(templateName)) {
            created = object->GetComponentInChildren<hv_NetworkEvents>(true);
            if (!created) {
                engine::Debug::LogWarningFormat("Template \"{}\" has no hv_NetworkEvents; one is added", templateName);
                created = &object->AddComponent<hv_NetworkEvents>();
            }
        }
    } else if (!templateName.empty()) {
        engine::Debug::LogWarningFormat("No template \"{}\"; hv_NetworkEvents is made on a new object", templateName);
    }
    // Also reached when instantiating a known template gave no object, so the function has a
    // component to return on every path.
    if (!created) created = &engine::GameObject::Create("NetworkEvents").AddComponent<hv_NetworkEvents>();
    // Set here as well as in Awake, so that Instance() finds this component whether or not its
    // Awake has run yet.
    State().instance = engine::Ref<hv_NetworkEvents>(created);
    return *created;
}

Multicast<const KillFeed&>& hv_NetworkEvents::KillFeedReceived() { return State().killFeedReceived; }

// ---------------------------------------------------------------------------------------------- lifecycle

void hv_NetworkEvents::Awake() {
    hv_NetworkHelper::Awake();
    engine::DontDestroyOnLoad(gameObject());
    // The first live component keeps the role; a second one that wakes up later does not replace
    // it.
    if (!IsLive(State().instance.get())) State().instance = engine::Ref<hv_NetworkEvents>(this);
}

// Subscribed while enabled (not from creation on), so that a disable and enable does not leave it deaf.
void hv_NetworkEvents::OnEnable() {
    hv_NetworkHelper::OnEnable();
    RoomClientOrCreate().AddListener(this);
}

void hv_NetworkEvents::OnDisable() {
    // The client is only looked up, not created, because there is nothing to unregister from when
    // the world has no networking.
    if (realtime::RoomClient* client = FindRoomClient()) client->RemoveListener(this);
    hv_NetworkHelper::OnDisable();
}

void hv_NetworkEvents::OnDestroy() {
    // Compared with `this` so that destroying a surplus component does not clear the reference to
    // the one in use.
    if (State().instance.get() == this) State().instance.reset();
    hv_NetworkHelper::OnDestroy();
}

// Repeated each frame so that a room client that was replaced while the component stayed enabled
// gets its listener back. It depends on AddListener ignoring a listener it already has.
void hv_NetworkEvents::Update() { RoomClientOrCreate().AddListener(this); }

// ---------------------------------------------------------------------------------------------- handlers

SubscriptionId hv_NetworkEvents::AddCallback(uint8_t code, NetworkEventCallback::Handler callback) {
    // An empty handler is refused here, so Dispatch need not test for one. The id 0 means that
    // nothing was registered, and RemoveCallback answers false to it.
    if (!callback) return 0;
    NetworkEventCallback entry;
    entry.Code = code;
    entry.Callback = std::move(callback);
    entry.id = ++m_lastId;
    callbackList.push_back(std::move(entry));
    return m_lastId;
}

SubscriptionId hv_NetworkEvents::AddCallback(uint8_t code, engine::Component& owner,
                                             NetworkEventCallback::Handler callback) {
    const SubscriptionId id = AddCallback(code, std::move(callback));
    if (id != 0) {
        // back() is the entry the other overload has just appended, so nothing may touch the list
        // in between. Without the test of the id, a refused handler would put this owner on
        // somebody else's entry, or read the back of an empty list.
        callbackList.back().owner = engine::Ref<engine::Component>(owner);
        callbackList.back().hasOwner = true;
    }
    return id;
}

bool hv_NetworkEvents::RemoveCallback(SubscriptionId id) {
    const auto it = std::find_if(callbackList.begin(), callbackList.end(),
                                 [id](const NetworkEventCallback& entry) { return entry.id == id; });
    if (id == 0 || it == callbackList.end()) return false;
    callbackList.erase(it);
    return true;
}

// ---------------------------------------------------------------------------------------------- sending

bool hv_NetworkEvents::SendDataOverNetwork(uint8_t code, const realtime::Hashtable& data) {
    // Callers learn only whether the event was accepted for sending; true does not say that a
    // receiver handled it.
    const realtime::Result<void> sent = realtime::Network::RaiseEvent(code, realtime::Value(data), EventsAll());
    if (!sent) {
        engine::Debug::LogWarningFormat("Network event {} was not sent: {}", code, sent.error().ToString());
        return false;
    }
    return true;
}

bool hv_NetworkEvents::KickPlayer(realtime::NetworkPlayer player) {
    if (player.isNone()) {
        engine::Debug::LogWarning("KickPlayer: no player");
        return false;
    }
    // Reliable (the options' default): a lost kick would be announced as done while the player stays.
    const realtime::RaiseEventOptions onlyThem = realtime::RaiseEventOptions::ToActors({player.actorNumber()});
    // The content is an empty value because the code alone carries the meaning. OnEvent therefore
    // has to catch this code before Dispatch, which drops content that is not a table.
    const realtime::Result<void> sent =
            realtime::Network::RaiseEvent(PropertiesKeys::KickPlayerEvent, realtime::Value(), onlyThem);
    if (!sent) {
        engine::Debug::LogWarningFormat("KickPlayer: the kick of {} was not sent: {}", player.ToString(),
                                        sent.error().ToString());
        return false;
    }
    return true;
}

void hv_NetworkEvents::OnKick() {
    realtime::RoomClient* client = FindRoomClient();
    if (!client || !client->inRoom()) return;
    // Stored before leaving, so the mark is already there for anything that reacts to the
    // departure. It also remains when LeaveRoom fails.
    engine::PlayerPrefs::SetInt(PropertiesKeys::KickKey, 1);
    if (const realtime::Result<void> left = client->LeaveRoom(); !left)
        engine::Debug::LogWarningFormat("Kicked, but leaving the room failed: {}", left.error().ToString());
}

// ---------------------------------------------------------------------------------------------- receiving

void hv_NetworkEvents::OnEvent(const realtime::EventData& event) {
    if (event.code >= realtime::FirstReservedEventCode) return;  // the scene layer's own traffic
    if (event.code == PropertiesKeys::KillFeedEvent) {
        const realtime::Hashtable* content = event.content.TryGet<realtime::Hashtable>();
        if (!content) {
            WarnOnce(fmt::format("Kill-feed event from actor {} dropped: its content is not a table",
                                 event.senderActor));
            return;
        }
        // A content the reader refuses has already been logged there, so it ends here without
        // another message.
        if (std::optional<KillFeed> feed = ReadKillFeedContent(*content)) KillFeedReceived().Invoke(*feed);
        return;
    }
    if (event.code == PropertiesKeys::KickPlayerEvent) {
        ReceiveKick(event);
        return;
    }
    Dispatch(event);
}

void hv_NetworkEvents::ReceiveKick(const realtime::EventData& event) {
    const realtime::RoomClient* client = FindRoomClient();
    if (!client || !client->inRoom()) return;
    // Only the master removes players (after a vote it counted, or with its kick button).
    const int32_t master = client->currentRoom().masterClientActorNumber();
    // The test for 0 comes first because a sender of 0 would otherwise pass whenever the room
    // reports 0 as its master.
    if (event.senderActor == 0 || event.senderActor != master) {
        WarnOnce(fmt::format("Ignored a kick from actor {}, who is not the master client (actor {})", event.senderActor,
                             master));
        return;
    }
    OnKick();
}

void hv_NetworkEvents::Dispatch(const realtime::EventData& event) {
    const realtime::Hashtable* content = event.content.TryGet<realtime::Hashtable>();
    if (!content) {
        WarnOnce(fmt::format("Network event {} from actor {} dropped: its content is not a table", event.code,
                             event.senderActor));
        return;
    }
    // The registrations present when the event came in; one removed by an earlier handler is not called.
    std::vector<SubscriptionId> ids;
    // Ids are gathered instead of iterators, because a handler that adds or removes entries would
    // invalidate those. If handlers 4, 5 and 6 match and 4 removes 5, then 5 is passed over and 6
    // still runs; one that 4 adds waits for the next event.
    for (const NetworkEventCallback& entry : callbackList)
        if (entry.Code == event.code) ids.push_back(entry.id);
    for (SubscriptionId id : ids) {
        const auto it = std::find_if(callbackList.begin(), callbackList.end(),
                                     [id](const NetworkEventCallback& entry) { return entry.id == id; });
        if (it == callbackList.end()) continue;
        // An entry whose owner is gone or being destroyed is skipped, not erased. Entries
        // registered without an owner have no such check and must be removed by whoever added
        // them.
        if (it->hasOwner) {
            engine::Component* owner = it->owner.get();
            if (!owner || owner->isDestroying() || owner->gameObject().isDestroying()) continue;
        }
        // A copy: the handler may change the list.
        const NetworkEventCallback::Handler handler = it->Callback;
        handler(*content);
    }
}

}  // namespace game
