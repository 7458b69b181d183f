#include "realtime/server/ServerStats.h"

#include <fmt/format.h>

namespace realtime {

std::string ServerStats::ToString() const {
    return fmt::format("peers {} sessions {} rooms {} in rooms {} in lobbies {} | {} | rooms created {} removed {}",
                       connectedPeers, sessions, rooms, playersInRooms, playersInLobbies, traffic.ToString(),
                       roomsCreated, roomsRemoved);
}

}  // namespace realtime
