/*
 * Implements the typed value, its table key and the table, which nest: a Value may hold an array
 * or a Hashtable whose entries are Values again. Copying, comparing and printing therefore recurse
 * through the contents. The index of the variant is the type tag, so the constructors here, the
 * ValueType enum, the Storage list and detail::ValueIndex must agree on the order. Hashtable
 * builds property writes on this: Matches tests a condition with exact equality and MergeFrom
 * applies the change, both giving nil the meaning of an absent key.
 */
#include "realtime/protocol/Value.h"

#include <cstring>

#include <fmt/format.h>

namespace realtime {

namespace {

uint32_t Bits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

uint64_t Bits(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The vector's own == would compare with float rules, under which an array holding a NaN never
// equals its copy.
bool SameFloats(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Bits(a[i]) != Bits(b[i])) return false;
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
            // and be escaped as a control character. As unsigned it is copied unchanged, while
            // 0x01 becomes \x01.
            if (static_cast<unsigned char>(c) < 0x20)
                out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
            else
                out += c;
        }
    }
    out += '"';
}

std::string FloatText(float v) { return fmt::format("{}f", v); }
std::string DoubleText(double v) { return fmt::format("{}", v); }

}  // namespace

const char* ToString(ValueType type) {
    switch (type) {
    case ValueType::Nil: return "Nil";
    case ValueType::Bool: return "Bool";
    case ValueType::Byte: return "Byte";
    case ValueType::Int16: return "Int16";
    case ValueType::Int32: return "Int32";
    case ValueType::Int64: return "Int64";
    case ValueType::Float32: return "Float32";
    case ValueType::Float64: return "Float64";
    case ValueType::Text: return "Text";
    case ValueType::Bytes: return "Bytes";
    case ValueType::Vector3: return "Vector3";
    case ValueType::Quaternion: return "Quaternion";
    case ValueType::Int32Array: return "Int32Array";
    case ValueType::Float32Array: return "Float32Array";
    case ValueType::TextArray: return "TextArray";
    case ValueType::ValueArray: return "ValueArray";
    case ValueType::Hashtable: return "Hashtable";
    }
    return "?";
}

// Each constructor names its alternative by index, so no conversion can pick another one. The
// number must equal the ValueType position, because type() casts the index: 5 is Int64. A new type
// needs its place in the enum, Storage and ValueIndex as well.
Value::Value() = default;
Value::Value(std::nullptr_t) {}
Value::Value(bool v) : m_data(std::in_place_index<1>, v) {}
Value::Value(uint8_t v) : m_data(std::in_place_index<2>, v) {}
Value::Value(int16_t v) : m_data(std::in_place_index<3>, v) {}
Value::Value(int32_t v) : m_data(std::in_place_index<4>, v) {}
Value::Value(int64_t v) : m_data(std::in_place_index<5>, v) {}
Value::Value(float v) : m_data(std::in_place_index<6>, v) {}
Value::Value(double v) : m_data(std::in_place_index<7>, v) {}
Value::Value(std::string v) : m_data(std::in_place_index<8>, std::move(v)) {}
Value::Value(std::string_view v) : m_data(std::in_place_index<8>, std::string(v)) {}
// A null pointer becomes an empty text, not nil.
Value::Value(const char* v) : m_data(std::in_place_index<8>, std::string(v ? v : "")) {}
Value::Value(Bytes v) : m_data(std::in_place_index<9>, std::move(v)) {}
Value::Value(Vector3 v) : m_data(std::in_place_index<10>, v) {}
Value::Value(Quaternion v) : m_data(std::in_place_index<11>, v) {}
Value::Value(std::vector<int32_t> v) : m_data(std::in_place_index<12>, std::move(v)) {}
Value::Value(std::vector<float> v) : m_data(std::in_place_index<13>, std::move(v)) {}
Value::Value(std::vector<std::string> v) : m_data(std::in_place_index<14>, std::move(v)) {}
Value::Value(ValueArray v) : m_data(std::in_place_index<15>, std::move(v)) {}
Value::Value(Hashtable v) : m_data(std::in_place_index<16>, detail::Boxed<Hashtable>(std::move(v))) {}

