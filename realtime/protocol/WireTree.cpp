/*
 * Turns one msgpack object into a flat vector of nodes without recursion, so deep input can't
 * exhaust the call stack. A cursor walks the bytes while a list of open containers records how
 * many items each has received and which node the next object fills. Strings, binaries and ext
 * payloads are views into the input, so the buffer must outlive the tree. Links from containers to
 * their items are kept as indexes during the parse and become spans only at the end, once the
 * vector has stopped moving.
 */
#include "realtime/protocol/WireTree.h"

#include <bit>

#include <fmt/format.h>

namespace realtime::wire {

// Names kinds for error messages. UInt and NInt share a name because they differ only in sign.
const char* ToString(Node::Kind kind) {
    switch (kind) {
    case Node::Kind::Nil: return "nil";
    case Node::Kind::Bool: return "bool";
    case Node::Kind::UInt: return "integer";
    case Node::Kind::NInt: return "integer";
    case Node::Kind::Float32: return "float32";
    case Node::Kind::Float64: return "float64";
    case Node::Kind::Str: return "str";
    case Node::Kind::Bin: return "bin";
    case Node::Kind::Ext: return "ext";
    case Node::Kind::Array: return "array";
    case Node::Kind::Map: return "map";
    }
    return "?";
}

namespace {

/// Reads msgpack headers and payloads off a buffer, big-endian, never past its end.
class MsgpackCursor {
public:
    explicit MsgpackCursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t offset() const { return m_offset; }
    // Subtracts instead of adding count to the offset, so a huge declared count can't wrap around
    // and pass.
    bool Has(size_t count) const { return m_bytes.size() - m_offset >= count; }

