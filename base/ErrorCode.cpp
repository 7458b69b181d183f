/*
 * Maps error codes to their names and tells known numbers from unknown ones, both through one
 * constant table. ToString and IsValid scan the same rows, so a code is valid exactly when it has
 * a row here.
 */
#include "base/ErrorCode.h"

#include "base/EnumTable.h"

namespace base {

namespace {

// A new enumerator needs a row here too: the compiler does not notice a missing one, and that code
// would print as "?" and fail IsValid. Row order does not affect lookups.
constexpr auto ErrorCodeNames = MakeEnumTable<ErrorCode>({
        {ErrorCode::Ok, "Ok"},
        {ErrorCode::Unknown, "Unknown"},
        {ErrorCode::InvalidArgument, "InvalidArgument"},
        {ErrorCode::InvalidConfig, "InvalidConfig"},
        {ErrorCode::NotConnected, "NotConnected"},
        {ErrorCode::ConnectFailed, "ConnectFailed"},
        {ErrorCode::Timeout, "Timeout"},
        {ErrorCode::TransportError, "TransportError"},
        {ErrorCode::QueueFull, "QueueFull"},
        {ErrorCode::Disconnected, "Disconnected"},
        {ErrorCode::FrameTooLarge, "FrameTooLarge"},
        {ErrorCode::Truncated, "Truncated"},
        {ErrorCode::TrailingBytes, "TrailingBytes"},
        {ErrorCode::UnknownMessageType, "UnknownMessageType"},
        {ErrorCode::WrongType, "WrongType"},
        {ErrorCode::OutOfRange, "OutOfRange"},
        {ErrorCode::TextTooLong, "TextTooLong"},
        {ErrorCode::InvalidUtf8, "InvalidUtf8"},
        {ErrorCode::TooDeep, "TooDeep"},
        {ErrorCode::TooManyElements, "TooManyElements"},
        {ErrorCode::DuplicateKey, "DuplicateKey"},
        {ErrorCode::FieldCountMismatch, "FieldCountMismatch"},
        {ErrorCode::Malformed, "Malformed"},
        {ErrorCode::MalformedMessage, "MalformedMessage"},
        {ErrorCode::InvalidOperation, "InvalidOperation"},
        {ErrorCode::NotInLobby, "NotInLobby"},
        {ErrorCode::NotInRoom, "NotInRoom"},
        {ErrorCode::AlreadyInRoom, "AlreadyInRoom"},
        {ErrorCode::RoomFull, "RoomFull"},
        {ErrorCode::RoomClosed, "RoomClosed"},
        {ErrorCode::RoomNotFound, "RoomNotFound"},
        {ErrorCode::RoomAlreadyExists, "RoomAlreadyExists"},
        {ErrorCode::NoMatchFound, "NoMatchFound"},
        {ErrorCode::PasswordRequired, "PasswordRequired"},
        {ErrorCode::WrongPassword, "WrongPassword"},
        {ErrorCode::NickNameTaken, "NickNameTaken"},
        {ErrorCode::UserIdTaken, "UserIdTaken"},
        {ErrorCode::CompareAndSetFailed, "CompareAndSetFailed"},
        {ErrorCode::ActorNotFound, "ActorNotFound"},
        {ErrorCode::NotAllowed, "NotAllowed"},
        {ErrorCode::RateLimited, "RateLimited"},
        {ErrorCode::ServerFull, "ServerFull"},
        {ErrorCode::ProtocolVersionMismatch, "ProtocolVersionMismatch"},
        {ErrorCode::NotSubscribed, "NotSubscribed"},
        {ErrorCode::UserNotFound, "UserNotFound"},
        {ErrorCode::NotAuthenticated, "NotAuthenticated"},
});
// Stops the build when two rows share a value or a name, where a lookup would quietly take the
// first. Enumerators left out are not detected.
static_assert(ErrorCodeNames.IsUnambiguous());

}  // namespace

// The result points to a string literal, so callers never free it.
const char* ToString(ErrorCode code) { return ErrorCodeNames.ToString(code, "?"); }

// Looks for a row, not a range: 9 passes, while 10, in the gap before the codec codes, fails. Ok
// passes too, so true does not mean a failure.
bool IsValid(ErrorCode code) { return ErrorCodeNames.IsValid(code); }

}  // namespace base
