#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "realtime/protocol/ErrorCode.h"

namespace realtime {

/// Counters of a chat server since it started (sizes are the current state).
struct ChatServerStats {
    size_t connectedPeers = 0;   // transport connections, logged in or not
    size_t users = 0;            // peers that completed ChatConnect
    size_t channels = 0;         // public channels alive (empty ones included until they expire)
    size_t subscriptions = 0;    // (user, channel) pairs

    uint64_t messagesIn = 0;     // frames received
    uint64_t bytesIn = 0;
    uint64_t messagesOut = 0;    // frames sent (a broadcast counts once per receiver)
    uint64_t bytesOut = 0;
    uint64_t sendFailures = 0;   // frames the transport refused to queue

    uint64_t published = 0;          // channel messages accepted
    uint64_t privateMessages = 0;    // private messages delivered
    uint64_t statusChanges = 0;      // status changes accepted

    uint64_t refused = 0;                           // requests refused, whatever the reason
    std::map<ErrorCode, uint64_t> refusedByReason;  // the same, per error code
    uint64_t rateLimited = 0;                       // messages and frames refused for rate
    uint64_t oversizeMessages = 0;                  // messages refused for their size (decoded or not)
    uint64_t malformedFrames = 0;                   // frames the codec could not decode
    uint64_t errorRepliesSuppressed = 0;            // refusals answered by silence (reply budget spent)

    uint64_t channelsCreated = 0;
    uint64_t channelsRemoved = 0;
    uint64_t peersTimedOut = 0;  // transport time-outs and missed logins
    uint64_t peersDropped = 0;   // disconnected for abuse (rate, malformed frames)

    /// How many refusals carried this code.
    uint64_t refusedFor(ErrorCode code) const {
        auto it = refusedByReason.find(code);
        return it == refusedByReason.end() ? 0 : it->second;
    }
    /// One line for logs.
    std::string ToString() const;
};

} // namespace realtime
