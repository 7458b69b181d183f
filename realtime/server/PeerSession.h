#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "realtime/transport/Transport.h"

namespace realtime {

/// What the room server knows about one logged-in peer (the transport side is the core's PeerLink).
struct PeerSession {
    PeerId peer = InvalidPeerId;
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

    std::deque<double> roomsCreatedAt;  // when it created rooms in the last minute, seconds since server start

    std::string staffRole;             // set by an accepted StaffLogin; stamped into its player properties
    std::deque<double> staffLoginsAt;  // its StaffLogin attempts in the last minute, seconds since server start
    // In a cluster: what its RedeemTicket settled for the next create or join.
    std::optional<std::string> admittedRoom;  // that request is the ticket's when it names this room
    std::string ticketRefusal;                // that request is refused with this text (a refused ticket)
    bool awaitingDirectory = false;           // a create waits for the directory's answer to its name claim

    bool isInRoom() const { return !roomName.empty(); }
};

}  // namespace realtime
