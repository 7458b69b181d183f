#pragma once
// Custom events: raised by a client, forwarded (and optionally cached) by the server.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/Value.h"

namespace realtime {

enum class ReceiverGroup : uint8_t {
    Others = 0,        // every other active player
    All = 1,           // every active player, the sender included (through the server, in server order)
    MasterClient = 2,  // the master client only (the sender too when it is the master)
    SameTeam = 3,      // the sender and every active player whose "Team" property equals the sender's (never cached)
};
const char* ToString(ReceiverGroup group);
bool IsValid(ReceiverGroup group);

enum class EventCaching : uint8_t {
    DoNotCache = 0,
    AddToRoomCache = 1,        // forward and cache under the sender (dropped when it leaves if the room cleans up)
    AddToRoomCacheGlobal = 2,  // forward and cache as the room's (survives the sender)
    RemoveFromRoomCache = 3,   // not forwarded: remove every cached event matching the filter
    RemoveFromCacheForActorsLeft = 4,  // not forwarded: remove cached events of actors no longer in the room
};
const char* ToString(EventCaching caching);
bool IsValid(EventCaching caching);

/// Which cached events RemoveFromRoomCache removes: all conditions must hold; an empty filter matches all.
struct CacheFilter {
    std::optional<uint8_t> code;  // only this event code
    int32_t senderActor = 0;      // only events cached by this actor (0: any; global events have sender 0)
    Hashtable contentMatch;       // the cached content is a table holding each of these entries exactly

    template <class V>
    bool Visit(V& v) {
        return v.Optional("code", code, [](V& w, uint8_t& c) { return w.UInt8("code", c); }) &&
               v.Int("senderActor", senderActor, 0, MaxActorNumber) && v.Table("contentMatch", contentMatch);
    }
};

/// Raise an event in the room. A non-empty targetActors replaces receivers; caching with targetActors
/// is refused (InvalidOperation). Cached events are replayed to every joiner, in cache order.
struct RaiseEvent {
    static constexpr MessageType Type = MessageType::RaiseEvent;
    uint8_t code = 0;  // codes >= FirstReservedEventCode belong to realtime/scene
    Value content;
    ReceiverGroup receivers = ReceiverGroup::Others;
    std::vector<int32_t> targetActors;
    bool reliable = true;  // false: unreliable lane (never cached)
    uint8_t channel = 0;   // 0..MaxEventChannel, ordering channel carried to the receiver
    EventCaching caching = EventCaching::DoNotCache;
    CacheFilter filter;  // used by RemoveFromRoomCache
    /// Set by a FrameDecoder that keeps event content encoded: the checked content inside the received frame
    /// (valid while the frame is), with `content` left nil. The relay forwards these bytes as they came.
    std::span<const uint8_t> encodedContent;

    template <class V>
    bool Visit(V& v) {
        return v.UInt8("code", code) && v.AnyOrEncoded("content", content, encodedContent) &&
               v.Enum("receivers", receivers) &&
               v.IntList("targetActors", targetActors, MaxTargetActors, 1, MaxActorNumber) &&
               v.Bool("reliable", reliable) && v.UInt8("channel", channel, MaxEventChannel) &&
               v.Enum("caching", caching) && v.Object("filter", filter);
    }
};

/// A forwarded event, live or replayed from the cache.
struct EventData {
    static constexpr MessageType Type = MessageType::EventData;
    uint8_t code = 0;
    Value content;
    int32_t senderActor = 0;  // stamped by the server: the actor that raised it, room-owned cached events too
    double serverTime = 0.0;  // seconds since server start when the server accepted the event
    bool fromCache = false;   // replayed to a joiner
    uint8_t channel = 0;
    std::span<const uint8_t> encodedContent;  // when set, written in place of content (see RaiseEvent)

    template <class V>
    bool Visit(V& v) {
        return v.UInt8("code", code) && v.AnyOrEncoded("content", content, encodedContent) &&
               v.Int("senderActor", senderActor, 0, MaxActorNumber) && v.Double("serverTime", serverTime) &&
               v.Bool("fromCache", fromCache) && v.UInt8("channel", channel, MaxEventChannel);
    }
};

}  // namespace realtime
