#include "realtime/client/ClientEnums.h"

namespace realtime {

const char* ToString(ConnectionState state) {
    switch (state) {
        case ConnectionState::Initial: return "Initial";
        case ConnectionState::Connecting: return "Connecting";
        case ConnectionState::ConnectedToMaster: return "ConnectedToMaster";
        case ConnectionState::ConnectedToLobby: return "ConnectedToLobby";
        case ConnectionState::Joining: return "Joining";
        case ConnectionState::Joined: return "Joined";
        case ConnectionState::Leaving: return "Leaving";
        case ConnectionState::Disconnecting: return "Disconnecting";
        case ConnectionState::Disconnected: return "Disconnected";
    }
    return "?";
}

const char* ToString(ClientDisconnectCause cause) {
    switch (cause) {
        case ClientDisconnectCause::None: return "None";
        case ClientDisconnectCause::ClientRequest: return "ClientRequest";
        case ClientDisconnectCause::ServerShutdown: return "ServerShutdown";
        case ClientDisconnectCause::Timeout: return "Timeout";
        case ClientDisconnectCause::ConnectFailed: return "ConnectFailed";
        case ClientDisconnectCause::Refused: return "Refused";
        case ClientDisconnectCause::ProtocolVersionMismatch: return "ProtocolVersionMismatch";
        case ClientDisconnectCause::ServerFull: return "ServerFull";
        case ClientDisconnectCause::UserIdTaken: return "UserIdTaken";
        case ClientDisconnectCause::Kicked: return "Kicked";
        case ClientDisconnectCause::ProtocolViolation: return "ProtocolViolation";
        case ClientDisconnectCause::RateLimited: return "RateLimited";
        case ClientDisconnectCause::TransportError: return "TransportError";
    }
    return "?";
}

ClientDisconnectCause CauseFromNotice(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::ServerShutdown: return ClientDisconnectCause::ServerShutdown;
        case DisconnectCause::Timeout: return ClientDisconnectCause::Timeout;
        case DisconnectCause::ProtocolViolation: return ClientDisconnectCause::ProtocolViolation;
        case DisconnectCause::RateLimited: return ClientDisconnectCause::RateLimited;
        case DisconnectCause::ProtocolVersionMismatch: return ClientDisconnectCause::ProtocolVersionMismatch;
        case DisconnectCause::ServerFull: return ClientDisconnectCause::ServerFull;
        case DisconnectCause::UserIdTaken: return ClientDisconnectCause::UserIdTaken;
        case DisconnectCause::AuthenticationFailed: return ClientDisconnectCause::Refused;
        case DisconnectCause::ClientRequest: return ClientDisconnectCause::ClientRequest;
        case DisconnectCause::TransportError: return ClientDisconnectCause::TransportError;
        case DisconnectCause::ConnectFailed: return ClientDisconnectCause::ConnectFailed;
        case DisconnectCause::None: break;
    }
    return ClientDisconnectCause::Kicked;
}

ClientDisconnectCause CauseFromConnectRefusal(ErrorCode code) {
    switch (code) {
        case ErrorCode::ProtocolVersionMismatch: return ClientDisconnectCause::ProtocolVersionMismatch;
        case ErrorCode::ServerFull: return ClientDisconnectCause::ServerFull;
        case ErrorCode::UserIdTaken: return ClientDisconnectCause::UserIdTaken;
        case ErrorCode::RateLimited: return ClientDisconnectCause::RateLimited;
        default: return ClientDisconnectCause::Refused;
    }
}

ClientDisconnectCause CauseFromTransport(DisconnectReason reason, bool wasConnected) {
    switch (reason) {
        case DisconnectReason::LocalRequest: return ClientDisconnectCause::ClientRequest;
        case DisconnectReason::RemoteRequest: return ClientDisconnectCause::Kicked;
        case DisconnectReason::Timeout:
            return wasConnected ? ClientDisconnectCause::Timeout : ClientDisconnectCause::ConnectFailed;
        case DisconnectReason::Refused: return ClientDisconnectCause::Refused;
        case DisconnectReason::ServerFull: return ClientDisconnectCause::ServerFull;
        case DisconnectReason::ServerShutdown: return ClientDisconnectCause::ServerShutdown;
        case DisconnectReason::TransportError: return ClientDisconnectCause::TransportError;
    }
    return ClientDisconnectCause::TransportError;
}

} // namespace realtime
