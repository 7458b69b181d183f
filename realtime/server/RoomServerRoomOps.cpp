// In-room operations of the room server: properties, room flags, master client, events and the event cache.
#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/RoomServer.h"

namespace realtime {

// Works as all or nothing: the room, target, marker key, expected values and size are all checked
// before anything is stored, so a refused request leaves the old table as it was. A targetActor of
// 0 means the room's own table, any other number that actor's.
void RoomServer::OnSetProperties(PeerSession& session, const SetProperties& message) {
    constexpr MessageType Op = MessageType::SetProperties;
    Room* room = RoomOf(session);
    if (!room) return Refuse(session, Op, ErrorCode::NotInRoom, "not in a room", message.requestId);

    RoomPlayer* target = nullptr;
    if (message.targetActor != 0) {
        target = room->FindPlayer(message.targetActor);
        if (!target)
            return Refuse(session, Op, ErrorCode::ActorNotFound,
                          fmt::format("no actor {} in the room", message.targetActor), message.requestId);
    } else if (!m_config.passwordMarkerKey.empty() && message.properties.Contains(HashKey(m_config.passwordMarkerKey))) {
        // The marker tells whether the room has a password and is written by CreateAndEnter, so a
        // client's value here could contradict the real password. Only the room's table is
        // guarded; a player's table may use the same key.
        return Refuse(session, Op, ErrorCode::NotAllowed,
                      fmt::format("'{}' is kept by the server", m_config.passwordMarkerKey), message.requestId);
    }

    const Hashtable& current = target ? target->properties : room->properties();
    // Compare-and-set: if two clients both expect turn = 1 and write turn = 2, the first succeeds
    // and the second, compared with the stored 2, is refused.
    if (!current.Matches(message.expectedValues))
        return Refuse(session, Op, ErrorCode::CompareAndSetFailed, "an expected value did not match; nothing changed",
                      message.requestId);

    Hashtable merged = current;
    merged.MergeFrom(message.properties);
    const size_t limit = target ? m_config.maxPlayerPropertiesBytes : m_config.maxRoomPropertiesBytes;
    // The limit applies to the merged table, not to the change alone: with a limit of 1000, a
    // small update that brings the table to 1100 is refused. A value that cannot be measured is
    // treated as too large.
    auto measured = MeasureValue(Value(merged), m_limits);
    if (!measured || *measured > limit)
        return Refuse(session, Op, ErrorCode::InvalidArgument,
                      fmt::format("{} properties would exceed {} bytes", target ? "player" : "room", limit),
                      message.requestId);

    if (target) {
        target->properties = std::move(merged);
    } else {
        room->setProperties(std::move(merged));
        // Asks about the keys in the message rather than the merged table, so a change to unlisted
        // keys does not make the lobby's listing dirty.
        if (room->TouchesListedKeys(message.properties)) MarkListingDirty(*room);
    }
    // Without broadcast a successful change is silent, for the requester too; only refusals are
    // reported.
    if (!message.broadcast) return;
    PropertiesChanged changed;
    changed.targetActor = message.targetActor;
    // Only the requested changes travel, not the merged table. The sender's actor number and
    // requestId go along so that a client can match the notice to its own request.
    changed.properties = message.properties;
    changed.senderActor = session.actorNumber;
    changed.requestId = message.requestId;
    SendToRoom(*room, changed);
}

// Each flag is optional and an absent one keeps its value, while the notice carries both as they
// now stand: hiding an open room with only isVisible set announces open true, visible false.
void RoomServer::OnSetRoomFlags(PeerSession& session, const SetRoomFlags& message) {
    Room* room = RoomOf(session);
    if (!room) return Refuse(session, MessageType::SetRoomFlags, ErrorCode::NotInRoom, "not in a room", message.requestId);
    if (message.isOpen) room->setOpen(*message.isOpen);
    if (message.isVisible) room->setVisible(*message.isVisible);
    MarkListingDirty(*room);
    SendToRoom(*room, RoomFlagsChanged{room->isOpen(), room->isVisible(), session.actorNumber, message.requestId});
    m_log->debug("room '{}': open {} visible {} (actor {})", LogText(room->name()), room->isOpen(), room->isVisible(),
                 session.actorNumber);
}

void RoomServer::OnSetMasterClient(PeerSession& session, const SetMasterClient& message) {
    constexpr MessageType Op = MessageType::SetMasterClient;
    Room* room = RoomOf(session);
    if (!room) return Refuse(session, Op, ErrorCode::NotInRoom, "not in a room");
    // Only the master hands its role on: otherwise any player could take the room's authority.
    if (room->masterActor() != session.actorNumber)
        return Refuse(session, Op, ErrorCode::NotAllowed, "only the master client can pass the master role on");
    // The new master must be active, because ElectMasterIfNeeded treats an inactive master as a
    // vacancy and would replace it at the next departure.
    if (!room->FindActive(message.newMasterActor))
        return Refuse(session, Op, ErrorCode::ActorNotFound,
                      fmt::format("no active actor {} in the room", message.newMasterActor));
    // Naming the current master is accepted without a reply, so clients see no switch that changes
    // nothing.
    if (message.newMasterActor == room->masterActor()) return;
    SwitchMaster(*room, message.newMasterActor);
}

// Handles the cache part of the request first, then forwards. The two removal modes end here and
// reach no other player; an event to be cached is forwarded only once it has been stored.
void RoomServer::OnRaiseEvent(PeerSession& session, const RaiseEvent& message) {
    constexpr MessageType Op = MessageType::RaiseEvent;
    Room* room = RoomOf(session);
    if (!room) return Refuse(session, Op, ErrorCode::NotInRoom, "not in a room");

    const bool adds = message.caching == EventCaching::AddToRoomCache ||
                      message.caching == EventCaching::AddToRoomCacheGlobal;
    // EnterRoom replays the cache to whoever enters later, and the target list is not copied into
    // the cached entry, so a targeted event would reach actors it was not meant for.
    if (adds && !message.targetActors.empty())
        return Refuse(session, Op, ErrorCode::InvalidOperation, "events to target actors cannot be cached");
    if (adds && !message.reliable)
        return Refuse(session, Op, ErrorCode::InvalidOperation, "unreliable events cannot be cached");

    switch (message.caching) {
    case EventCaching::RemoveFromRoomCache: {
        const size_t removed = room->cache().Remove(message.filter);
        m_log->debug("room '{}': actor {} removed {} cached events", LogText(room->name()), session.actorNumber, removed);
        return;
    }
    case EventCaching::RemoveFromCacheForActorsLeft: {
        const size_t removed = room->cache().RemoveOwnersWhere([&](int32_t actor) { return !room->FindPlayer(actor); });
        m_log->debug("room '{}': {} cached events of departed actors removed", LogText(room->name()), removed);
        return;
    }
    case EventCaching::AddToRoomCache:
    case EventCaching::AddToRoomCacheGlobal: {
        auto bytes = MeasureValue(message.content, m_limits);
        CachedEvent cached;
        cached.code = message.code;
        cached.content = message.content;
        cached.senderActor = session.actorNumber;
        // This is where the two caching modes differ. An owned event can be dropped by RemoveActor
        // when its sender leaves; owner 0 ties the event to no actor, so it outlives its sender.
        // The senderActor field names the real sender in both cases.
        cached.ownerActor = message.caching == EventCaching::AddToRoomCache ? session.actorNumber : 0;
        cached.serverTime = m_now;
        cached.channel = message.channel;
        // The 0 never reaches the cache: when measuring failed, the next test refuses before Add
        // is called.
        cached.bytes = bytes ? *bytes : 0;
        // Refusing returns before ForwardEvent, so present players do not receive an event that
        // later joiners would miss in the replay.
        if (!bytes || !room->cache().Add(std::move(cached), m_config.maxCachedEventsPerRoom, m_config.maxCacheBytesPerRoom))
            return Refuse(session, Op, ErrorCode::QueueFull,
                          fmt::format("the room's event cache is full ({} events, {} bytes)", room->cache().size(),
                                      room->cache().bytes()));
        break;
    }
    case EventCaching::DoNotCache: break;
    }
    ForwardEvent(*room, session, message);
}

// Encodes the event once and sends the same frame to each receiver. A non-empty target list takes
// precedence, and the receiver group is then ignored.
void RoomServer::ForwardEvent(Room& room, PeerSession& session, const RaiseEvent& message) {
    EventData data;
    data.code = message.code;
    data.content = message.content;
    data.senderActor = session.actorNumber;  // stamped here: whatever the content says, this is the sender
    data.serverTime = m_now;
    data.channel = message.channel;
    const auto frame = Encode(data);
    if (!frame) return;
    const DeliveryLane lane = message.reliable ? DeliveryLane::Reliable : DeliveryLane::Unreliable;
    // Looks up the peer by actor number at the moment of sending; an actor who is not active is
    // skipped without an error.
    auto deliver = [&](int32_t actor) {
        if (const RoomPlayer* player = room.FindActive(actor)) SendEncoded(player->peer, *frame, lane, message.channel);
    };

    if (!message.targetActors.empty()) {
        // Each target once, in the order given; actors who left are a normal miss.
        std::vector<int32_t> seen;
        // Targets 3, 5, 3 give one delivery to 3 and one to 5. The sender is not filtered out, so
        // a client that lists its own number gets its event back.
        for (int32_t actor : message.targetActors) {
            if (std::find(seen.begin(), seen.end(), actor) != seen.end()) continue;
            seen.push_back(actor);
            deliver(actor);
        }
        return;
    }
    switch (message.receivers) {
    case ReceiverGroup::Others:
        for (int32_t actor : room.ActiveActors())
            if (actor != session.actorNumber) deliver(actor);
        return;
    case ReceiverGroup::All:
        for (int32_t actor : room.ActiveActors()) deliver(actor);
        return;
    case ReceiverGroup::MasterClient: deliver(room.masterActor()); return;
    }
}

} // namespace realtime
