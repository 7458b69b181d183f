/*
 * Gives chat states and status numbers readable names, the states by table lookup and the numbers
 * by switch.
 */
#include "realtime/client/chat/ChatEnums.h"

#include <iterator>

#include "realtime/client/EnumNames.h"

namespace realtime {

namespace {

// Indexed by enum value, so the order must follow ChatState.
constexpr const char* ChatStateNames[] = {"Uninitialized", "Connecting", "Connected", "Disconnecting", "Disconnected"};
// Disconnected is 4, so five names are required; swapped names would still pass.
static_assert(std::size(ChatStateNames) == static_cast<size_t>(ChatState::Disconnected) + 1);

}  // namespace

const char* ToString(ChatState state) { return EnumName(state, ChatStateNames); }

const char* ChatUserStatusName(int32_t status) {
    switch (status) {
    case ChatUserStatus::Offline: return "Offline";
    case ChatUserStatus::Invisible: return "Invisible";
    case ChatUserStatus::Online: return "Online";
    case ChatUserStatus::Away: return "Away";
    case ChatUserStatus::DoNotDisturb: return "DoNotDisturb";
    case ChatUserStatus::LookingForGroup: return "LookingForGroup";
    case ChatUserStatus::Playing: return "Playing";
    // Reached by numbers outside 0 to 6, such as 7.
    default: return "?";
    }
}

}  // namespace realtime
