#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "realtime/protocol/Value.h"
#include "realtime/server/SessionState.h"
#include "realtime/server/TokenBucket.h"
#include "realtime/transport/Transport.h"

namespace realtime {

using ChatSessionState = SessionState;

/// What the chat server knows about one peer.
struct ChatSession {
    PeerId peer = InvalidPeerId;
    std::string address;
    ChatSessionState state = ChatSessionState::AwaitingConnect;
    double connectedAt = 0.0;  // seconds since server start, transport connect

    // From ChatConnect.
    std::string userId;
    std::string nickName;
    std::string appVersion;

    std::set<std::string> channels;  // public channels subscribed to (of its application version)

    // Online status as others see it.
    int32_t status = 0;        // ChatUserStatus number; 0 (offline) until the user sets one
    Value statusMessage;       // nil: no status message
    bool statusSet = false;    // the user has set a status this session
    std::vector<std::string> friends;  // user ids whose status updates this user receives

    // Abuse control.
    TokenBucket messageBudget;     // chat messages (publish, private, status)
    TokenBucket frameBudget;       // frames of any kind
    TokenBucket errorReplyBudget;  // ChatError replies
    size_t rateLimitedInARow = 0;
    size_t malformedFrames = 0;
};

} // namespace realtime
