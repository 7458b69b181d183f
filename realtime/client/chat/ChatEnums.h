#pragma once
#include <cstdint>

namespace realtime {

/// Where a ChatClient stands:
///   Uninitialized/Disconnected --Connect--> Connecting --ChatConnectResult Ok--> Connected
///   Connecting/Connected --Disconnect--> Disconnecting --> Disconnected
///   Connecting/Connected --refused, lost or timed out--> Disconnected (see ChatClient::disconnectCause())
enum class ChatState : uint8_t {
    Uninitialized,  // created, never connected
    Connecting,     // transport connect and ChatConnect handshake under way
    Connected,      // the chat server accepted the session: channels, messages and status may be used
    Disconnecting,  // Disconnect was asked for
    Disconnected,   // the session ended
};
const char* ToString(ChatState state);

/// The online status numbers users set and see (ChatClient::SetOnlineStatus, OnStatusUpdate). The server
/// treats every number as opaque except two: a user who has set no status yet, or who is Invisible, is shown
/// to its followers as Offline (without its message). Other numbers may be used for the game's own states.
struct ChatUserStatus {
    static constexpr int32_t Offline = 0;    // not connected, or not showing
    static constexpr int32_t Invisible = 1;  // connected, but shown to friends as Offline
    static constexpr int32_t Online = 2;
    static constexpr int32_t Away = 3;
    static constexpr int32_t DoNotDisturb = 4;
    static constexpr int32_t LookingForGroup = 5;
    static constexpr int32_t Playing = 6;  // in a match
};
/// The name of a ChatUserStatus number ("Online", ...), or "?" for a number of the game's own.
const char* ChatUserStatusName(int32_t status);

}  // namespace realtime
