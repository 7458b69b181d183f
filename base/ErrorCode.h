#pragma once
#include <cstdint>

namespace base {

/// Every failure a Result reports: the room service's codes, which are also its wire values (OperationError,
/// ChatError, ConnectResult), and the general ones loaders and parsers use. Numbers are part of the protocol:
/// never renumber, only add.
enum class ErrorCode : uint16_t {
    Ok = 0,

    // General and transport (1-99).
    Unknown = 1,
    InvalidArgument = 2,
    InvalidConfig = 3,
    NotConnected = 4,
    ConnectFailed = 5,
    Timeout = 6,
    TransportError = 7,
    QueueFull = 8,
    Disconnected = 9,

    // Codec (100-199): why a frame was refused.
    FrameTooLarge = 100,
    Truncated = 101,
    TrailingBytes = 102,
    UnknownMessageType = 103,
    WrongType = 104,
    OutOfRange = 105,
    TextTooLong = 106,
    InvalidUtf8 = 107,
    TooDeep = 108,
    TooManyElements = 109,
    DuplicateKey = 110,
    FieldCountMismatch = 111,
    Malformed = 112,

    // Operations (200-299): answers of the room and chat services.
    MalformedMessage = 200,
    InvalidOperation = 201,
    NotInLobby = 202,
    NotInRoom = 203,
    AlreadyInRoom = 204,
    RoomFull = 205,
    RoomClosed = 206,
    RoomNotFound = 207,
    RoomAlreadyExists = 208,
    NoMatchFound = 209,
    PasswordRequired = 210,
    WrongPassword = 211,
    NickNameTaken = 212,
    UserIdTaken = 213,
    CompareAndSetFailed = 214,
    ActorNotFound = 215,
    NotAllowed = 216,
    RateLimited = 217,
    ServerFull = 218,
    ProtocolVersionMismatch = 219,
    NotSubscribed = 220,
    UserNotFound = 221,
    NotAuthenticated = 222,
};

/// The enumerator's name, or "?" for a number that is not a known code.
const char* ToString(ErrorCode code);
/// True for every enumerator above (the decoder refuses unknown numbers with it).
bool IsValid(ErrorCode code);

}  // namespace base
