#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "realtime/protocol/ErrorCode.h"

namespace realtime {

/// Counters of a room server since it started (sizes are the current state).
struct ServerStats {
    size_t connectedPeers = 0;    // transport connections, logged in or not
    size_t sessions = 0;          // peers that completed Connect
    size_t rooms = 0;
    size_t playersInRooms = 0;    // active players
    size_t playersInLobbies = 0;

    uint64_t messagesIn = 0;      // frames received
    uint64_t bytesIn = 0;
    uint64_t messagesOut = 0;     // frames sent (a broadcast counts once per receiver)
    uint64_t bytesOut = 0;
    uint64_t sendFailures = 0;    // frames the transport refused to queue

    uint64_t refused = 0;                           // requests refused, whatever the reason
    std::map<ErrorCode, uint64_t> refusedByReason;  // the same, per error code
    uint64_t rateLimited = 0;                       // frames refused for the message or byte rate
    uint64_t malformedFrames = 0;                   // frames the codec could not decode (refused as MalformedMessage)
    std::map<ErrorCode, uint64_t> malformedByReason;  // the same, per codec error (Truncated, FrameTooLarge ...)
    uint64_t errorRepliesSuppressed = 0;            // refusals answered by silence (reply budget spent)

    uint64_t roomsCreated = 0;
    uint64_t roomsRemoved = 0;
    uint64_t peersTimedOut = 0;   // transport time-outs and missed logins
    uint64_t peersDropped = 0;    // disconnected for abuse (rate, malformed frames)

    /// How many refusals carried this code.
    uint64_t refusedFor(ErrorCode code) const {
        auto it = refusedByReason.find(code);
        return it == refusedByReason.end() ? 0 : it->second;
    }
    /// How many undecodable frames the codec refused with this code.
    uint64_t malformedFor(ErrorCode code) const {
        auto it = malformedByReason.find(code);
        return it == malformedByReason.end() ? 0 : it->second;
    }
    /// One line for logs.
    std::string ToString() const;
};

} // namespace realtime
