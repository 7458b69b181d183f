/*
 * Gives the client's states and end causes their names, and turns what ends a session (a server's
 * notice, a refused handshake, a transport's report) into one ClientDisconnectCause. The name
 * tables follow the enumerators' values and the notice conversion is a plain cast, so both lean on
 * the enums' numbering. The static_asserts stop the build when a table's length or a shared number
 * no longer fits. ClientSession calls the three converters while it works out why a session ended.
 */
#include "realtime/client/ClientEnums.h"

#include <iterator>

#include "realtime/client/EnumNames.h"

namespace realtime {
namespace {

// A name's position is its enumerator's value: Joining is 4, so it stands fifth. Two swapped names
// would still pass the length check below, so the order has to be kept by hand.
constexpr const char* ConnectionStateNames[] = {
        "Initial", "Connecting", "ConnectedToMaster", "ConnectedToLobby", "Joining",
        "Joined",  "Leaving",    "Disconnecting",     "Disconnected",
};
// Disconnected is 8, so nine names are needed. A new state belongs before Disconnected, or this
// count will not notice its missing name.
static_assert(std::size(ConnectionStateNames) == static_cast<size_t>(ConnectionState::Disconnected) + 1);

constexpr const char* CauseNames[] = {
        "None",           "ClientRequest",           "ServerShutdown", "Timeout",     "ProtocolViolation",
        "RateLimited",    "ProtocolVersionMismatch", "ServerFull",     "UserIdTaken", "Refused",
        "TransportError", "ConnectFailed",           "Kicked",
};
static_assert(std::size(CauseNames) == static_cast<size_t>(ClientDisconnectCause::Kicked) + 1);

}  // namespace

const char* ToString(ConnectionState state) { return EnumName(state, ConnectionStateNames); }

const char* ToString(ClientDisconnectCause cause) { return EnumName(cause, CauseNames); }

// The shared numbers, checked here once.
static_assert(static_cast<int>(ClientDisconnectCause::ClientRequest) ==
              static_cast<int>(DisconnectCause::ClientRequest));
static_assert(static_cast<int>(ClientDisconnectCause::ServerShutdown) ==
              static_cast<int>(DisconnectCause::ServerShutdown));
static_assert(static_cast<int>(ClientDisconnectCause::Timeout) == static_cast<int>(DisconnectCause::Timeout));
static_assert(static_cast<int>(ClientDisconnectCause::ProtocolViolation) ==
              static_cast<int>(DisconnectCause::ProtocolViolation));
static_assert(static_cast<int>(ClientDisconnectCause::RateLimited) == static_cast<int>(DisconnectCause::RateLimited));
static_assert(static_cast<int>(ClientDisconnectCause::ProtocolVersionMismatch) ==
              static_cast<int>(DisconnectCause::ProtocolVersionMismatch));
static_assert(static_cast<int>(ClientDisconnectCause::ServerFull) == static_cast<int>(DisconnectCause::ServerFull));
static_assert(static_cast<int>(ClientDisconnectCause::UserIdTaken) == static_cast<int>(DisconnectCause::UserIdTaken));
// The one pair whose names differ: the protocol's AuthenticationFailed reaches the game as
// Refused, which also covers other refusals.
static_assert(static_cast<int>(ClientDisconnectCause::Refused) ==
              static_cast<int>(DisconnectCause::AuthenticationFailed));
static_assert(static_cast<int>(ClientDisconnectCause::TransportError) ==
              static_cast<int>(DisconnectCause::TransportError));
static_assert(static_cast<int>(ClientDisconnectCause::ConnectFailed) ==
              static_cast<int>(DisconnectCause::ConnectFailed));

ClientDisconnectCause CauseFromNotice(DisconnectCause cause) {
    // None would tell the game that no session has ended, and a number outside the enum has no
    // name here, so both become Kicked before the cast.
    if (cause == DisconnectCause::None || !IsValid(cause)) return ClientDisconnectCause::Kicked;
    return static_cast<ClientDisconnectCause>(cause);
}

ClientDisconnectCause CauseFromConnectRefusal(ErrorCode code) {
    switch (code) {
    case ErrorCode::ProtocolVersionMismatch: return ClientDisconnectCause::ProtocolVersionMismatch;
    case ErrorCode::ServerFull: return ClientDisconnectCause::ServerFull;
    case ErrorCode::UserIdTaken: return ClientDisconnectCause::UserIdTaken;
    case ErrorCode::RateLimited: return ClientDisconnectCause::RateLimited;
    // Codes without a cause of their own end up as Refused, so a new ErrorCode needs a case only
    // when the game should tell it apart.
    default: return ClientDisconnectCause::Refused;
    }
}

ClientDisconnectCause CauseFromTransport(DisconnectReason reason, bool wasConnected) {
    switch (reason) {
    case DisconnectReason::LocalRequest: return ClientDisconnectCause::ClientRequest;
    // ClientSession turns this Kicked into Refused when the session had not been accepted yet.
    case DisconnectReason::RemoteRequest: return ClientDisconnectCause::Kicked;
    case DisconnectReason::Timeout:
        // The same silence means two things: before the transport was up nobody answered,
        // afterwards a working connection died.
        return wasConnected ? ClientDisconnectCause::Timeout : ClientDisconnectCause::ConnectFailed;
    case DisconnectReason::Refused: return ClientDisconnectCause::Refused;
    case DisconnectReason::ServerFull: return ClientDisconnectCause::ServerFull;
    case DisconnectReason::ServerShutdown: return ClientDisconnectCause::ServerShutdown;
    case DisconnectReason::TransportError: return ClientDisconnectCause::TransportError;
    }
    // Reached only by a value outside the enumerators. With no default in the switch, the compiler
    // can warn about a reason added without a case.
    return ClientDisconnectCause::TransportError;
}

}  // namespace realtime
