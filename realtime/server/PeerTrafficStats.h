#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "realtime/protocol/ErrorCode.h"

namespace realtime {

/// The traffic and refusal counters every peer service keeps, since it started.
struct PeerTrafficStats {
    uint64_t messagesIn = 0;  // frames received
    uint64_t bytesIn = 0;
    uint64_t messagesOut = 0;  // frames sent (a broadcast counts once per receiver)
    uint64_t bytesOut = 0;
    uint64_t sendFailures = 0;       // frames that could not be encoded or that the transport refused to queue
    uint64_t unreliableDropped = 0;  // unreliable frames the transport queued but freed unsent

    uint64_t refused = 0;                             // requests refused, whatever the reason
    std::map<ErrorCode, uint64_t> refusedByReason;    // the same, per error code
    uint64_t rateLimited = 0;                         // frames (and chat messages) refused for rate
    uint64_t malformedFrames = 0;                     // frames the codec could not decode
    std::map<ErrorCode, uint64_t> malformedByReason;  // the same, per codec error (Truncated, FrameTooLarge ...)
    uint64_t errorRepliesSuppressed = 0;              // refusals answered by silence (reply budget spent)

    uint64_t peersTimedOut = 0;  // transport time-outs and missed logins
    uint64_t peersDropped = 0;   // disconnected for abuse (rate, flood, malformed frames)

    /// How many refusals carried this code.
    uint64_t refusedFor(ErrorCode code) const;
    /// How many undecodable frames the codec refused with this code.
    uint64_t malformedFor(ErrorCode code) const;
    /// One line for logs.
    std::string ToString() const;
};

}  // namespace realtime