    // Byte, Unsigned and Take don't check bounds; a successful Has must cover the bytes first.
    uint8_t Byte() { return m_bytes[m_offset++]; }
    // Each step moves the value up one byte and adds the next: 01 2c gives 300.
    uint64_t Unsigned(size_t width) {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v = (v << 8) | m_bytes[m_offset + i];
        m_offset += width;
        return v;
    }
    std::string_view Take(size_t count) {
        const auto* p = reinterpret_cast<const char*>(m_bytes.data() + m_offset);
        m_offset += count;
        return {p, count};
    }
    std::span<const uint8_t> Since(size_t start) const { return m_bytes.subspan(start, m_offset - start); }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_offset = 0;
};

Result<void> EndsInside() { return Result<void>::Fail(ErrorCode::Truncated, "frame ends inside an object"); }

}  // namespace

// A container's items get one contiguous block at the end of m_nodes when its header is read. For
// 92 01 92 02 03, which is [1, [2, 3]], the root is node 0, its items are nodes 1 and 2, and the
// inner items are nodes 3 and 4.
Result<void> Tree::ParseNodes(std::span<const uint8_t> bytes, const ParseLimits& limits) {
    // Storage a rare huge frame grew is given back rather than held for good.
    if (m_nodes.capacity() > MaxKeptNodes) std::vector<Node>().swap(m_nodes);
    // clear keeps the capacity, so repeated parses reuse the same storage.
    m_nodes.clear();
    m_open.clear();
    if (bytes.empty()) return Result<void>::Fail(ErrorCode::Truncated, "empty input");
    MsgpackCursor in(bytes);
    m_nodes.emplace_back();
    size_t slot = 0;  // the node the next object fills
    for (;;) {
        if (!in.Has(1)) return EndsInside();
        const size_t start = in.offset();
        const uint8_t h = in.Byte();
        // Valid only until m_nodes is resized for a container's items; after that the node is
        // reached through slot.
        Node& n = m_nodes[slot];
        size_t count = 0;  // items of a container
        bool container = false;
        // Reads a length field of the given width, then the bytes it announces. Both are checked
        // separately, as the input can end within either.
        auto payload = [&](Node::Kind kind, size_t lengthWidth) -> Result<void> {
            if (!in.Has(lengthWidth)) return EndsInside();
            const size_t length = static_cast<size_t>(in.Unsigned(lengthWidth));
            if (!in.Has(length)) return EndsInside();
            n.kind = kind;
            n.bytes = in.Take(length);
            return Result<void>::Ok();
        };
        // A lengthWidth of 0 selects the fixed sizes. The type byte sits between length and data
        // and isn't counted in the length, hence the extra byte in the check.
        auto ext = [&](size_t lengthWidth, size_t fixedLength) -> Result<void> {
            size_t length = fixedLength;
            if (lengthWidth) {
                if (!in.Has(lengthWidth)) return EndsInside();
                length = static_cast<size_t>(in.Unsigned(lengthWidth));
            }
            if (!in.Has(length + 1)) return EndsInside();
            n.kind = Node::Kind::Ext;
            n.extType = static_cast<int8_t>(in.Byte());
            n.bytes = in.Take(length);
            return Result<void>::Ok();
        };
        // Leaves the raw bits in n.uint; the float and signed cases reinterpret them and reset the
        // field.
        auto number = [&](size_t width) -> bool {
            if (!in.Has(width)) return false;
            n.uint = in.Unsigned(width);
            return true;
        };
        Result<void> read = Result<void>::Ok();
        if (h <= 0x7f) {
            n.kind = Node::Kind::UInt;
            n.uint = h;
        } else if (h >= 0xe0) {
            n.kind = Node::Kind::NInt;
            // These bytes are their own value in two's complement: 0xe0 is -32 and 0xff is -1.
            n.sint = static_cast<int8_t>(h);
        } else if (h >= 0xa0 && h <= 0xbf) {
            if (!in.Has(h & 0x1f)) return EndsInside();
            n.kind = Node::Kind::Str;
            n.bytes = in.Take(h & 0x1f);
        } else if (h >= 0x80 && h <= 0x9f) {
            container = true;
            n.kind = h <= 0x8f ? Node::Kind::Map : Node::Kind::Array;
            // The low four bits hold the count, so these one-byte headers cover 0 to 15 entries.
            count = h & 0x0f;
        } else {
            switch (h) {
            case 0xc0: n.kind = Node::Kind::Nil; break;
            case 0xc2:
            case 0xc3:
                n.kind = Node::Kind::Bool;
                n.boolean = h == 0xc3;
                break;
            case 0xc4: read = payload(Node::Kind::Bin, 1); break;
            case 0xc5: read = payload(Node::Kind::Bin, 2); break;
            case 0xc6: read = payload(Node::Kind::Bin, 4); break;
            case 0xc7: read = ext(1, 0); break;
            case 0xc8: read = ext(2, 0); break;
            case 0xc9: read = ext(4, 0); break;
            case 0xca:
                if (!number(4)) return EndsInside();
                n.kind = Node::Kind::Float32;
                n.f32 = std::bit_cast<float>(static_cast<uint32_t>(n.uint));
                n.uint = 0;
                break;
            case 0xcb:
                if (!number(8)) return EndsInside();
                n.kind = Node::Kind::Float64;
                n.f64 = std::bit_cast<double>(n.uint);
                n.uint = 0;
                break;
            case 0xcc:
            case 0xcd:
            case 0xce:
            case 0xcf:
                // The four formats are consecutive and double in width: 0xcc reads 1 byte, 0xcd 2,
                // 0xce 4 and 0xcf 8.
                if (!number(size_t{1} << (h - 0xcc))) return EndsInside();
                n.kind = Node::Kind::UInt;
                break;
            case 0xd0:
            case 0xd1:
            case 0xd2:
            case 0xd3: {
                const size_t width = size_t{1} << (h - 0xd0);
                if (!number(width)) return EndsInside();
                // Sign-extend from the format's width; non-negative values of the signed formats are plain UInt.
                const unsigned shift = static_cast<unsigned>(64 - 8 * width);
                // Shifting left puts the sign bit on top and the signed shift back copies it down.
                // For d0 fe the shift is 56, and 0xfe comes out as -2.
                const int64_t v = static_cast<int64_t>(n.uint << shift) >> shift;
                if (v < 0) {
                    n.kind = Node::Kind::NInt;
                    n.sint = v;
                    n.uint = 0;
                } else {
                    n.kind = Node::Kind::UInt;
                    n.uint = static_cast<uint64_t>(v);
                }
                break;
            }
            case 0xd4: read = ext(0, 1); break;
            case 0xd5: read = ext(0, 2); break;
            case 0xd6: read = ext(0, 4); break;
            case 0xd7: read = ext(0, 8); break;
            case 0xd8: read = ext(0, 16); break;
            case 0xd9: read = payload(Node::Kind::Str, 1); break;
            case 0xda: read = payload(Node::Kind::Str, 2); break;
            case 0xdb: read = payload(Node::Kind::Str, 4); break;
            case 0xdc:
            case 0xdd:
            case 0xde:
            case 0xdf: {
                const size_t width = (h == 0xdc || h == 0xde) ? 2 : 4;
                if (!in.Has(width)) return EndsInside();
                container = true;
                n.kind = h <= 0xdd ? Node::Kind::Array : Node::Kind::Map;
                count = static_cast<size_t>(in.Unsigned(width));
                break;
            }
            // Within this range only 0xc1 gets here, a byte msgpack never uses.
            default:
                return Result<void>::Fail(ErrorCode::Malformed,
                                          fmt::format("invalid msgpack byte at offset {}", start));
            }
        }
        if (!read) return read;

        if (container) {
            const Node::Kind kind = n.kind;
            // m_open holds the containers around this one, so adding 1 gives its own level. Empty
            // containers are tested too.
            if (m_open.size() + 1 > limits.maxDepth)
                return Result<void>::Fail(ErrorCode::TooDeep, fmt::format("nesting deeper than {}", limits.maxDepth));
            if (count > limits.maxEntries) {
                return Result<void>::Fail(
                        ErrorCode::TooManyElements,
                        fmt::format("{} of {} entries exceeds {}", ToString(kind), count, limits.maxEntries));
            }
            // An entry takes at least one byte, or two in a map. A count the whole frame couldn't
            // hold is refused here, before the resize below allocates nodes for it. The 64-bit
            // product can't overflow.
            const uint64_t minimumBytes = kind == Node::Kind::Map ? uint64_t{count} * 2 : uint64_t{count};
            if (minimumBytes > bytes.size()) {
                return Result<void>::Fail(ErrorCode::Truncated, fmt::format("{} declares {} entries in a {}-byte frame",
                                                                            ToString(kind), count, bytes.size()));
            }
            const size_t items = kind == Node::Kind::Map ? 2 * count : count;
            const size_t first = m_nodes.size();
            m_nodes[slot].firstItem = first;
            m_nodes[slot].itemCount = items;
            m_nodes.resize(first + items);  // invalidates n
            if (items > 0) {
                // An empty span that only marks where the container starts; its length is filled
                // in when the last item closes it. A container without items skips this and is
                // finished right away like a scalar.
                m_nodes[slot].encoded = bytes.subspan(start, 0);
                m_open.push_back(Open{slot, 0, items});
                slot = first;
                continue;
            }
        }
        m_nodes[slot].encoded = in.Since(start);

        // The object is complete: close the containers it completes and find the next slot.
        bool done = true;
        // One object can complete several containers. In 92 01 92 02 03 the final 03 fills the
        // inner array, which closes and in turn counts as the second item of the outer one, so
        // both are popped and the parse is done.
        while (!m_open.empty()) {
            Open& parent = m_open.back();
            if (++parent.filled < parent.count) {
                slot = m_nodes[parent.node].firstItem + parent.filled;
                done = false;
                break;
            }
            Node& closed = m_nodes[parent.node];
            // Recovers the start offset from the marker span set when the container was opened.
            const size_t openedAt = static_cast<size_t>(closed.encoded.data() - bytes.data());
            closed.encoded = in.Since(openedAt);
            m_open.pop_back();
        }
        if (done) break;
    }
    // The input must be exactly one object, so leftover bytes are an error even though the tree is
    // complete.
    if (in.offset() != bytes.size()) {
        return Result<void>::Fail(ErrorCode::TrailingBytes,
                                  fmt::format("{} bytes after the object", bytes.size() - in.offset()));
    }
    // Storage is final now: point each container at its items.
    for (Node& node : m_nodes)
        if (node.itemCount > 0) node.items = std::span<const Node>(m_nodes.data() + node.firstItem, node.itemCount);
    return Result<void>::Ok();
}

Result<void> Tree::Parse(std::span<const uint8_t> bytes, const ParseLimits& limits) {
    Result<void> parsed = ParseNodes(bytes, limits);
    // Nodes of a failed parse have no item spans yet, so they are dropped instead of being left
    // for a caller to read.
    if (!parsed) m_nodes.clear();
    return parsed;
}

}  // namespace realtime::wire