Value::Value(const Value& other) = default;
// Moving from a variant keeps its index, so without the reset a moved-from table would still
// report Hashtable while its box holds a null pointer.
Value::Value(Value&& other) noexcept : m_data(std::move(other.m_data)) { other.m_data.emplace<0>(); }
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept {
    // Without this test a self-move would end with the reset below and lose the value.
    if (this != &other) {
        m_data = std::move(other.m_data);
        other.m_data.emplace<0>();
    }
    return *this;
}
Value::~Value() = default;

// The dereferences are sound because type() has already named the alternative. A bool is not an
// integer here and gives nullopt.
std::optional<int64_t> Value::AsInt() const {
    switch (type()) {
    case ValueType::Byte: return *TryGet<uint8_t>();
    case ValueType::Int16: return *TryGet<int16_t>();
    case ValueType::Int32: return *TryGet<int32_t>();
    case ValueType::Int64: return *TryGet<int64_t>();
    default: return std::nullopt;
    }
}

// Large int64 values can lose precision: 9007199254740993 becomes 9007199254740992, since a double
// has 53 significant bits.
std::optional<double> Value::AsDouble() const {
    if (auto i = AsInt()) return static_cast<double>(*i);
    if (const float* f = TryGet<float>()) return static_cast<double>(*f);
    if (const double* d = TryGet<double>()) return *d;
    return std::nullopt;
}

// The marks keep apart numbers that differ only in type: an array of int32 5 and byte 5 prints as
// [5, 5b]. Bytes show only their length, and a float64 carries no mark.
std::string Value::ToString() const {
    std::string out;
    switch (type()) {
    case ValueType::Nil: return "nil";
    case ValueType::Bool: return *TryGet<bool>() ? "true" : "false";
    case ValueType::Byte: return fmt::format("{}b", *TryGet<uint8_t>());
    case ValueType::Int16: return fmt::format("{}s", *TryGet<int16_t>());
    case ValueType::Int32: return fmt::format("{}", *TryGet<int32_t>());
    case ValueType::Int64: return fmt::format("{}L", *TryGet<int64_t>());
    case ValueType::Float32: return FloatText(*TryGet<float>());
    case ValueType::Float64: return DoubleText(*TryGet<double>());
    case ValueType::Text: AppendQuoted(out, *TryGet<std::string>()); return out;
    case ValueType::Bytes: return fmt::format("bytes[{}]", TryGet<Bytes>()->size());
    case ValueType::Vector3: {
        const Vector3& v = *TryGet<Vector3>();
        return fmt::format("({}, {}, {})", v.x, v.y, v.z);
    }
    case ValueType::Quaternion: {
        const Quaternion& q = *TryGet<Quaternion>();
        return fmt::format("({}, {}, {}, {})", q.x, q.y, q.z, q.w);
    }
    case ValueType::Int32Array: return fmt::format("int[{}]", fmt::join(*TryGet<std::vector<int32_t>>(), ", "));
    case ValueType::Float32Array: {
        out = "float[";
        const auto& items = *TryGet<std::vector<float>>();
        for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + FloatText(items[i]);
        return out + "]";
    }
    case ValueType::TextArray: {
        out = "text[";
        const auto& items = *TryGet<std::vector<std::string>>();
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += ", ";
            AppendQuoted(out, items[i]);
        }
        return out + "]";
    }
    case ValueType::ValueArray: {
        out = "[";
        const auto& items = *TryGet<ValueArray>();
        for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i].ToString();
        return out + "]";
    }
    case ValueType::Hashtable: return TryGet<Hashtable>()->ToString();
    }
    return "?";
}

