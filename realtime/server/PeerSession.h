#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "realtime/server/SessionState.h"
#include "realtime/server/TokenBucket.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// What the room server knows about one peer.
struct PeerSession {
    PeerId peer = InvalidPeerId;
    std::string address;
    SessionState state = SessionState::AwaitingConnect;
    double connectedAt = 0.0;  // seconds since server start, transport connect
    uint32_t sessionId = 0;

    // From Connect.
    std::string appVersion;
    std::string nickName;
    std::string userId;
    std::string regionCode;

    // Where the session is: at most one of a lobby and a room.
    std::optional<std::string> lobbyName;  // member of this lobby of its app version
    std::string roomName;                  // in this room of its app version when not empty
    int32_t actorNumber = 0;               // its actor number there

    // Abuse control.
    TokenBucket messageBudget;
    TokenBucket byteBudget;
    TokenBucket errorReplyBudget;
    size_t rateLimitedInARow = 0;
    size_t malformedFrames = 0;

    bool isInRoom() const { return !roomName.empty(); }
};

} // namespace realtime
