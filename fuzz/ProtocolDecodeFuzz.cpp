// libFuzzer target: hostile bytes into the frame and value decoders. Anything that decodes must encode
// again and decode to the same bytes; any crash, sanitizer report or abort here is a codec bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "realtime/protocol/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace realtime;
    const std::span<const uint8_t> input(data, size);

    if (auto message = DecodeMessage(input); message.ok()) {
        auto encoded = EncodeMessage(*message);
        if (!encoded.ok()) std::abort();
        auto again = DecodeMessage(*encoded);
        if (!again.ok()) std::abort();
        auto reencoded = EncodeMessage(*again);
        if (!reencoded.ok() || *reencoded != *encoded) std::abort();
    }

    if (auto value = DecodeValue(input); value.ok()) {
        auto encoded = EncodeValue(*value);
        if (!encoded.ok()) std::abort();
        auto again = DecodeValue(*encoded);
        if (!again.ok() || !(*again == *value)) std::abort();
    }
    return 0;
}
