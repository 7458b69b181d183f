// libFuzzer target: hostile bytes into the frame and value decoders (the relay's too). Anything that decodes must
// encode again and decode to the same bytes; any crash, sanitizer report or abort here is a codec bug.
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

    // The relay's decoder (event content left in the frame) accepts what the full decoder accepts, and the event
    // it forwards from the kept bytes reads back as the full decoder read the request's content.
    FrameDecoder relay(true);
    auto kept = relay.Decode(input);
    auto full = DecodeMessage(input);
    if (kept.ok() != full.ok()) std::abort();
    if (kept.ok()) {
        if (const auto* raise = std::get_if<RaiseEvent>(&*kept)) {
            EventData forwarded;
            forwarded.code = raise->code;
            forwarded.encodedContent = raise->encodedContent;
            forwarded.senderActor = 1;
            if (auto bytes = EncodeMessage(forwarded); bytes.ok()) {
                auto back = DecodeMessage(*bytes);
                if (!back.ok() || !(std::get<EventData>(*back).content == std::get<RaiseEvent>(*full).content))
                    std::abort();
            }
        }
    }

    if (auto value = DecodeValue(input); value.ok()) {
        auto encoded = EncodeValue(*value);
        if (!encoded.ok()) std::abort();
        auto again = DecodeValue(*encoded);
        if (!again.ok() || !(*again == *value)) std::abort();
    }
    return 0;
}
