/*
 * Turns messages and single values into msgpack bytes and back. A frame is an array holding the
 * type number and then the fields in the order in which the message's Visit names them; that one
 * Visit drives Writer, Reader and Describer, so all three agree on the order. Encoding makes two
 * passes, the first into a counting Sink to check the size, the second into the buffer. Decoding
 * parses the bytes into a wire::Tree, checks the type number and lets a Reader fill the message.
 * Functions that take limits validate these before they encode or parse.
 */
#include "realtime/protocol/Codec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "realtime/protocol/FieldDescriber.h"
#include "realtime/protocol/FieldReader.h"
#include "realtime/protocol/FieldWriter.h"
#include "realtime/protocol/ValueCodec.h"
#include "realtime/protocol/WireTree.h"

namespace realtime {

namespace {

using wire::Describer;
using wire::FieldCount;
using wire::Node;
using wire::Reader;
using wire::Sink;
using wire::Writer;

// Largest count any list field of a message may declare; the parser refuses more before allocating.
constexpr size_t MaxStructuralEntries = 256;

// Only the first problem Validate lists reaches the error text.
Result<void> CheckLimits(const CodecLimits& limits) {
    auto problems = limits.Validate();
    if (problems.empty()) return Result<void>::Ok();
    return Result<void>::Fail(ErrorCode::InvalidConfig, "codec limits: " + problems.front());
}

// Serves both passes: the sink decides whether the bytes are stored or just counted, so the
// measured size and the written frame come from the same code.
Result<void> WriteFrame(const AnyMessage& message, Sink& sink, const CodecLimits& limits) {
    return std::visit(
            [&](const auto& m) -> Result<void> {
                using M = std::decay_t<decltype(m)>;
                // The field list takes non-const references so one Visit serves reading too; the writer only reads.
                M& fields = const_cast<M&>(m);
                Writer writer(sink, limits, ToString(M::Type));
                // The array header comes before the fields, so their number must be known up
                // front. The extra one is the type number: a message with three fields becomes an
                // array of four.
                wire::WriteArrayHeader(sink, 1 + FieldCount(fields));
                wire::WriteUInt(sink, static_cast<uint8_t>(M::Type));
                if (!fields.Visit(writer)) return writer.error();
                return Result<void>::Ok();
            },
            message);
}

template <size_t I = 0>
Result<AnyMessage> ReadFrame(MessageType type, const Node& frame, const CodecLimits& limits, bool keepEncoded) {
    if constexpr (I < std::variant_size_v<AnyMessage>) {
        using M = std::variant_alternative_t<I, AnyMessage>;
        // Tries the alternatives of AnyMessage one after another until the type matches. For the
        // alternative at index 2, the instances for 0 and 1 just pass the call on.
        if (M::Type != type) return ReadFrame<I + 1>(type, frame, limits, keepEncoded);
        M message;
        // Reading starts at item 1 because item 0 is the type number. CheckAllTaken then refuses a
        // frame with more fields than the message has.
        Reader reader(frame, 1, limits, ToString(M::Type), keepEncoded);
        if (!message.Visit(reader) || !reader.CheckAllTaken()) return reader.error();
        return AnyMessage(std::move(message));
    } else {
        // Reached when no alternative of AnyMessage carries this type, even though the number
        // itself passed IsValid.
        return Result<AnyMessage>::Fail(ErrorCode::UnknownMessageType,
                                        fmt::format("message type {}", static_cast<unsigned>(type)));
    }
}

Result<size_t> MeasureChecked(const AnyMessage& message, const CodecLimits& limits) {
    // A Sink made without a vector only counts. Exceptions are not caught here; the callers do
    // that.
    Sink counter;
    if (auto written = WriteFrame(message, counter, limits); !written) return written.error();
    if (counter.size() > limits.maxFrameBytes) {
        return Result<size_t>::Fail(ErrorCode::FrameTooLarge,
                                    fmt::format("{} frame of {} bytes exceeds {}", ToString(TypeOf(message)),
                                                counter.size(), limits.maxFrameBytes));
    }
    return counter.size();
}

}  // namespace

const char* ToString(ExtType type) {
    switch (type) {
    case ExtType::Byte: return "Byte";
    case ExtType::Int16: return "Int16";
    case ExtType::Int64: return "Int64";
    case ExtType::Vector3: return "Vector3";
    case ExtType::Quaternion: return "Quaternion";
    case ExtType::Int32Array: return "Int32Array";
    case ExtType::Float32Array: return "Float32Array";
    case ExtType::TextArray: return "TextArray";
    }
    // Reached for a number outside the enumerators, which a cast can produce.
    return "?";
}

MessageType TypeOf(const AnyMessage& message) {
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::Type; }, message);
}

