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

/// Why the last session ended, as the game shows it.
enum class ClientDisconnectCause : uint8_t {
    None,                     // no session has ended yet
    ClientRequest,            // the client asked for it (Disconnect, leaving offline mode)
    ServerShutdown,           // the server is shutting down
    Timeout,                  // the server went silent, or timed this client out
    ConnectFailed,            // nobody answered at the address, or the handshake did not finish in time
    Refused,                  // the server refused the session (application version not served, not allowed)
    ProtocolVersionMismatch,  // the server speaks another protocol version
    ServerFull,               // the server has no room for another session
    UserIdTaken,              // another session uses this user id
    Kicked,                   // the server ended the session without a known cause
    ProtocolViolation,        // the server dropped the session for malformed or refused traffic
    RateLimited,              // the server dropped the session for sending too much
    TransportError,           // the local socket failed
};
const char* ToString(ClientDisconnectCause cause);

/// The client cause for a server's DisconnectNotice cause.
ClientDisconnectCause CauseFromNotice(DisconnectCause cause);
/// The client cause for a refused ConnectResult.
ClientDisconnectCause CauseFromConnectRefusal(ErrorCode code);
/// The client cause for a transport that ended the connection on its own.
ClientDisconnectCause CauseFromTransport(DisconnectReason reason, bool wasConnected);

} // namespace realtime
