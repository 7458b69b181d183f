#include "realtime/server/FramePeek.h"

namespace realtime {

std::optional<MessageType> PeekMessageType(std::span<const uint8_t> frame) {
    // A frame is a msgpack array [type, fields...]: fixarray, array 16 or array 32, then the type number as
    // a positive fixint or uint 8.
    size_t at = 0;
    if (frame.empty()) return std::nullopt;
    const uint8_t head = frame[0];
    if (head >= 0x90 && head <= 0x9F)
        at = 1;
    else if (head == 0xDC)
        at = 3;
    else if (head == 0xDD)
        at = 5;
    else
        return std::nullopt;
    if (frame.size() <= at) return std::nullopt;
    uint32_t number = 0;
    if (frame[at] <= 0x7F) {
        number = frame[at];
    } else if (frame[at] == 0xCC && frame.size() > at + 1) {
        number = frame[at + 1];
    } else {
        return std::nullopt;
    }
    const auto type = static_cast<MessageType>(number);
    if (!IsValid(type)) return std::nullopt;
    return type;
}

}  // namespace realtime
