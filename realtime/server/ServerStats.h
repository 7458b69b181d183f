#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "realtime/server/PeerTrafficStats.h"

namespace realtime {

/// Counters of a room server since it started (sizes are the current state).
struct ServerStats {
    size_t connectedPeers = 0;  // transport connections, logged in or not
    size_t sessions = 0;        // peers that completed Connect
    size_t rooms = 0;
    size_t playersInRooms = 0;  // active players
    size_t playersInLobbies = 0;

    PeerTrafficStats traffic;  // frames, bytes, refusals and dropped peers

    uint64_t roomsCreated = 0;
    uint64_t roomsRemoved = 0;

    uint64_t staffLoginsAccepted = 0;
    uint64_t staffLoginsRefused = 0;      // unknown name or wrong password
    uint64_t staffLoginsRateLimited = 0;  // attempts beyond staffLoginsPerMinute
    uint64_t staffRoleWritesRefused = 0;  // client writes of the staff role key (properties, join, create)

    /// One line for logs.
    std::string ToString() const;
};

}  // namespace realtime
