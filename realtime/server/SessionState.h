#pragma once
#include <cstdint>

namespace realtime {

/// Where a peer's session of a service stands (the room and the chat service alike).
enum class SessionState : uint8_t {
    AwaitingConnect,  // transport connected; no Connect (ChatConnect) yet
    Active,           // Connect (ChatConnect) accepted
    Closing,          // told to go; frames from it are ignored until the transport reports the end
};
const char* ToString(SessionState state);

}  // namespace realtime
