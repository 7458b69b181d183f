#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "realtime/protocol/MessageType.h"

namespace realtime {

/// The message type a frame claims (its first array element) without decoding the rest, so that a refusal
/// of a frame that does not decode can still name the operation. nullopt when not even that much is readable
/// or the number is not a known type.
std::optional<MessageType> PeekMessageType(std::span<const uint8_t> frame);

}  // namespace realtime
