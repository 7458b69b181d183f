#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "realtime/protocol/Value.h"
#include "realtime/server/TokenBucket.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// What the chat server knows about one logged-in peer (the transport side is the core's PeerLink).
struct ChatSession {
    PeerId peer = InvalidPeerId;

    // From ChatConnect.
    std::string userId;
    std::string nickName;
    std::string appVersion;

    std::set<std::string> channels;  // public channels subscribed to (of its application version)

    // Online status as others see it.
    int32_t status = 0;                // ChatUserStatus number; 0 (offline) until the user sets one
    Value statusMessage;               // nil: no status message
    bool statusSet = false;            // the user has set a status this session
    std::vector<std::string> friends;  // user ids whose status updates this user receives

    TokenBucket messageBudget;  // chat messages (publish, private, status)
};

}  // namespace realtime
