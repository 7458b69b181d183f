#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "realtime/client/chat/ChatChannel.h"

namespace realtime {

/// What a ChatClient learnt from its server, shared by the client (which reads it and forgets a private
/// conversation on request) and its ChatMessageHandler (which fills it in): the channels with their messages,
/// the followed users' statuses, and the counters of what the server sent.
struct ChatClientState {
    std::map<std::string, ChatChannel> publicChannels;   // joined, by name
    std::map<std::string, ChatChannel> privateChannels;  // by channel name ("<own id>:<partner id>")
    std::map<std::string, int32_t> friendStatus;         // the last status each followed user showed

    // Since the client was made.
    uint64_t serverErrors = 0;
    uint64_t duplicateEntries = 0;
    uint64_t outOfPlaceMessages = 0;

    /// Forgets what a session learnt (the counters stay).
    void ResetSession();
};

}  // namespace realtime
