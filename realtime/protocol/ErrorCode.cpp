/*
 * Gives error codes their names as text for logs and error messages, and decides from the same
 * table whether a number is a known code. ToString answers "?" for a number that has no case, and
 * IsValid takes that answer as the sign of an unknown code. A new code therefore counts as invalid
 * until it gets a case here.
 */
#include "realtime/protocol/ErrorCode.h"

#include <cstring>

namespace realtime {

// The result is a string literal: it is never null, lives as long as the program and must not be
// freed. The switch has no default, so compilers that warn about unhandled enumerators can point
// out a forgotten one.
const char* ToString(ErrorCode code) {
    switch (code) {
    case ErrorCode::Ok: return "Ok";
    case ErrorCode::Unknown: return "Unknown";
    case ErrorCode::InvalidArgument: return "InvalidArgument";
    case ErrorCode::InvalidConfig: return "InvalidConfig";
    case ErrorCode::NotConnected: return "NotConnected";
    case ErrorCode::ConnectFailed: return "ConnectFailed";
    case ErrorCode::Timeout: return "Timeout";
    case ErrorCode::TransportError: return "TransportError";
    case ErrorCode::QueueFull: return "QueueFull";
    case ErrorCode::Disconnected: return "Disconnected";
    case ErrorCode::FrameTooLarge: return "FrameTooLarge";
    case ErrorCode::Truncated: return "Truncated";
    case ErrorCode::TrailingBytes: return "TrailingBytes";
    case ErrorCode::UnknownMessageType: return "UnknownMessageType";
    case ErrorCode::WrongType: return "WrongType";
    case ErrorCode::OutOfRange: return "OutOfRange";
    case ErrorCode::TextTooLong: return "TextTooLong";
    case ErrorCode::InvalidUtf8: return "InvalidUtf8";
    case ErrorCode::TooDeep: return "TooDeep";
    case ErrorCode::TooManyElements: return "TooManyElements";
    case ErrorCode::DuplicateKey: return "DuplicateKey";
    case ErrorCode::FieldCountMismatch: return "FieldCountMismatch";
    case ErrorCode::Malformed: return "Malformed";
    case ErrorCode::MalformedMessage: return "MalformedMessage";
    case ErrorCode::InvalidOperation: return "InvalidOperation";
    case ErrorCode::NotInLobby: return "NotInLobby";
    case ErrorCode::NotInRoom: return "NotInRoom";
    case ErrorCode::AlreadyInRoom: return "AlreadyInRoom";
    case ErrorCode::RoomFull: return "RoomFull";
    case ErrorCode::RoomClosed: return "RoomClosed";
    case ErrorCode::RoomNotFound: return "RoomNotFound";
    case ErrorCode::RoomAlreadyExists: return "RoomAlreadyExists";
    case ErrorCode::NoMatchFound: return "NoMatchFound";
    case ErrorCode::PasswordRequired: return "PasswordRequired";
    case ErrorCode::WrongPassword: return "WrongPassword";
    case ErrorCode::NickNameTaken: return "NickNameTaken";
    case ErrorCode::UserIdTaken: return "UserIdTaken";
    case ErrorCode::CompareAndSetFailed: return "CompareAndSetFailed";
    case ErrorCode::ActorNotFound: return "ActorNotFound";
    case ErrorCode::NotAllowed: return "NotAllowed";
    case ErrorCode::RateLimited: return "RateLimited";
    case ErrorCode::ServerFull: return "ServerFull";
    case ErrorCode::ProtocolVersionMismatch: return "ProtocolVersionMismatch";
    case ErrorCode::NotSubscribed: return "NotSubscribed";
    case ErrorCode::UserNotFound: return "UserNotFound";
    case ErrorCode::NotAuthenticated: return "NotAuthenticated";
    }
    // Reached for a number without a case, as a cast from an integer can produce. No code may use
    // "?" as its name, because IsValid would then reject it.
    return "?";
}

// Compares the text, not the pointers, since equal literals need not share an address. Ok itself
// is valid: its name differs from "?".
bool IsValid(ErrorCode code) { return std::strcmp(ToString(code), "?") != 0; }

} // namespace realtime