DeliveryLane LaneFor(const AnyMessage& message) {
    // RaiseEvent comes first because its lane depends on a flag in the message, while for the
    // others the type alone decides.
    if (const auto* raise = std::get_if<RaiseEvent>(&message))
        return raise->reliable ? DeliveryLane::Reliable : DeliveryLane::Unreliable;
    const MessageType type = TypeOf(message);
    if (type == MessageType::Ping || type == MessageType::Pong) return DeliveryLane::Unreliable;
    return DeliveryLane::Reliable;
}

std::string Describe(const AnyMessage& message) {
    return std::visit(
            [](const auto& m) {
                using M = std::decay_t<decltype(m)>;
                Describer describer;
                // Visit takes non-const fields, hence the cast; Describer only reads them.
                const_cast<M&>(m).Visit(describer);
                return fmt::format("{}{{{}}}", ToString(M::Type), describer.out);
            },
            message);
}

Result<size_t> MeasureMessage(const AnyMessage& message, const CodecLimits& limits) {
    if (auto ok = CheckLimits(limits); !ok) return ok.error();
    try {
        return MeasureChecked(message, limits);
    } catch (const std::exception& e) {
        return Result<size_t>::Fail(ErrorCode::Unknown, e.what());
    }
}

Result<std::vector<uint8_t>> EncodeMessage(const AnyMessage& message, const CodecLimits& limits) {
    std::vector<uint8_t> bytes;
    if (auto encoded = EncodeMessageInto(message, bytes, limits); !encoded) return encoded.error();
    return bytes;
}

Result<void> EncodeMessageInto(const AnyMessage& message, std::vector<uint8_t>& out, const CodecLimits& limits) {
    // Cleared before the first check, so that refused limits also leave out empty. The message
    // must not refer to bytes held in out, since they are discarded before it is read.
    out.clear();
    if (auto ok = CheckLimits(limits); !ok) return ok.error();
    try {
        auto size = MeasureChecked(message, limits);
        if (!size) return size.error();
        // Reserving the measured size spares the second pass from growing the vector step by step.
        out.reserve(*size);
        Sink sink(&out);
        if (auto written = WriteFrame(message, sink, limits); !written) {
            // Drops whatever was written before the failure, so no partial frame is left for the
            // caller.
            out.clear();
            return written.error();
        }
        return Result<void>::Ok();
    } catch (const std::exception& e) {
        out.clear();
        return Result<void>::Fail(ErrorCode::Unknown, e.what());
    }
}

namespace {

// The caller supplies the tree, which lets FrameDecoder keep one across calls while DecodeMessage
// uses a fresh one.
Result<AnyMessage> DecodeFrame(std::span<const uint8_t> frame, const CodecLimits& limits, wire::Tree& tree,
                               bool keepEncoded) {
    if (auto ok = CheckLimits(limits); !ok) return ok.error();
    if (frame.size() > limits.maxFrameBytes) {
        return Result<AnyMessage>::Fail(ErrorCode::FrameTooLarge, fmt::format("frame of {} bytes exceeds {}",
                                                                              frame.size(), limits.maxFrameBytes));
    }
    try {
        // maxDepth applies to values, so the nesting of the message's own arrays is added on top.
        // The entry limit never falls below MaxStructuralEntries, or a small setting would stop
        // the message's own lists: 100 gives 256 here, 1000 stays 1000. The Reader still checks
        // each list against its own maximum.
        const wire::ParseLimits parseLimits{static_cast<size_t>(limits.maxDepth) + wire::EnvelopeDepth,
                                            std::max(limits.maxContainerEntries, MaxStructuralEntries)};
        if (auto parsed = tree.Parse(frame, parseLimits); !parsed) return parsed.error();
        const Node& root = tree.root();
        if (root.kind != Node::Kind::Array || root.items.empty())
            return Result<AnyMessage>::Fail(ErrorCode::Malformed, "a frame is an array [type, fields...]");
        const Node& tag = root.items[0];
        // The range test has to precede the cast: 257 cut to one byte would pass for type 1.
        if (tag.kind != Node::Kind::UInt || tag.uint > 255 || !IsValid(static_cast<MessageType>(tag.uint))) {
            return Result<AnyMessage>::Fail(ErrorCode::UnknownMessageType,
                                            tag.kind == Node::Kind::UInt ? fmt::format("message type {}", tag.uint)
                                                                         : "message type is not an unsigned integer");
        }
        return ReadFrame(static_cast<MessageType>(tag.uint), root, limits, keepEncoded);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it must be caught first; otherwise lack of
        // memory would be reported as a malformed frame.
        return Result<AnyMessage>::Fail(ErrorCode::Unknown, "out of memory while decoding");
    } catch (const std::exception& e) {
        return Result<AnyMessage>::Fail(ErrorCode::Malformed, e.what());
    }
}

}  // namespace

