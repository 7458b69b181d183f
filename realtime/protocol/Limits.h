#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace realtime {

/// Version of the wire format; a Connect with another number is refused with ProtocolVersionMismatch.
inline constexpr uint32_t ProtocolVersion = 3;

// Field ranges of the messages (bytes of UTF-8 for texts). They are fixed by the protocol: both ends must
// agree, so they are constants and not settings.
inline constexpr size_t MaxAppVersionBytes = 64;
inline constexpr size_t MaxNickNameBytes = 64;
inline constexpr size_t MaxUserIdBytes = 128;
inline constexpr size_t MaxRegionCodeBytes = 16;
inline constexpr size_t MaxLobbyNameBytes = 64;
inline constexpr size_t MaxRoomNameBytes = 64;
inline constexpr size_t MaxPasswordBytes = 64;
inline constexpr size_t MaxStaffRoleBytes = 32;                               // a staff login's role
inline constexpr size_t MaxServerAddressBytes = 255;                          // "host:port" of a RoomRedirect
inline constexpr size_t MaxTicketBytes = 1024;                                // a RoomRedirect's signed ticket
inline constexpr size_t MaxNoticeTextBytes = 256;                             // error and notice texts
inline constexpr size_t MaxPropertyKeyBytes = 64;                             // listed-property key names
inline constexpr size_t MaxChannelNameBytes = 64;                             // public chat channels
inline constexpr size_t MaxPrivateChannelNameBytes = 2 * MaxUserIdBytes + 1;  // "self:partner"
inline constexpr size_t MaxChatMessageBytes = 4096;                           // encoded size of one chat message Value

inline constexpr int32_t MaxPlayersPerRoom = 255;      // RoomOptions.maxPlayers is 0 (no limit) .. this
inline constexpr int32_t MaxActorNumber = 0x7FFFFFFF;  // actor numbers are 1 .. this; 0 means "none"/room
inline constexpr size_t MaxTargetActors = 255;
inline constexpr size_t MaxListedPropertyKeys = 32;
inline constexpr size_t MaxRoomsPerList = 256;  // larger lists continue as RoomListUpdate.added
inline constexpr size_t MaxLobbyStatEntries = 64;
inline constexpr size_t MaxFriendQueries = 128;
inline constexpr uint8_t MaxEventChannel = 7;
inline constexpr uint32_t MaxRoomTtlMs = 300'000;  // emptyRoomTtlMs and playerTtlMs

inline constexpr size_t MaxChatChannelsPerRequest = 32;
inline constexpr int32_t MaxChatHistory = 100;  // messages kept per channel and fetched on subscribe
inline constexpr size_t MaxChatBatch = 100;     // entries of one ChatMessages frame
inline constexpr size_t MaxStatusFriends = 128;

/// Event codes from this number up are reserved for the realtime/scene layer (instantiation, remote calls,
/// state streams); the game uses codes below it.
inline constexpr uint8_t FirstReservedEventCode = 200;

/// Limits of the codec that a deployment may tune (the server's frame size, the depth of tables).
/// Both ends of a connection should use the same values; the defaults suit the game.
struct CodecLimits {
    /// Largest encoded frame, bytes. The sender refuses to encode more, the receiver to decode more.
    size_t maxFrameBytes = 64 * 1024;
    /// Deepest nesting of tables and value arrays inside one Value (a flat table has depth 1).
    int maxDepth = 8;
    /// Most entries of one table, value array or typed array inside a Value.
    size_t maxContainerEntries = 1024;
    /// Longest text inside a Value, bytes of UTF-8.
    size_t maxTextBytes = 16 * 1024;
    /// Longest byte string inside a Value.
    size_t maxBytesLength = 32 * 1024;
    /// Longest text key of a table, bytes.
    size_t maxKeyBytes = 128;

    /// Each problem as "field = value: rule"; empty when the limits are usable.
    std::vector<std::string> Validate() const;
};

}  // namespace realtime
