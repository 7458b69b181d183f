#pragma once
// What the loopback network carries between two transport ends (not part of the public API).
#include <cstdint>
#include <vector>

#include "realtime/transport/DisconnectReason.h"
#include "realtime/transport/Transport.h"

namespace realtime {

enum class LoopbackSegmentKind : uint8_t { ConnectRequest, ConnectAccept, ConnectRefuse, Data, Disconnect };

/// How the network treats a segment.
enum class LoopbackSendMode : uint8_t {
    Ordered,     // reliable and after everything sent before it on the link direction (handshake, disconnect)
    Reliable,    // reliable and in order on its channel
    Unreliable,  // may be lost or duplicated
    Notice,      // may be lost, may overtake earlier segments (the notice of an immediate disconnect)
};

struct LoopbackSegment {
    LoopbackSegmentKind kind = LoopbackSegmentKind::Data;
    uint64_t link = 0;
    uint64_t from = 0;                                          // the sending endpoint
    size_t channelCount = 0;                                    // ConnectRequest: the client's channel count
    uint8_t channel = 0;                                        // Data
    DeliveryKind delivery = DeliveryKind::Reliable;             // Data
    uint64_t sequence = 0;                                      // Data: per channel and delivery kind, from 1
    DisconnectReason reason = DisconnectReason::RemoteRequest;  // ConnectRefuse, Disconnect: as the receiver reports it
    std::vector<uint8_t> bytes{};                               // Data
    double sentAt = 0.0;                                        // seconds
    double dueAt = 0.0;                                         // seconds
};

}  // namespace realtime
