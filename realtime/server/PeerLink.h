#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "realtime/server/SessionState.h"
#include "realtime/server/TokenBucket.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// What a peer service's core knows about one transport peer, logged in or not: where it stands and how
/// it behaves (rates, refusals, malformed frames). The service keeps what a login adds.
struct PeerLink {
    PeerId peer = InvalidPeerId;
    std::string address;
    SessionState state = SessionState::AwaitingConnect;
    double connectedAt = 0.0;  // seconds since server start, transport connect
    std::string label;         // how logs name the user once logged in

    TokenBucket frameBudget;
    TokenBucket byteBudget;
    TokenBucket errorReplyBudget;
    size_t rateLimitedInARow = 0;
    std::optional<double> floodSince;  // first rate refusal of the current flood, seconds since server start
    double lastRateRefusal = 0.0;      // seconds since server start
    size_t malformedFrames = 0;
};

}  // namespace realtime
