#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/protocol/Messages.h"
#include "realtime/protocol/Result.h"
#include "realtime/protocol/Value.h"

namespace realtime {

namespace wire {
class Tree;
}

/// Encodes one frame. Refuses (without encoding) a message whose fields break their ranges or whose frame
/// would exceed limits.maxFrameBytes (FrameTooLarge).
Result<std::vector<uint8_t>> EncodeMessage(const AnyMessage& message, const CodecLimits& limits = {});

/// EncodeMessage into `out` (replacing what it held; its storage is reused). On failure out is empty.
Result<void> EncodeMessageInto(const AnyMessage& message, std::vector<uint8_t>& out, const CodecLimits& limits = {});

/// The exact encoded size of the frame, with the same checks as EncodeMessage.
Result<size_t> MeasureMessage(const AnyMessage& message, const CodecLimits& limits = {});

/// Decodes one whole frame. Every field is type-, length- and range-checked; unknown message types,
/// wrong field counts, trailing bytes, too deep or too large content are refused with a named ErrorCode.
/// Never throws and never crashes on any input.
Result<AnyMessage> DecodeMessage(std::span<const uint8_t> frame, const CodecLimits& limits = {});

/// DecodeMessage with storage kept from frame to frame, so that decoding allocates nothing once warmed up (beyond
/// what the message's own fields hold).
class FrameDecoder {
public:
    /// keepEventContentEncoded: RaiseEvent and EventData content is checked as DecodeMessage checks it but not
    /// built: `encodedContent` spans it inside frame and `content` stays nil.
    explicit FrameDecoder(bool keepEventContentEncoded = false);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    Result<AnyMessage> Decode(std::span<const uint8_t> frame, const CodecLimits& limits = {});

private:
    std::unique_ptr<wire::Tree> m_tree;
    bool m_keepEventContentEncoded;
};

/// One Value on its own, in the same encoding as inside frames (for stores, tools and size checks).
Result<std::vector<uint8_t>> EncodeValue(const Value& value, const CodecLimits& limits = {});
Result<size_t> MeasureValue(const Value& value, const CodecLimits& limits = {});
Result<Value> DecodeValue(std::span<const uint8_t> bytes, const CodecLimits& limits = {});

/// msgpack ext type numbers of the Value encoding (see docs/protocol.md).
enum class ExtType : int8_t {
    Byte = 1,          // 1 byte
    Int16 = 2,         // 2 bytes, big-endian
    Int64 = 3,         // 8 bytes, big-endian
    Vector3 = 4,       // 12 bytes: x, y, z as big-endian IEEE-754 binary32
    Quaternion = 5,    // 16 bytes: x, y, z, w as big-endian binary32
    Int32Array = 6,    // 4n bytes, big-endian
    Float32Array = 7,  // 4n bytes, big-endian binary32
    TextArray = 8,     // a msgpack array of str
};
const char* ToString(ExtType type);

}  // namespace realtime
