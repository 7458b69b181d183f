#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "realtime/server/PeerTrafficStats.h"

namespace realtime {

/// Counters of a chat server since it started (sizes are the current state).
struct ChatServerStats {
    size_t connectedPeers = 0;  // transport connections, logged in or not
    size_t users = 0;           // peers that completed ChatConnect
    size_t channels = 0;        // public channels alive (empty ones included until they expire)
    size_t subscriptions = 0;   // (user, channel) pairs

    PeerTrafficStats traffic;  // frames, bytes, refusals and dropped peers

    uint64_t published = 0;         // channel messages accepted
    uint64_t privateMessages = 0;   // private messages delivered
    uint64_t statusChanges = 0;     // status changes accepted
    uint64_t oversizeMessages = 0;  // messages refused for their size (decoded or not)

    uint64_t channelsCreated = 0;
    uint64_t channelsRemoved = 0;

    /// One line for logs.
    std::string ToString() const;
};

}  // namespace realtime
