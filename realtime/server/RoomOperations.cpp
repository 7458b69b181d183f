/*
 * Carries out what players ask for once they are inside a room. The handlers look the room up from
 * the session, refuse when there is none, and then change the Room or its cache and tell the
 * members. Departures arrive by request, by a session ending or by a kept slot lapsing; removed
 * slots meet in RemoveActor, and the master role is settled after the departure is announced.
 * m_frame and m_receivers are working buffers shared by all forwarded events, so one event has to
 * be finished before the next begins.
 */
#include "realtime/server/RoomOperations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"

namespace realtime {

// The reserve is rounded down, so the fraction goes to the member: with a budget of 10 and a
// masterReserveShare of 0.25 the reserve is 2 and a member may fill 8. The subtraction is
// unsigned, so the share has to lie between 0 and 1. The role is read on each call, and an actor's
// limit changes as soon as the role moves.
size_t RoomOperations::BudgetFor(const Room& room, int32_t actor, size_t budget) const {
    if (actor == room.masterActor()) return budget;
    const double reserved = std::floor(static_cast<double>(budget) * m_context.config().masterReserveShare);
    return budget - static_cast<size_t>(reserved);
}

// ---- Properties, flags and the master role ----

void RoomOperations::OnSetProperties(PeerSession& session, const SetProperties& message) {
    // Every check runs before the first change, so a refused write leaves the stored table
    // untouched. The size check comes last because it needs the merged table.
    constexpr MessageType Op = MessageType::SetProperties;
    Room* room = m_matchmaking.RoomOf(session);
    if (!room) return m_context.Refuse(session, Op, ErrorCode::NotInRoom, "not in a room", message.requestId);
    if (auto breach = CheckPropertyWrite(message, m_context.RuleContext(*room, session.actorNumber))) {
        // Counts a refused write to a player only when its properties break the client rules on
        // their own, not when the refusal has another cause alone.
        if (message.targetActor > 0 && CheckClientPlayerProperties(message.properties))
            ++m_context.stats().staffRoleWritesRefused;
        return m_context.Refuse(session, Op, *breach, message.requestId);
    }

    // A targetActor of 0 addresses the room's own table. `current` refers to the live table, not a
    // copy, so it must not be read once `merged` has been moved over it.
    RoomPlayer* target = message.targetActor != 0 ? room->FindPlayer(message.targetActor) : nullptr;
    const Hashtable& current = target ? target->properties : room->properties();
    // Compared before merging, so of two players racing on one value only the first succeeds. If
    // both expect 3 and the first writes 4, the second is refused because the table now holds 4.
    if (auto breach = CheckExpectedValues(current, message.expectedValues))
        return m_context.Refuse(session, Op, *breach, message.requestId);

    Hashtable merged = current;
    merged.MergeFrom(message.properties);
    const ServerConfig& config = m_context.config();
    const CodecLimits& limits = m_context.core().codecLimits();
    if (target) {
        if (auto breach = CheckPropertyTableSize(merged, config.maxPlayerPropertiesBytes, limits, "player"))
            return m_context.Refuse(session, Op, *breach, message.requestId);
    } else {
        const size_t budget = BudgetFor(*room, session.actorNumber, config.maxRoomPropertiesBytes);
        if (auto breach = CheckPropertyTableSize(merged, budget, limits, "room")) {
            // Above a member's part of the table (the master filled it), writes that do not grow it still pass.
            const auto before = MeasureValue(Value(current), limits);
            const auto after = MeasureValue(Value(merged), limits);
            // Take a full limit of 1000 bytes, a member's part of 750 and a table the master
            // filled to 900. A member's write that ends at 880 passes, and one that ends at 910 is
            // refused because it grows the table. The last test holds the full limit even for
            // writes that shrink the table. A table that cannot be measured counts as growing.
            const bool grows = !before || !after || *after > *before || *after > config.maxRoomPropertiesBytes;
            if (grows) return m_context.Refuse(session, Op, *breach, message.requestId);
        }
    }

    if (target) {
        target->properties = std::move(merged);
    } else {
        room->setProperties(std::move(merged));
        if (room->TouchesListedKeys(message.properties)) m_matchmaking.MarkListingDirty(*room);
    }
    // With broadcast off the write succeeds silently, and the sender gets no answer either.
    // Otherwise the message carries just the keys written, not the merged table, and its requestId
    // ties it to the request.
    if (!message.broadcast) return;
    PropertiesChanged changed;
    changed.targetActor = message.targetActor;
    changed.properties = message.properties;
    changed.senderActor = session.actorNumber;
    changed.requestId = message.requestId;
    m_context.SendToRoom(*room, changed);
}

void RoomOperations::OnSetRoomFlags(PeerSession& session, const SetRoomFlags& message) {
    Room* room = m_matchmaking.RoomOf(session);
    if (!room)
        return m_context.Refuse(session, MessageType::SetRoomFlags, ErrorCode::NotInRoom, "not in a room",
                                message.requestId);
    // Each flag is optional, and an absent one keeps its value. The announcement still carries
    // both current values, so receivers need not combine it with an earlier one.
    if (message.isOpen) room->setOpen(*message.isOpen);
    if (message.isVisible) room->setVisible(*message.isVisible);
    m_matchmaking.MarkListingDirty(*room);
    m_context.SendToRoom(*room,
                         RoomFlagsChanged{room->isOpen(), room->isVisible(), session.actorNumber, message.requestId});
    m_context.log().debug("room '{}': open {} visible {} (actor {})", LogText(room->name()), room->isOpen(),
                          room->isVisible(), session.actorNumber);
}

void RoomOperations::OnSetMasterClient(PeerSession& session, const SetMasterClient& message) {
    constexpr MessageType Op = MessageType::SetMasterClient;
    Room* room = m_matchmaking.RoomOf(session);
    if (!room) return m_context.Refuse(session, Op, ErrorCode::NotInRoom, "not in a room");
    if (auto breach = CheckSetMasterClient(message, m_context.RuleContext(*room, session.actorNumber)))
        return m_context.Refuse(session, Op, *breach);
    // Naming the current master ends without a message, so nobody hears of a switch that did not
    // happen. The rules are checked first, so a request that breaks them is refused even then.
    if (message.newMasterActor == room->masterActor()) return;
    SwitchMaster(*room, message.newMasterActor);
}

// ---- Events and the cache ----

void RoomOperations::OnRaiseEvent(PeerSession& session, RaiseEvent& message) {
    constexpr MessageType Op = MessageType::RaiseEvent;
    Room* room = m_matchmaking.RoomOf(session);
    if (!room) return m_context.Refuse(session, Op, ErrorCode::NotInRoom, "not in a room");
    if (auto breach = CheckRaiseEvent(message)) return m_context.Refuse(session, Op, *breach);

    // The two removal modes end here: they work on the cache and forward no event.
    switch (message.caching) {
    case EventCaching::RemoveFromRoomCache: return RemoveCachedEvents(*room, session, message.filter);
    case EventCaching::RemoveFromCacheForActorsLeft: return RemoveCachedEventsOfActorsLeft(*room, session);
    case EventCaching::AddToRoomCache:
    case EventCaching::AddToRoomCacheGlobal:
    case EventCaching::DoNotCache: break;
    }
    // The forwarded form carries the stamped sender and time: it must fit a frame, or nothing is sent or kept.
    if (auto breach = CheckForwardedEventSize(message, session.actorNumber, m_context.core().codecLimits()))
        return m_context.Refuse(session, Op, *breach);
    if (AddsToCache(message.caching)) {
        // The cache keeps the content itself, past the received frame.
        if (!message.encodedContent.empty()) {
            auto content = DecodeValue(message.encodedContent, m_context.core().codecLimits());
            if (!content) return m_context.Refuse(session, Op, content.error().code, content.error().message);
            message.content = std::move(content).value();
            // ForwardEvent passes on both content fields, so the encoded form is emptied once the
            // decoded one has taken its place.
            message.encodedContent = {};
        }
        // CacheEvent has already sent the refusal. Stopping here means that an event that asked to
        // be cached is not delivered without being kept.
        if (!CacheEvent(*room, session, message)) return;
    }
    ForwardEvent(*room, session, message);
}

bool RoomOperations::CacheEvent(Room& room, PeerSession& session, const RaiseEvent& message) {
    constexpr MessageType Op = MessageType::RaiseEvent;
    const ServerConfig& config = m_context.config();
    const int32_t actor = session.actorNumber;
    EventCache& cache = room.cache();
    const auto bytes = MeasureValue(message.content, m_context.core().codecLimits());
    if (!bytes) {
        m_context.Refuse(session, Op, bytes.error().code, bytes.error().message);
        return false;
    }
    if (actor != room.masterActor()) {
        // A member's share, so that one member cannot fill the cache for everyone.
        const double share = config.memberCacheShare;
        // With maxCachedEventsPerRoom at 1000 and memberCacheShare at 0.25, a member may hold 250
        // events: its 250th passes as 249 + 1, its 251st is refused. Exceeding either the count or
        // the bytes is enough. The master skips this test and is bound by the room's budget alone.
        const auto eventShare = static_cast<size_t>(static_cast<double>(config.maxCachedEventsPerRoom) * share);
        const auto byteShare = static_cast<size_t>(static_cast<double>(config.maxCacheBytesPerRoom) * share);
        if (cache.CountRaisedBy(actor) + 1 > eventShare || cache.BytesRaisedBy(actor) + *bytes > byteShare) {
            m_context.Refuse(session, Op, ErrorCode::QueueFull,
                             fmt::format("actor {} holds its share of the room's event cache ({} events, {} bytes)",
                                         actor, eventShare, byteShare));
            return false;
        }
    }
    CachedEvent cached;
    cached.code = message.code;
    cached.content = message.content;
    cached.senderActor = actor;
    // Actor numbers start at 1, so owner 0 ties a global event to no player, and the clean-up
    // after a departure passes over it. senderActor still names who raised it.
    cached.ownerActor = message.caching == EventCaching::AddToRoomCache ? actor : 0;
    cached.serverTime = m_context.now();
    cached.channel = message.channel;
    cached.bytes = *bytes;
    // The limits depend on who is asking: a member gets the budgets less the master's reserve, so
    // the cache can be full for members and still take events from the master.
    if (!cache.Add(std::move(cached), BudgetFor(room, actor, config.maxCachedEventsPerRoom),
                   BudgetFor(room, actor, config.maxCacheBytesPerRoom))) {
        m_context.Refuse(
                session, Op, ErrorCode::QueueFull,
                fmt::format("the room's event cache is full ({} events, {} bytes)", cache.size(), cache.bytes()));
        return false;
    }
    return true;
}

void RoomOperations::RemoveCachedEvents(Room& room, PeerSession& session, const CacheFilter& filter) {
    const RoomRuleContext rules = m_context.RuleContext(room, session.actorNumber);
    RoomRuleResult refused;
    // The callback's answer decides whether a matching event goes. The rule is applied to the
    // event's sender, not its owner, so global events are judged by who raised them. Only the
    // first breach is kept, which gives the requester one refusal however many events stay.
    const EventCache::Removal removal = room.cache().Remove(filter, [&](const CachedEvent& event) {
        RoomRuleResult breach = CheckCacheRemoval(event.senderActor, rules);
        if (breach && !refused) refused = std::move(breach);
        return !breach;
    });
    m_context.log().debug("room '{}': actor {} removed {} cached events ({} kept)", LogText(room.name()),
                          session.actorNumber, removal.removed, removal.kept);
    // The permitted events are already gone at this point, so a refusal here can mean partial
    // success.
    if (refused)
        m_context.Refuse(session, MessageType::RaiseEvent, refused->code,
                         fmt::format("{} matching cached events kept: {}", removal.kept, refused->text));
}

void RoomOperations::RemoveCachedEventsOfActorsLeft(Room& room, PeerSession& session) {
    const RoomRuleContext rules = m_context.RuleContext(room, session.actorNumber);
    RoomRuleResult refused;
    const size_t removed = room.cache().RemoveOwnersWhere([&](int32_t owner) {
        // An owner whose slot still exists counts as present even while inactive, so a player who
        // may rejoin keeps its cached events.
        if (room.FindPlayer(owner)) return false;
        RoomRuleResult breach = CheckCacheRemoval(owner, rules);
        if (breach && !refused) refused = std::move(breach);
        return !breach;
    });
    m_context.log().debug("room '{}': {} cached events of departed actors removed", LogText(room.name()), removed);
    if (refused) m_context.Refuse(session, MessageType::RaiseEvent, *refused);
}

void RoomOperations::ForwardEvent(Room& room, const PeerSession& session, RaiseEvent& message) {
    EventData data;
    data.code = message.code;
    data.content = std::move(message.content);     // the request is done with it (the cache has its own copy)
    data.encodedContent = message.encodedContent;  // or the content as it came, forwarded without building it
    data.senderActor = session.actorNumber;        // stamped here: whatever the content says, this is the sender
    data.serverTime = m_context.now();
    data.channel = message.channel;
    PeerServiceCore& core = m_context.core();
    if (!core.EncodeInto(data, m_frame)) return;
    // Encoded once, then one frame queued to every receiver in order (the buffers are kept between events).
    m_receivers.clear();
    // CollectReceivers only appends, and its duplicate test searches this same list, so the list
    // has to be empty beforehand or receivers of an earlier event would get this one too.
    CollectReceivers(room, session, message);
    // The event's own `reliable` decides, the same field that decides whether it may be cached.
    const DeliveryLane lane = message.reliable ? DeliveryLane::Reliable : DeliveryLane::Unreliable;
    core.SendEncodedToEach(m_receivers, m_frame, lane, message.channel);
}

void RoomOperations::CollectReceivers(Room& room, const PeerSession& session, const RaiseEvent& message) {
    auto deliver = [&](int32_t actor) {
        if (const RoomPlayer* player = room.FindActive(actor)) m_receivers.push_back(player->peer);
    };
    if (!message.targetActors.empty()) {
        // Each target once, in the order given; actors who left are a normal miss.
        for (int32_t actor : message.targetActors) {
            // Targets 3, 5, 3 give the peers of 3 and 5, once each. Inactive targets are skipped
            // like those who left.
            const RoomPlayer* player = room.FindActive(actor);
            if (player && std::find(m_receivers.begin(), m_receivers.end(), player->peer) == m_receivers.end())
                m_receivers.push_back(player->peer);
        }
        return;
    }
    // Walks the players in actor order.
    switch (message.receivers) {
    case ReceiverGroup::Others:
        for (const auto& [actor, player] : room.players())
            if (!player.inactive && actor != session.actorNumber) m_receivers.push_back(player.peer);
        return;
    case ReceiverGroup::All:
        for (const auto& [actor, player] : room.players())
            if (!player.inactive) m_receivers.push_back(player.peer);
        return;
    case ReceiverGroup::MasterClient: deliver(room.masterActor()); return;
    case ReceiverGroup::SameTeam: {
        // Decided here from the sender's own property, never by the receivers: the other sides never get it.
        const RoomPlayer* sender = room.FindActive(session.actorNumber);
        const Value* team = sender ? sender->properties.Find(TeamPropertyKey) : nullptr;
        for (int32_t actor : room.ActiveActors()) {
            // The sender is added with or without a team, so a sender lacking the team property
            // reaches only itself. Two players who both lack it do not count as a team.
            if (actor == session.actorNumber) {
                deliver(actor);
                continue;
            }
            const RoomPlayer* player = room.FindActive(actor);
            const Value* theirs = player ? player->properties.Find(TeamPropertyKey) : nullptr;
            if (team && theirs && *theirs == *team) deliver(actor);
        }
        return;
    }
    }
}

// ---- Leaving ----

void RoomOperations::OnLeaveRoom(PeerSession& session, const LeaveRoom& message) {
    if (!m_matchmaking.RoomOf(session))
        return m_context.Refuse(session, MessageType::LeaveRoom, ErrorCode::NotInRoom, "not in a room");
    // LeaveRoomOf also runs when a session ends, so the reply to a request is sent by this
    // handler.
    LeaveRoomOf(session, message.becomeInactive);
    m_context.core().Send(session.peer, RoomLeft{});
}

void RoomOperations::LeaveRoomOf(PeerSession& session, bool keepSlot) {
    // The room and actor number are read before the session is cleared, because the session is
    // what leads to them.
    Room* room = m_matchmaking.RoomOf(session);
    const int32_t actor = session.actorNumber;
    session.roomName.clear();
    session.actorNumber = 0;
    if (!room || !room->FindPlayer(actor)) return;
    // keepSlot is only a wish: in a room with a playerTtlMs of 0 the slot is removed at once. In
    // the kept case the player is deactivated before the election, which would otherwise find the
    // old master still active and leave the role with it.
    if (keepSlot && room->settings().playerTtlMs > 0) {
        room->Deactivate(actor, m_context.now());
        m_context.log().info("peer {} ({}) left room '{}' (actor {} kept for {} ms)", session.peer,
                             LogText(session.nickName), LogText(room->name()), actor, room->settings().playerTtlMs);
        m_context.SendToRoom(*room, PlayerLeft{actor, true});
        ElectMasterIfNeeded(*room);
    } else {
        m_context.log().info("peer {} ({}) left room '{}' (actor {})", session.peer, LogText(session.nickName),
                             LogText(room->name()), actor);
        RemoveActor(*room, actor);
    }
    // The time is set only while unset, so a slot that lapses later does not restart the room's
    // empty period.
    if (room->activeCount() == 0 && !room->emptySince()) room->setEmptySince(m_context.now());
    m_matchmaking.MarkListingDirty(*room);
}

void RoomOperations::ExpireInactivePlayers() {
    const double now = m_context.now();
    for (const auto& [key, room] : m_matchmaking.rooms()) {
        if (room->inactiveCount() == 0) continue;
        const double playerTtl = room->settings().playerTtlMs / 1000.0;
        // Lapsed actors are gathered first, because RemoveActor takes entries out of the map being
        // walked. With a playerTtlMs of 1500, a player inactive since second 10.0 lapses at 11.5.
        std::vector<int32_t> lapsed;
        for (const auto& [actor, player] : room->players())
            if (player.inactive && now - player.inactiveSince >= playerTtl) lapsed.push_back(actor);
        for (int32_t actor : lapsed) {
            m_context.log().info("room '{}': inactive actor {} lapsed", LogText(room->name()), actor);
            RemoveActor(*room, actor);
        }
    }
}

void RoomOperations::RemoveActor(Room& room, int32_t actor) {
    // The slot goes first, so that the election and the active count below see the room without
    // this player.
    room.RemovePlayer(actor);
    if (room.settings().cleanupCacheOnLeave) {
        if (const size_t removed = room.cache().RemoveOwnedBy(actor))
            m_context.log().debug("room '{}': {} cached events of actor {} removed", LogText(room.name()), removed,
                                  actor);
    }
    m_context.SendToRoom(room, PlayerLeft{actor, false});
    ElectMasterIfNeeded(room);
    if (room.activeCount() == 0 && !room.emptySince()) room.setEmptySince(m_context.now());
    m_matchmaking.MarkListingDirty(room);
}

void RoomOperations::ElectMasterIfNeeded(Room& room) {
    const int32_t current = room.masterActor();
    if (current != 0 && room.FindActive(current)) return;
    // If actors 2, 5 and 7 were active and master 2 left, the role goes to 5. With nobody active
    // it falls to 0 without an announcement.
    const int32_t next = room.LowestActiveActor();
    if (next == 0) {
        room.setMasterActor(0);
        return;
    }
    SwitchMaster(room, next);
}

// Does not check that newMaster is active; callers see to that beforehand. The previous master is
// read before it is overwritten, and is 0 when there was none.
void RoomOperations::SwitchMaster(Room& room, int32_t newMaster) {
    const int32_t previous = room.masterActor();
    room.setMasterActor(newMaster);
    m_context.SendToRoom(room, MasterClientSwitched{newMaster, previous});
    m_context.log().info("room '{}': master is now actor {} (was {})", LogText(room.name()), newMaster, previous);
}

}  // namespace realtime
