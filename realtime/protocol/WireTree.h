#pragma once
// Internal to realtime/protocol: a checked parse of msgpack bytes into a small tree the decoders read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "realtime/protocol/Result.h"

namespace realtime::wire {

/// One msgpack object. Texts, byte strings and ext payloads point into the parsed buffer.
struct Node {
    enum class Kind : uint8_t { Nil, Bool, UInt, NInt, Float32, Float64, Str, Bin, Ext, Array, Map };
    Kind kind = Kind::Nil;
    int8_t extType = 0;
    bool boolean = false;
    uint64_t uint = 0;  // UInt
    int64_t sint = 0;   // NInt (always negative)
    float f32 = 0.0f;
    double f64 = 0.0;
    std::string_view bytes;   // Str, Bin, Ext payload (without the type byte)
    std::vector<Node> items;  // Array items; Map keys and values interleaved
};
const char* ToString(Node::Kind kind);

struct ParseLimits {
    size_t maxDepth = 1;    // deepest container nesting (a flat array has depth 1)
    size_t maxEntries = 1;  // most items of one array or pairs of one map
};

/// Parses exactly one msgpack object filling all of `bytes`. Errors: Truncated, Malformed, TrailingBytes,
/// TooDeep, TooManyElements. A declared container length above the limit or above the byte count is
/// refused before anything is allocated for it.
Result<void> Parse(std::span<const uint8_t> bytes, const ParseLimits& limits, Node& root);

}  // namespace realtime::wire
