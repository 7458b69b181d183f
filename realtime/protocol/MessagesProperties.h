#pragma once
// Room and player custom properties.
#include <cstdint>

#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// Merge properties into the room (targetActor 0) or into a player's table (any active actor may
/// write any player's table). A nil value removes the key. With expectedValues the write is a
/// compare-and-set: every expected entry must match exactly (nil: key absent) or nothing changes and
/// the writer gets OperationError(CompareAndSetFailed, requestId).
struct SetProperties {
    static constexpr MessageType Type = MessageType::SetProperties;
    uint32_t requestId = 0;  // chosen by the client, echoed in PropertiesChanged or the error
    int32_t targetActor = 0;
    Hashtable properties;
    Hashtable expectedValues;
    bool broadcast = true;  // false: stored only; nobody gets PropertiesChanged

    template <class V>
    bool Visit(V& v) {
        return v.UInt("requestId", requestId, 0, 0xFFFFFFFFu) && v.Int("targetActor", targetActor, 0, MaxActorNumber) &&
               v.Table("properties", properties) && v.Table("expectedValues", expectedValues) &&
               v.Bool("broadcast", broadcast);
    }
};

/// Sent to every player of the room, the writer included, with every key written (changed or not).
struct PropertiesChanged {
    static constexpr MessageType Type = MessageType::PropertiesChanged;
    int32_t targetActor = 0;  // 0: room properties
    Hashtable properties;     // the keys written with their new values (nil: removed)
    int32_t senderActor = 0;  // stamped by the server
    uint32_t requestId = 0;   // the writer's SetProperties.requestId

    template <class V>
    bool Visit(V& v) {
        return v.Int("targetActor", targetActor, 0, MaxActorNumber) && v.Table("properties", properties) &&
               v.Int("senderActor", senderActor, 0, MaxActorNumber) && v.UInt("requestId", requestId, 0, 0xFFFFFFFFu);
    }
};

}  // namespace realtime
