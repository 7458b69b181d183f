#pragma once
// Internal to realtime/protocol: a checked parse of msgpack bytes into a small tree the decoders read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "realtime/protocol/Result.h"

namespace realtime::wire {

/// One msgpack object. Texts, byte strings, ext payloads and `encoded` point into the parsed buffer; `items`
/// into the Tree that parsed it.
struct Node {
    enum class Kind : uint8_t { Nil, Bool, UInt, NInt, Float32, Float64, Str, Bin, Ext, Array, Map };
    Kind kind = Kind::Nil;
    int8_t extType = 0;
    bool boolean = false;
    uint64_t uint = 0;  // UInt
    int64_t sint = 0;   // NInt (always negative)
    float f32 = 0.0f;
    double f64 = 0.0;
    std::string_view bytes;            // Str, Bin, Ext payload (without the type byte)
    std::span<const Node> items;       // Array items; Map keys and values interleaved
    std::span<const uint8_t> encoded;  // the whole object as it stands in the buffer, header and content
    size_t firstItem = 0;              // where items start in the tree's storage
    size_t itemCount = 0;              // items of a container (twice the pairs of a map)
};
const char* ToString(Node::Kind kind);

struct ParseLimits {
    size_t maxDepth = 1;    // deepest container nesting (a flat array has depth 1)
    size_t maxEntries = 1;  // most items of one array or pairs of one map
};

/// The nodes of one parse, in storage kept from parse to parse: once it has grown to the frames it reads,
/// parsing allocates nothing (storage beyond MaxKeptNodes is given back at the next parse).
class Tree {
public:
    /// Parses exactly one msgpack object filling all of `bytes`. Errors: Truncated, Malformed, TrailingBytes,
    /// TooDeep, TooManyElements. A declared container length above the limit or above the byte count is
    /// refused before anything is allocated for it. The nodes stay valid until the next Parse, and only while
    /// `bytes` do.
    Result<void> Parse(std::span<const uint8_t> bytes, const ParseLimits& limits);
    /// The parsed object (a nil node before the first successful Parse).
    const Node& root() const { return m_nodes.empty() ? m_empty : m_nodes.front(); }

private:
    Result<void> ParseNodes(std::span<const uint8_t> bytes, const ParseLimits& limits);

    // Nodes kept from parse to parse at most (frames of ordinary messages need far fewer).
    static constexpr size_t MaxKeptNodes = 4096;

    struct Open {
        size_t node;    // the container's index in m_nodes
        size_t filled;  // items parsed so far
        size_t count;   // items it declared (twice the pairs for a map)
    };

    std::vector<Node> m_nodes;  // the root first; each container's items side by side
    std::vector<Open> m_open;   // containers still being filled, innermost last
    Node m_empty;
};

}  // namespace realtime::wire
