#include "realtime/client/chat/ChatEnums.h"

namespace realtime {

const char* ToString(ChatState state) {
    switch (state) {
        case ChatState::Uninitialized: return "Uninitialized";
        case ChatState::Connecting: return "Connecting";
        case ChatState::Connected: return "Connected";
        case ChatState::Disconnecting: return "Disconnecting";
        case ChatState::Disconnected: return "Disconnected";
    }
    return "?";
}

const char* ChatUserStatusName(int32_t status) {
    switch (status) {
        case ChatUserStatus::Offline: return "Offline";
        case ChatUserStatus::Invisible: return "Invisible";
        case ChatUserStatus::Online: return "Online";
        case ChatUserStatus::Away: return "Away";
        case ChatUserStatus::DoNotDisturb: return "DoNotDisturb";
        case ChatUserStatus::LookingForGroup: return "LookingForGroup";
        case ChatUserStatus::Playing: return "Playing";
        default: return "?";
    }
}

} // namespace realtime
