#include "realtime/protocol/WireTree.h"

#include <new>

#include <fmt/format.h>
#include <msgpack.hpp>

namespace realtime::wire {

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

// Builds the tree from msgpack-cxx parse events. The parser keeps its own explicit stack, so hostile
// nesting never recurses; this builder stops it at the depth limit.
class TreeBuilder {
public:
    TreeBuilder(Node& root, const ParseLimits& limits, size_t byteCount)
            : m_root(root), m_limits(limits), m_byteCount(byteCount) {}

    bool visit_nil() { return Leaf(Node::Kind::Nil) != nullptr; }
    bool visit_boolean(bool v) {
        Node* n = Leaf(Node::Kind::Bool);
        if (n) n->boolean = v;
        return n != nullptr;
    }
    bool visit_positive_integer(uint64_t v) {
        Node* n = Leaf(Node::Kind::UInt);
        if (n) n->uint = v;
        return n != nullptr;
    }
    bool visit_negative_integer(int64_t v) {
        // msgpack-cxx reports non-negative values of the signed formats here too.
        if (v >= 0) return visit_positive_integer(static_cast<uint64_t>(v));
        Node* n = Leaf(Node::Kind::NInt);
        if (n) n->sint = v;
        return n != nullptr;
    }
    bool visit_float32(float v) {
        Node* n = Leaf(Node::Kind::Float32);
        if (n) n->f32 = v;
        return n != nullptr;
    }
    bool visit_float64(double v) {
        Node* n = Leaf(Node::Kind::Float64);
        if (n) n->f64 = v;
        return n != nullptr;
    }
    bool visit_str(const char* v, uint32_t size) { return Blob(Node::Kind::Str, v, size); }
    bool visit_bin(const char* v, uint32_t size) { return Blob(Node::Kind::Bin, v, size); }
    bool visit_ext(const char* v, uint32_t size) {
        if (size < 1) {
            Fail(ErrorCode::Malformed, "ext without a type byte");
            return false;
        }
        Node* n = Leaf(Node::Kind::Ext);
        if (!n) return false;
        n->extType = static_cast<int8_t>(v[0]);
        n->bytes = std::string_view(v + 1, size - 1);
        return true;
    }
    bool start_array(uint32_t count) { return Open(Node::Kind::Array, count); }
    bool start_array_item() { return true; }
    bool end_array_item() { return true; }
    bool end_array() { return Close(); }
    bool start_map(uint32_t count) { return Open(Node::Kind::Map, count); }
    bool start_map_key() { return true; }
    bool end_map_key() { return true; }
    bool start_map_value() { return true; }
    bool end_map_value() { return true; }
    bool end_map() { return Close(); }
    void parse_error(size_t, size_t errorOffset) {
        Fail(ErrorCode::Malformed, fmt::format("invalid msgpack byte at offset {}", errorOffset));
    }
    void insufficient_bytes(size_t, size_t) { Fail(ErrorCode::Truncated, "frame ends inside an object"); }
    bool referenced() const { return false; }
    void set_referenced(bool) {}

    bool failed() const { return m_error.code != ErrorCode::Ok; }
    const Error& error() const { return m_error; }
    bool complete() const { return m_haveRoot && m_stack.empty(); }

private:
    void Fail(ErrorCode code, std::string message) {
        if (!failed()) m_error = Error{code, std::move(message)};
    }

    Node* Leaf(Node::Kind kind) {
        Node* n = nullptr;
        if (m_stack.empty()) {
            if (m_haveRoot) {
                Fail(ErrorCode::TrailingBytes, "more than one object");
                return nullptr;
            }
            m_haveRoot = true;
            n = &m_root;
            *n = Node{};
        } else {
            m_stack.back()->items.emplace_back();
            n = &m_stack.back()->items.back();
        }
        n->kind = kind;
        return n;
    }

    bool Blob(Node::Kind kind, const char* v, uint32_t size) {
        Node* n = Leaf(kind);
        if (n) n->bytes = std::string_view(v, size);
        return n != nullptr;
    }

    bool Open(Node::Kind kind, uint32_t count) {
        if (m_stack.size() + 1 > m_limits.maxDepth) {
            Fail(ErrorCode::TooDeep, fmt::format("nesting deeper than {}", m_limits.maxDepth));
            return false;
        }
        if (count > m_limits.maxEntries) {
            Fail(ErrorCode::TooManyElements,
                 fmt::format("{} of {} entries exceeds {}", ToString(kind), count, m_limits.maxEntries));
            return false;
        }
        const uint64_t minimumBytes = kind == Node::Kind::Map ? uint64_t{count} * 2 : uint64_t{count};
        if (minimumBytes > m_byteCount) {
            Fail(ErrorCode::Truncated,
                 fmt::format("{} declares {} entries in a {}-byte frame", ToString(kind), count, m_byteCount));
            return false;
        }
        Node* n = Leaf(kind);
        if (!n) return false;
        m_stack.push_back(n);
        return true;
    }

    bool Close() {
        if (!m_stack.empty()) m_stack.pop_back();
        return true;
    }

    Node& m_root;
    const ParseLimits& m_limits;
    size_t m_byteCount;
    std::vector<Node*> m_stack;  // open containers, innermost last
    bool m_haveRoot = false;
    Error m_error{ErrorCode::Ok, {}};
};

}  // namespace

Result<void> Parse(std::span<const uint8_t> bytes, const ParseLimits& limits, Node& root) {
    if (bytes.empty()) return Result<void>::Fail(ErrorCode::Truncated, "empty input");
    TreeBuilder builder(root, limits, bytes.size());
    size_t offset = 0;
    bool parsed = false;
    try {
        parsed = msgpack::parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), offset, builder);
    } catch (const std::bad_alloc&) {
        return Result<void>::Fail(ErrorCode::Unknown, "out of memory while parsing");
    } catch (const std::exception& e) {
        return Result<void>::Fail(ErrorCode::Malformed, e.what());
    }
    if (builder.failed()) return builder.error();
    if (!parsed || !builder.complete()) return Result<void>::Fail(ErrorCode::Truncated, "incomplete msgpack object");
    if (offset != bytes.size()) {
        return Result<void>::Fail(ErrorCode::TrailingBytes,
                                  fmt::format("{} bytes after the object", bytes.size() - offset));
    }
    return Result<void>::Ok();
}

}  // namespace realtime::wire