// The type test comes first, so int32 5 and int64 5 differ, and TryGet below finds the same type
// on both sides. Arrays and tables compare their elements through this operator again, which keeps
// the bitwise float rule at every depth.
bool operator==(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case ValueType::Nil: return true;
    case ValueType::Float32: return Bits(*a.TryGet<float>()) == Bits(*b.TryGet<float>());
    case ValueType::Float64: return Bits(*a.TryGet<double>()) == Bits(*b.TryGet<double>());
    case ValueType::Vector3: {
        const Vector3& x = *a.TryGet<Vector3>();
        const Vector3& y = *b.TryGet<Vector3>();
        return Bits(x.x) == Bits(y.x) && Bits(x.y) == Bits(y.y) && Bits(x.z) == Bits(y.z);
    }
    case ValueType::Quaternion: {
        const Quaternion& x = *a.TryGet<Quaternion>();
        const Quaternion& y = *b.TryGet<Quaternion>();
        return Bits(x.x) == Bits(y.x) && Bits(x.y) == Bits(y.y) && Bits(x.z) == Bits(y.z) && Bits(x.w) == Bits(y.w);
    }
    case ValueType::Float32Array: return SameFloats(*a.TryGet<std::vector<float>>(), *b.TryGet<std::vector<float>>());
    case ValueType::Hashtable: return *a.TryGet<Hashtable>() == *b.TryGet<Hashtable>();
    case ValueType::Bool: return *a.TryGet<bool>() == *b.TryGet<bool>();
    case ValueType::Byte: return *a.TryGet<uint8_t>() == *b.TryGet<uint8_t>();
    case ValueType::Int16: return *a.TryGet<int16_t>() == *b.TryGet<int16_t>();
    case ValueType::Int32: return *a.TryGet<int32_t>() == *b.TryGet<int32_t>();
    case ValueType::Int64: return *a.TryGet<int64_t>() == *b.TryGet<int64_t>();
    case ValueType::Text: return *a.TryGet<std::string>() == *b.TryGet<std::string>();
    case ValueType::Bytes: return *a.TryGet<Bytes>() == *b.TryGet<Bytes>();
    case ValueType::Int32Array: return *a.TryGet<std::vector<int32_t>>() == *b.TryGet<std::vector<int32_t>>();
    case ValueType::TextArray: return *a.TryGet<std::vector<std::string>>() == *b.TryGet<std::vector<std::string>>();
    case ValueType::ValueArray: return *a.TryGet<ValueArray>() == *b.TryGet<ValueArray>();
    }
    return false;
}

// The result is a reference, so an integer key needs an empty string that outlives the call; the
// static one is shared by all such keys.
const std::string& HashKey::textKey() const {
    static const std::string empty;
    return isText() ? std::get<1>(m_data) : empty;
}

// The quotes keep the integer key 5 apart from the text key "5".
std::string HashKey::ToString() const {
    if (isInt()) return fmt::format("{}", intKey());
    std::string out;
    AppendQuoted(out, textKey());
    return out;
}

// The pointer refers to the entry inside the map. It survives changes to other keys, but not the
// erasure of its own.
const Value* Hashtable::Find(const HashKey& key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

// Merging {a: nil, c: 3} into {a: 1, b: 2} gives {b: 2, c: 3}; a nil for an absent key does
// nothing. The delta must be a different table, as erasing from the one being walked would
// invalidate the loop's iterator.
void Hashtable::MergeFrom(const Hashtable& delta) {
    for (const auto& [key, value] : delta) {
        if (value.isNil())
            m_entries.erase(key);
        else
            m_entries.insert_or_assign(key, value);
    }
}

// Keys present here but not in expected are ignored, so an empty expected table matches. An
// expected nil asks for a missing key: an entry stored with a nil value still counts as present
// and fails.
bool Hashtable::Matches(const Hashtable& expected) const {
    for (const auto& [key, want] : expected) {
        const Value* have = Find(key);
        if (want.isNil()) {
            if (have) return false;
        } else if (!have || *have != want) {
            return false;
        }
    }
    return true;
}

// Entries print in key order, integers first, as in {1: "a", "hp": 5}, so insertion order does not
// affect the text.
std::string Hashtable::ToString() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : m_entries) {
        if (!first) out += ", ";
        first = false;
        out += key.ToString();
        out += ": ";
        out += value.ToString();
    }
    return out + "}";
}

}  // namespace realtime
