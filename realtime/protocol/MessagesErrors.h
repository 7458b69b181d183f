#pragma once
// Errors and disconnect notices (both services).
#include <cstdint>
#include <string>

#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"

namespace realtime {

/// Why a session ended. Sent by servers in DisconnectNotice; clients also use it for local causes.
enum class DisconnectCause : uint8_t {
    None = 0,
    ClientRequest = 1,  // the client asked for it (local)
    ServerShutdown = 2,
    Timeout = 3,            // no traffic from the peer in time
    ProtocolViolation = 4,  // too many malformed or refused messages
    RateLimited = 5,
    ProtocolVersionMismatch = 6,
    ServerFull = 7,
    UserIdTaken = 8,  // another session already uses this user id
    AuthenticationFailed = 9,
    TransportError = 10,  // local: the socket failed
    ConnectFailed = 11,   // local: the server never answered
};
const char* ToString(DisconnectCause cause);
bool IsValid(DisconnectCause cause);

/// A refused operation of the room service. The session stays open.
struct OperationError {
    static constexpr MessageType Type = MessageType::OperationError;
    MessageType operation = MessageType::Connect;  // the request that failed
    ErrorCode code = ErrorCode::Unknown;
    std::string message;
    uint32_t requestId = 0;  // the request's id where it has one

    template <class V>
    bool Visit(V& v) {
        return v.Enum("operation", operation) && v.Enum("code", code) &&
               v.Text("message", message, MaxNoticeTextBytes) && v.UInt("requestId", requestId, 0, 0xFFFFFFFFu);
    }
};

/// The server is about to close the session.
struct DisconnectNotice {
    static constexpr MessageType Type = MessageType::DisconnectNotice;
    DisconnectCause cause = DisconnectCause::None;
    std::string message;

    template <class V>
    bool Visit(V& v) {
        return v.Enum("cause", cause) && v.Text("message", message, MaxNoticeTextBytes);
    }
};

}  // namespace realtime
