/*
 * Formats the counters as one log line, with the traffic block supplying its own text.
 * Placeholders are matched by position, so a new counter needs its label and argument in the same
 * place.
 */
#include "realtime/server/ServerStats.h"

#include <fmt/format.h>

namespace realtime {

std::string ServerStats::ToString() const {
    return fmt::format("peers {} sessions {} rooms {} in rooms {} in lobbies {} | {} | rooms created {} removed {} | "
                       "staff logins {} refused {} rate-limited {}, role writes refused {}",
                       connectedPeers, sessions, rooms, playersInRooms, playersInLobbies, traffic.ToString(),
                       roomsCreated, roomsRemoved, staffLoginsAccepted, staffLoginsRefused, staffLoginsRateLimited,
                       staffRoleWritesRefused);
}

}  // namespace realtime
