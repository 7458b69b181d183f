/*
 * Fills a record from a parsed array by walking its items in order, one visitor call per field.
 * m_index marks the next item: Peek looks at it, while Take also checks its kind and steps past
 * it. A failed check records an error and returns false, and the record may then be partly filled.
 * Nested records go through Struct, which moves m_node and m_index to the inner array, checks that
 * it was used up and moves them back. For the outermost record the caller must call CheckAllTaken
 * itself.
 */
#pragma once
// Internal to realtime/protocol: the field visitor that takes the fields of a parsed record in order, checking each.
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "realtime/protocol/FieldVisitor.h"
#include "realtime/protocol/ValueCodec.h"
#include "realtime/protocol/WireTree.h"

namespace realtime::wire {

class Reader : public VisitorBase {
public:
    // Only a pointer to the frame is kept, so its tree must outlive the reader. firstField skips
    // leading items that are not fields, such as the type number of a message.
    Reader(const Node& frame, size_t firstField, const CodecLimits& limits, const char* root, bool keepEncoded = false)
            : VisitorBase(limits, root), m_node(&frame), m_index(firstField), m_keepEncoded(keepEncoded) {}

    bool Bool(const char* name, bool& v) {
        const Node* n = Take(name, Node::Kind::Bool);
        if (!n) return false;
        v = n->boolean;
        return true;
    }
    bool UInt8(const char* name, uint8_t& v, uint8_t max = 255) {
        int64_t i = 0;
        // The range is checked on the wide integer before the cast; otherwise 300 would silently
        // become 44.
        if (!TakeInt(name, i) || !CheckInt(name, i, 0, max)) return false;
        v = static_cast<uint8_t>(i);
        return true;
    }
    bool Int(const char* name, int32_t& v, int32_t lo, int32_t hi) {
        int64_t i = 0;
        if (!TakeInt(name, i) || !CheckInt(name, i, lo, hi)) return false;
        v = static_cast<int32_t>(i);
        return true;
    }
    bool UInt(const char* name, uint32_t& v, uint32_t lo, uint32_t hi) {
        int64_t i = 0;
        if (!TakeInt(name, i) || !CheckInt(name, i, lo, hi)) return false;
        v = static_cast<uint32_t>(i);
        return true;
    }
    // A field typed double accepts any msgpack number: the schema fixes its type, and many msgpack
    // writers (msgpack-cxx's own packer among them) store integral doubles as integers.
    bool Double(const char* name, double& v) {
        // Peek instead of Take, because several kinds are acceptable here. The index moves on only
        // after the number has passed its check.
        const Node* n = Peek(name);
        if (!n) return false;
        double d = 0.0;
        switch (n->kind) {
        case Node::Kind::Float64: d = n->f64; break;
        case Node::Kind::Float32: d = n->f32; break;
        case Node::Kind::UInt: d = static_cast<double>(n->uint); break;
        case Node::Kind::NInt: d = static_cast<double>(n->sint); break;
        default: return WrongKind(name, *n, Node::Kind::Float64);
        }
        if (!CheckDouble(name, d)) return false;
        ++m_index;
        v = d;
        return true;
    }
    template <class E>
    bool Enum(const char* name, E& v) {
        using U = std::underlying_type_t<E>;
        int64_t i = 0;
        // Two checks are needed: the number must fit the underlying type before the cast, or a
        // larger one could fold onto a valid enumerator, and CheckEnum then decides whether the
        // value is a known one. v is already overwritten when CheckEnum refuses.
        if (!TakeInt(name, i) || !CheckInt(name, i, 0, std::numeric_limits<U>::max())) return false;
        v = static_cast<E>(static_cast<U>(i));
        return CheckEnum(name, v);
    }
    bool Text(const char* name, std::string& v, size_t maxBytes, size_t minBytes = 0) {
        const Node* n = Take(name, Node::Kind::Str);
        // Length and content are checked on the parsed bytes, before they are copied into v.
        if (!n || !CheckText(name, n->bytes, maxBytes, minBytes)) return false;
        v.assign(n->bytes);
        return true;
    }
    // Read like any other text; it is Describer that masks it.
    bool Secret(const char* name, std::string& v, size_t maxBytes) { return Text(name, v, maxBytes); }
    bool TextList(const char* name, std::vector<std::string>& v, size_t maxCount, size_t maxBytes,
                  size_t minBytes = 0) {
        const Node* n = Take(name, Node::Kind::Array);
        // The count is checked before v is resized, so an excessive list costs no allocation here.
        if (!n || !CheckCount(name, n->items.size(), maxCount)) return false;
        v.assign(n->items.size(), {});
        for (size_t i = 0; i < v.size(); ++i) {
            const Node& item = n->items[i];
            if (item.kind != Node::Kind::Str) return WrongKind(name, item, Node::Kind::Str);
            if (!CheckText(name, item.bytes, maxBytes, minBytes)) return false;
            v[i].assign(item.bytes);
        }
        return true;
    }
    bool IntList(const char* name, std::vector<int32_t>& v, size_t maxCount, int32_t lo, int32_t hi) {
        const Node* n = Take(name, Node::Kind::Array);
        if (!n || !CheckCount(name, n->items.size(), maxCount)) return false;
        v.assign(n->items.size(), 0);
        for (size_t i = 0; i < v.size(); ++i) {
            int64_t x = 0;
            // IntOf and not TakeInt: the items belong to the list's node, and m_index already
            // points past the list.
            if (!IntOf(name, n->items[i], x) || !CheckInt(name, x, lo, hi)) return false;
            v[i] = static_cast<int32_t>(x);
        }
        return true;
    }
    bool Table(const char* name, Hashtable& v) {
        const Node* n = Take(name, Node::Kind::Map);
        if (!n) return false;
        Error valueError;
        // The value code reports into its own Error, and PrefixValueError turns that into an error
        // of this field.
        if (!wire::ReadTable(*n, m_limits, 0, v, valueError)) return PrefixValueError(name, valueError);
        return true;
    }
    bool Any(const char* name, Value& v, size_t maxEncodedBytes = 0) {
        const Node* n = Take(name, std::nullopt);
        if (!n) return false;
        Error valueError;
        if (!wire::ReadValue(*n, m_limits, 0, v, valueError)) return PrefixValueError(name, valueError);
        // Zero means no size limit of its own. Otherwise the decoded value is written to a
        // counting Sink, so the limit applies to the size this encoder would produce, not to the
        // bytes that arrived.
        if (maxEncodedBytes != 0) {
            Sink counter;
            if (!wire::WriteValue(counter, v, m_limits, 0, valueError)) return PrefixValueError(name, valueError);
            if (counter.size() > maxEncodedBytes) {
                return Fail(ErrorCode::TooManyElements, name,
                            fmt::format("encoded size {} exceeds {}", counter.size(), maxEncodedBytes));
            }
        }
        return true;
    }
    /// Any; a reader made with keepEncoded only checks the value and leaves it in the frame: `encoded` spans it
    /// there and v is nil.
    bool AnyOrEncoded(const char* name, Value& v, std::span<const uint8_t>& encoded) {
        // Cleared first, so a span from earlier use cannot survive; an empty span tells Describer
        // that the content is in v.
        encoded = {};
        if (!m_keepEncoded) return Any(name, v);
        const Node* n = Take(name, std::nullopt);
        if (!n) return false;
        Error valueError;
        // The content gets checked although it is not built, so a bad value is refused now and not
        // when somebody decodes the span later.
        if (!wire::CheckValue(*n, m_limits, 0, valueError)) return PrefixValueError(name, valueError);
        v = Value();
        encoded = n->encoded;
        return true;
    }
    template <class T>
    bool Object(const char* name, T& v) {
        const Node* n = Take(name, Node::Kind::Array);
        if (!n) return false;
        // While the name is on the path, errors inside the nested record can say where they
        // occurred. It is popped on failure too.
        m_path.Push(name);
        const bool ok = Struct(*n, v);
        m_path.Pop();
        return ok;
    }
    template <class T>
    bool List(const char* name, std::vector<T>& v, size_t maxCount) {
        const Node* n = Take(name, Node::Kind::Array);
        if (!n || !CheckCount(name, n->items.size(), maxCount)) return false;
        // Items start from their defaults, so nothing from the vector's earlier content shows
        // through.
        v.assign(n->items.size(), T{});
        m_path.Push(name);
        for (size_t i = 0; i < v.size(); ++i) {
            const Node& item = n->items[i];
            m_path.PushIndex(i);
            const bool ok =
                    item.kind == Node::Kind::Array ? Struct(item, v[i]) : WrongKind("", item, Node::Kind::Array);
            m_path.Pop();
            if (!ok) return false;
        }
        m_path.Pop();
        return true;
    }
    template <class T, class F>
    bool Optional(const char* name, std::optional<T>& v, F&& inner) {
        const Node* n = Peek(name);
        if (!n) return false;
        // An absent value still takes up a place in the array as nil, so the fields after it keep
        // their positions.
        if (n->kind == Node::Kind::Nil) {
            ++m_index;
            v.reset();
            return true;
        }
        v.emplace();
        // The index has not moved, so inner reads the very item that was peeked at.
        return inner(*this, *v);
    }

