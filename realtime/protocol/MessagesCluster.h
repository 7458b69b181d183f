#pragma once
// Messages of a room service spread over several servers behind one lobby: the redirect to the server that
// holds (or is to hold) a room, and the signed ticket the client hands that server.
#include <string>

#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"

namespace realtime {

/// Answer to CreateRoom, JoinRoom, JoinRandomRoom or JoinOrCreateRoom when the room is (or is placed) on
/// another server: the client connects to `address`, sends Connect, then RedeemTicket with `ticket`, then
/// its request again for `roomName` (a JoinRandomRoom becomes a JoinRoom of the room chosen).
struct RoomRedirect {
    static constexpr MessageType Type = MessageType::RoomRedirect;
    MessageType operation = MessageType::JoinRoom;  // the request redirected
    std::string address;                            // "host:port" of the room server
    std::string roomName;                           // empty: a create there with a name that server chooses
    std::string ticket;                             // single use, short-lived, for this user and room only

    template <class V>
    bool Visit(V& v) {
        return v.Enum("operation", operation) && v.Text("address", address, MaxServerAddressBytes, 1) &&
               v.Text("roomName", roomName, MaxRoomNameBytes) && v.Secret("ticket", ticket, MaxTicketBytes);
    }
};

/// Hands the room server the ticket of a RoomRedirect; the next CreateRoom, JoinRoom or JoinOrCreateRoom of
/// the session is admitted for the ticket's room. No answer of its own: a refused ticket refuses that request
/// with NotAuthenticated.
struct RedeemTicket {
    static constexpr MessageType Type = MessageType::RedeemTicket;
    std::string ticket;

    template <class V>
    bool Visit(V& v) {
        return v.Secret("ticket", ticket, MaxTicketBytes);
    }
};

}  // namespace realtime