Result<AnyMessage> DecodeMessage(std::span<const uint8_t> frame, const CodecLimits& limits) {
    wire::Tree tree;
    return DecodeFrame(frame, limits, tree, false);
}

FrameDecoder::FrameDecoder(bool keepEventContentEncoded)
        : m_tree(std::make_unique<wire::Tree>()), m_keepEventContentEncoded(keepEventContentEncoded) {}

// Defined here because the header only declares wire::Tree, and unique_ptr needs the complete type
// to delete it.
FrameDecoder::~FrameDecoder() = default;

Result<AnyMessage> FrameDecoder::Decode(std::span<const uint8_t> frame, const CodecLimits& limits) {
    // The tree is overwritten by each call, so two threads must not share a decoder. When event
    // content is kept encoded, the frame's bytes must stay in place for as long as the message's
    // encodedContent is used.
    return DecodeFrame(frame, limits, *m_tree, m_keepEventContentEncoded);
}

Result<std::vector<uint8_t>> EncodeValue(const Value& value, const CodecLimits& limits) {
    if (auto ok = CheckLimits(limits); !ok) return ok.error();
    // Measuring first refuses an invalid or oversized value before a buffer is allocated.
    auto size = MeasureValue(value, limits);
    if (!size) return size.error();
    std::vector<uint8_t> bytes;
    bytes.reserve(*size);
    Sink sink(&bytes);
    Error error;
    if (!wire::WriteValue(sink, value, limits, 0, error)) return error;
    return bytes;
}

Result<size_t> MeasureValue(const Value& value, const CodecLimits& limits) {
    if (auto ok = CheckLimits(limits); !ok) return ok.error();
    Sink counter;
    Error error;
    try {
        if (!wire::WriteValue(counter, value, limits, 0, error)) return error;
    } catch (const std::exception& e) {
        return Result<size_t>::Fail(ErrorCode::Unknown, e.what());
    }
    // The value alone is held against the frame limit, so one that passes here can still be too
    // large once the other fields of a message are added.
    if (counter.size() > limits.maxFrameBytes) {
        return Result<size_t>::Fail(ErrorCode::FrameTooLarge,
                                    fmt::format("value of {} bytes exceeds {}", counter.size(), limits.maxFrameBytes));
    }
    return counter.size();
}

Result<Value> DecodeValue(std::span<const uint8_t> bytes, const CodecLimits& limits) {
    if (auto ok = CheckLimits(limits); !ok) return ok.error();
    if (bytes.size() > limits.maxFrameBytes) {
        return Result<Value>::Fail(ErrorCode::FrameTooLarge,
                                   fmt::format("value of {} bytes exceeds {}", bytes.size(), limits.maxFrameBytes));
    }
    try {
        wire::Tree tree;
        // No message arrays surround a lone value, so neither the extra depth nor the larger entry
        // limit of DecodeFrame is needed.
        const wire::ParseLimits parseLimits{static_cast<size_t>(limits.maxDepth), limits.maxContainerEntries};
        if (auto parsed = tree.Parse(bytes, parseLimits); !parsed) return parsed.error();
        const Node& root = tree.root();
        Value value;
        Error error;
        if (!wire::ReadValue(root, limits, 0, value, error)) return error;
        return value;
    } catch (const std::bad_alloc&) {
        return Result<Value>::Fail(ErrorCode::Unknown, "out of memory while decoding");
    } catch (const std::exception& e) {
        return Result<Value>::Fail(ErrorCode::Malformed, e.what());
    }
}

}  // namespace realtime