    /// Reads the fields of `node` (an array) into v and checks that none are left over.
    template <class T>
    bool Struct(const Node& node, T& v) {
        // The outer position is kept in locals, which lets records nest to several levels, each
        // call restoring its own.
        const Node* savedNode = m_node;
        const size_t savedIndex = m_index;
        m_node = &node;
        m_index = 0;
        bool ok = v.Visit(*this);
        // Must run before the position is restored, since it compares m_index with the inner
        // array.
        if (ok) ok = CheckAllTaken();
        m_node = savedNode;
        m_index = savedIndex;
        return ok;
    }

    /// True when every item of the current node was read.
    bool CheckAllTaken() {
        // Peek never lets the index run past the end, so a difference means items were left over.
        // With five items and four taken, the text reads "5 fields where 4 were expected"; in a
        // message frame both numbers include the type number.
        if (m_index != m_node->items.size()) {
            return Fail(ErrorCode::FieldCountMismatch, "",
                        fmt::format("{} fields where {} were expected", m_node->items.size(), m_index));
        }
        return true;
    }

private:
    // Does not move the index. At the end of the array it records the missing field and returns
    // null, so callers need only pass the failure on.
    const Node* Peek(const char* name) {
        if (m_index >= m_node->items.size()) {
            Fail(ErrorCode::FieldCountMismatch, name, fmt::format("missing (only {} fields)", m_node->items.size()));
            return nullptr;
        }
        return &m_node->items[m_index];
    }
    // Without a kind, any item is accepted. On a mismatch the index stays where it was.
    const Node* Take(const char* name, std::optional<Node::Kind> kind) {
        const Node* n = Peek(name);
        if (!n) return nullptr;
        if (kind && n->kind != *kind) {
            WrongKind(name, *n, *kind);
            return nullptr;
        }
        ++m_index;
        return n;
    }
    bool WrongKind(const char* name, const Node& n, Node::Kind wanted) {
        return Fail(ErrorCode::WrongType, name,
                    fmt::format("expected {}, got {}", wire::ToString(wanted), wire::ToString(n.kind)));
    }
    bool IntOf(const char* name, const Node& n, int64_t& out) {
        if (n.kind == Node::Kind::NInt) {
            out = n.sint;
            return true;
        }
        if (n.kind != Node::Kind::UInt) return WrongKind(name, n, Node::Kind::UInt);
        // 2^63 - 1 is the largest value let through; 2^63 would turn negative in the cast below
        // and could slip under an upper bound.
        if (n.uint > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Fail(ErrorCode::OutOfRange, name, "integer above the int64 range");
        out = static_cast<int64_t>(n.uint);
        return true;
    }
    bool TakeInt(const char* name, int64_t& out) {
        const Node* n = Peek(name);
        if (!n || !IntOf(name, *n, out)) return false;
        // Steps on only once the item has proved to be an integer; the range check is left to the
        // caller.
        ++m_index;
        return true;
    }

    // The array being read, not owned: the frame at first, an inner record's array while Struct
    // runs.
    const Node* m_node;
    size_t m_index;
    bool m_keepEncoded;
};

}  // namespace realtime::wire
