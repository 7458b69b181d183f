#pragma once
#include <vector>

#include "realtime/client/ClientTypes.h"
#include "realtime/protocol/MessagesConnection.h"

namespace realtime {

/// The lobby's room list as a client keeps it: built from the server's full list, kept current from its
/// deltas, in the order the server sent the rooms. Each change is also returned as the listings the
/// OnRoomListUpdate callback carries (a room gone is a listing marked removedFromList).
class RoomListCache {
public:
    const std::vector<RoomListing>& rooms() const { return m_rooms; }
    void Clear() { m_rooms.clear(); }
    /// Replaces the list with a full one; the changes are the rooms gone from it, then every room listed.
    std::vector<RoomListing> Replace(const RoomList& message);
    /// Applies a delta (added, changed, removed); the changes in that order, empty when there were none.
    std::vector<RoomListing> Apply(const RoomListUpdate& message);

private:
    std::vector<RoomListing> m_rooms;
};

}  // namespace realtime
