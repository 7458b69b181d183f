#pragma once
#include <cstdint>

#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/MessagesErrors.h"
#include "realtime/transport/DisconnectReason.h"

namespace realtime {

/// Where a RoomClient stands. Transitions (docs/protocol.md, "Client states"):
///   Initial/Disconnected --ConnectUsingSettings--> Connecting --ConnectResult Ok--> ConnectedToMaster
///   ConnectedToMaster --JoinLobby, LobbyJoined--> ConnectedToLobby --LeaveLobby, LobbyLeft--> ConnectedToMaster
///   ConnectedToMaster/ConnectedToLobby --Create/Join...--> Joining --RoomJoined--> Joined
///                                                                  --refused--> the state before Joining
///   Joined --LeaveRoom--> Leaving --RoomLeft--> ConnectedToMaster
///   any connected state --Disconnect--> Disconnecting --> Disconnected;  --connection lost--> Disconnected
/// Offline mode walks the same states without a server.
enum class ConnectionState : uint8_t {
    Initial,            // created, never connected
    Connecting,         // transport connect and Connect handshake under way
    ConnectedToMaster,  // handshake done; outside any lobby and room
    ConnectedToLobby,   // in a lobby: the room list is kept current
    Joining,            // a create or join request is out
    Joined,             // in a room
    Leaving,            // LeaveRoom is out
    Disconnecting,      // Disconnect was asked for
    Disconnected,       // the session ended (see disconnectCause())
};
const char* ToString(ConnectionState state);

/// Why the last session ended, as the game shows it: the protocol's DisconnectCause (same numbers, so a
/// server's cause converts without a table) plus the causes only a client sees.
enum class ClientDisconnectCause : uint8_t {
    None = 0,                     // no session has ended yet
    ClientRequest = 1,            // the client asked for it (Disconnect, leaving offline mode)
    ServerShutdown = 2,           // the server is shutting down
    Timeout = 3,                  // the server went silent, or timed this client out
    ProtocolViolation = 4,        // the server dropped the session for malformed or refused traffic
    RateLimited = 5,              // the server dropped the session for sending too much
    ProtocolVersionMismatch = 6,  // the server speaks another protocol version
    ServerFull = 7,               // the server has no room for another session
    UserIdTaken = 8,              // another session uses this user id
    Refused = 9,                  // the server refused the session (DisconnectCause::AuthenticationFailed,
                                  // an application version not served, not allowed)
    TransportError = 10,          // the local socket failed
    ConnectFailed = 11,           // nobody answered at the address, or the handshake did not finish in time
    Kicked = 12,                  // the server ended the session without a known cause (client only)
};
const char* ToString(ClientDisconnectCause cause);

/// The client cause for a server's DisconnectNotice cause (the same number; None and unknown ones: Kicked).
ClientDisconnectCause CauseFromNotice(DisconnectCause cause);
/// The client cause for a refused ConnectResult.
ClientDisconnectCause CauseFromConnectRefusal(ErrorCode code);
/// The client cause for a transport that ended the connection on its own.
ClientDisconnectCause CauseFromTransport(DisconnectReason reason, bool wasConnected);

}  // namespace realtime
