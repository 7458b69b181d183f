/*
 * Converts Values to msgpack bytes and parsed nodes back to Values, applying the same size, count,
 * depth and UTF-8 limits in both directions. Plain msgpack integers stand for int32, so the other
 * integer widths, vectors and typed arrays travel as ext objects whose type tells the reader what
 * to build. WriteValue and WriteTable call each other for nested containers, as do ReadValueInto
 * and ReadTable on the way back. Failures return false with the Error filled in, and the
 * containers on the way out put their key or index in front of the message. A failed write can
 * leave part of the encoding in the sink, so its output has to be dropped.
 */
#include "realtime/protocol/ValueCodec.h"

#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <msgpack.hpp>

#include "base/Utf8.h"
#include "realtime/protocol/Codec.h"

namespace realtime::wire {

namespace {

using Packer = msgpack::packer<Sink>;

// Returns false so that a check can set the error and leave its function in one statement.
bool Fail(Error& error, ErrorCode code, std::string message) {
    error = Error{code, std::move(message)};
    return false;
}

// Appends four raw bytes, high byte first, as ext body without any header. The caller must already
// have written an ext header whose length counts these bytes, or the reader will lose its place in
// the stream.
void PutBE32(Packer& pk, uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    pk.pack_ext_body(b, 4);
}

// Copies the bit pattern instead of converting the number, so NaN payloads and negative zero
// survive the trip.
void PutFloat(Packer& pk, float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutBE32(pk, bits);
}

// Needs four readable bytes at p; callers check the payload size first. Going through uint8_t
// matters where char is signed, since a byte such as 0xff would otherwise sign-extend and
// overwrite the higher bytes.
uint32_t GetBE32(const char* p) {
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

float GetFloat(const char* p) {
    const uint32_t bits = GetBE32(p);
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Bytes msgpack spends on a string header: one up to length 31, then two, three or five as the
// length field grows to 8, 16 and 32 bits. It must agree with the form pack_str picks, because the
// TextArray case adds these sizes up before writing anything.
size_t StrHeaderSize(size_t length) { return length < 32 ? 1 : length < 256 ? 2 : length < 65536 ? 3 : 5; }
// Arrays have no form with an 8-bit count, so the header goes from one byte at 15 items straight
// to three at 16.
size_t ArrayHeaderSize(size_t count) { return count < 16 ? 1 : count < 65536 ? 3 : 5; }

// The length is tested before the UTF-8 scan, so an oversized text is refused without being
// walked. A text of exactly maxBytes passes.
bool CheckText(const std::string& text, size_t maxBytes, const char* what, Error& error) {
    if (text.size() > maxBytes)
        return Fail(error, ErrorCode::TextTooLong,
                    fmt::format("{} of {} bytes exceeds {}", what, text.size(), maxBytes));
    if (!base::Utf8::IsValid(text))
        return Fail(error, ErrorCode::InvalidUtf8, fmt::format("{} is not valid UTF-8", what));
    return true;
}

bool CheckCount(size_t count, const CodecLimits& limits, const char* what, Error& error) {
    if (count > limits.maxContainerEntries) {
        return Fail(error, ErrorCode::TooManyElements,
                    fmt::format("{} of {} entries exceeds {}", what, count, limits.maxContainerEntries));
    }
    return true;
}

// Takes the level of the container being entered, which is why callers pass depth + 1. With
// maxDepth 2, a table inside one other container has level 2 and passes, while one more level
// fails.
bool CheckDepth(int depth, const CodecLimits& limits, Error& error) {
    if (depth > limits.maxDepth)
        return Fail(error, ErrorCode::TooDeep, fmt::format("tables nested deeper than {}", limits.maxDepth));
    return true;
}

// Runs while the recursion unwinds, innermost container first, so the finished message reads from
// the outside in. A bad text at index 2 of an array that is itself item 0 ends up as "[0] [2] text
// of ...".
void PrefixKey(Error& error, const std::string& key) { error.message = fmt::format("[{}] {}", key, error.message); }

}  // namespace

void WriteNil(Sink& sink) { Packer(sink).pack_nil(); }
void WriteBool(Sink& sink, bool v) { Packer(sink).pack(v); }
void WriteInt(Sink& sink, int64_t v) { Packer(sink).pack_int64(v); }
void WriteUInt(Sink& sink, uint64_t v) { Packer(sink).pack_uint64(v); }
// Applies no length limit and no UTF-8 check, unlike the Text case of WriteValue. The length must
// fit in 32 bits, the widest string header msgpack has.
void WriteStr(Sink& sink, std::string_view text) {
    Packer pk(sink);
    pk.pack_str(static_cast<uint32_t>(text.size()));
    pk.pack_str_body(text.data(), static_cast<uint32_t>(text.size()));
}
void WriteArrayHeader(Sink& sink, size_t count) { Packer(sink).pack_array(static_cast<uint32_t>(count)); }

// Writes the 0xca marker and the bits high byte first, bypassing the packer. 1.0f becomes ca 3f 80
// 00 00.
void WriteFloat32(Sink& sink, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    const char b[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                       static_cast<char>(bits >> 8), static_cast<char>(bits)};
    sink.write(b, 5);
}

void WriteFloat64(Sink& sink, double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    char b[9];
    b[0] = static_cast<char>(0xcb);
    // The shift runs from 56 for the first byte down to 0 for the last, which gives big-endian
    // order on any host.
    for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
    sink.write(b, 9);
}

// Here depth counts the containers around the table, so the table itself sits at depth + 1, and so
// do its values' surroundings. Entries go out in the iteration order of the Hashtable.
bool WriteTable(Sink& sink, const Hashtable& table, const CodecLimits& limits, int depth, Error& error) {
    if (!CheckDepth(depth + 1, limits, error) || !CheckCount(table.size(), limits, "table", error)) return false;
    Packer pk(sink);
    // The header promises the entry count before the entries are known to be valid. If a key or
    // value fails later, the sink holds a map that is cut short.
    pk.pack_map(static_cast<uint32_t>(table.size()));
    for (const auto& [key, value] : table) {
        if (key.isInt()) {
            // Integer keys use the plain msgpack form even beyond int32, because ReadTable accepts
            // the whole int64 range for keys. The int32 limit applies to values only.
            pk.pack_int64(key.intKey());
        } else {
            const std::string& text = key.textKey();
            if (!CheckText(text, limits.maxKeyBytes, "key", error)) return false;
            pk.pack_str(static_cast<uint32_t>(text.size()));
            pk.pack_str_body(text.data(), static_cast<uint32_t>(text.size()));
        }
        // The nested call makes its own packer on the same sink. Packers keep no buffer of their
        // own, so the bytes still land in call order.
        if (!WriteValue(sink, value, limits, depth + 1, error)) {
            PrefixKey(error, key.ToString());
            return false;
        }
    }
    return true;
}

// Picks one wire form per type so that ReadValueInto can restore the exact type. Containers pass
// depth + 1 to their items.
bool WriteValue(Sink& sink, const Value& v, const CodecLimits& limits, int depth, Error& error) {
    Packer pk(sink);
    switch (v.type()) {
    case ValueType::Nil: pk.pack_nil(); return true;
    case ValueType::Bool: pk.pack(*v.TryGet<bool>()); return true;
    // A plain integer would come back as Int32, so a byte is wrapped in a one-byte ext. The value
    // 5 takes three bytes: the fixext header, the type and 05.
    case ValueType::Byte: {
        const char b = static_cast<char>(*v.TryGet<uint8_t>());
        pk.pack_ext(1, static_cast<int8_t>(ExtType::Byte));
        pk.pack_ext_body(&b, 1);
        return true;
    }
    case ValueType::Int16: {
        // Going through uint16_t keeps the two's complement bits for the shifts: -2 becomes 0xfffe
        // and is written as ff fe.
        const auto u = static_cast<uint16_t>(*v.TryGet<int16_t>());
        const char b[2] = {static_cast<char>(u >> 8), static_cast<char>(u)};
        pk.pack_ext(2, static_cast<int8_t>(ExtType::Int16));
        pk.pack_ext_body(b, 2);
        return true;
    }
    // Uses the shortest integer form, so 5 is a single byte. The reader doesn't look at the width,
    // because plain integers within range all become Int32.
    case ValueType::Int32: pk.pack_int32(*v.TryGet<int32_t>()); return true;
    case ValueType::Int64: {
        const auto u = static_cast<uint64_t>(*v.TryGet<int64_t>());
        pk.pack_ext(8, static_cast<int8_t>(ExtType::Int64));
        // The upper half goes first, which makes the two 32-bit writes one big-endian 64-bit
        // number.
        PutBE32(pk, static_cast<uint32_t>(u >> 32));
        PutBE32(pk, static_cast<uint32_t>(u));
        return true;
    }
    case ValueType::Float32: WriteFloat32(sink, *v.TryGet<float>()); return true;
    case ValueType::Float64: WriteFloat64(sink, *v.TryGet<double>()); return true;
    case ValueType::Text: {
        const std::string& s = *v.TryGet<std::string>();
        if (!CheckText(s, limits.maxTextBytes, "text", error)) return false;
        pk.pack_str(static_cast<uint32_t>(s.size()));
        pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
        return true;
    }
    case ValueType::Bytes: {
        const Bytes& b = *v.TryGet<Bytes>();
        if (b.size() > limits.maxBytesLength) {
            return Fail(error, ErrorCode::TooManyElements,
                        fmt::format("bytes of length {} exceeds {}", b.size(), limits.maxBytesLength));
        }
        pk.pack_bin(static_cast<uint32_t>(b.size()));
        pk.pack_bin_body(reinterpret_cast<const char*>(b.data()), static_cast<uint32_t>(b.size()));
        return true;
    }
    case ValueType::Vector3: {
        const Vector3& x = *v.TryGet<Vector3>();
        // The length 12 covers exactly the three floats that follow. ReadExt picks them up by
        // offset, so their order is part of the format.
        pk.pack_ext(12, static_cast<int8_t>(ExtType::Vector3));
        PutFloat(pk, x.x);
        PutFloat(pk, x.y);
        PutFloat(pk, x.z);
        return true;
    }
    case ValueType::Quaternion: {
        const Quaternion& q = *v.TryGet<Quaternion>();
        pk.pack_ext(16, static_cast<int8_t>(ExtType::Quaternion));
        PutFloat(pk, q.x);
        PutFloat(pk, q.y);
        PutFloat(pk, q.z);
        // w goes last, at offset 12, where ReadExt expects it.
        PutFloat(pk, q.w);
        return true;
    }
    case ValueType::Int32Array: {
        const auto& items = *v.TryGet<std::vector<int32_t>>();
        if (!CheckCount(items.size(), limits, "int array", error)) return false;
        // The item count isn't stored; the reader gets it by dividing the ext length by 4. Three
        // ints make a 12-byte ext, and an empty array is an ext of length 0.
        pk.pack_ext(items.size() * 4, static_cast<int8_t>(ExtType::Int32Array));
        for (int32_t i : items) PutBE32(pk, static_cast<uint32_t>(i));
        return true;
    }
    case ValueType::Float32Array: {
        const auto& items = *v.TryGet<std::vector<float>>();
        if (!CheckCount(items.size(), limits, "float array", error)) return false;
        pk.pack_ext(items.size() * 4, static_cast<int8_t>(ExtType::Float32Array));
        for (float f : items) PutFloat(pk, f);
        return true;
    }
    case ValueType::TextArray: {
        const auto& items = *v.TryGet<std::vector<std::string>>();
        if (!CheckCount(items.size(), limits, "text array", error)) return false;
        // An ext header states its length up front, so a first pass adds up the exact size of the
        // nested msgpack array. For "a" and "bc" that is 1 for the array header, 2 and 3 for the
        // strings, 6 in all. This pass also does the text checks, so a bad item fails before this
        // value writes a byte.
        size_t payload = ArrayHeaderSize(items.size());
        for (const std::string& s : items) {
            if (!CheckText(s, limits.maxTextBytes, "text array item", error)) return false;
            payload += StrHeaderSize(s.size()) + s.size();
        }
        pk.pack_ext(payload, static_cast<int8_t>(ExtType::TextArray));
        // From here on the bytes must match the computed payload exactly; a different header form
        // would shift everything after this ext.
        pk.pack_array(static_cast<uint32_t>(items.size()));
        for (const std::string& s : items) {
            pk.pack_str(static_cast<uint32_t>(s.size()));
            pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
        }
        return true;
    }
    case ValueType::ValueArray: {
        const auto& items = *v.TryGet<ValueArray>();
        // An empty array still counts as a level and can fail the depth check.
        if (!CheckDepth(depth + 1, limits, error) || !CheckCount(items.size(), limits, "array", error)) return false;
        pk.pack_array(static_cast<uint32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            if (!WriteValue(sink, items[i], limits, depth + 1, error)) {
                PrefixKey(error, fmt::format("{}", i));
                return false;
            }
        }
        return true;
    }
    // Passes depth unchanged because WriteTable adds the table's own level.
    case ValueType::Hashtable: return WriteTable(sink, *v.TryGet<Hashtable>(), limits, depth, error);
    }
    // Reached only when the type matches none of the cases, since all of them return.
    return Fail(error, ErrorCode::InvalidArgument, "unknown value type");
}

namespace {

// The readers below check everything and build the Value only when given somewhere to put it (out not null).

bool ReadText(const Node& node, size_t maxBytes, const char* what, std::string* out, Error& error) {
    // node.bytes is a view into the parsed buffer, and assign copies it, so the resulting string
    // doesn't depend on that buffer.
    if (node.bytes.size() > maxBytes) {
        return Fail(error, ErrorCode::TextTooLong,
                    fmt::format("{} of {} bytes exceeds {}", what, node.bytes.size(), maxBytes));
    }
    if (!base::Utf8::IsValid(node.bytes))
        return Fail(error, ErrorCode::InvalidUtf8, fmt::format("{} is not valid UTF-8", what));
    if (out) out->assign(node.bytes);
    return true;
}

// Must run before the payload is read by offset, as the fixed-size readers do no bounds checks of
// their own.
bool ExpectSize(const Node& node, size_t size, const char* what, Error& error) {
    if (node.bytes.size() != size) {
        return Fail(error, ErrorCode::Malformed,
                    fmt::format("{} ext of {} bytes, expected {}", what, node.bytes.size(), size));
    }
    return true;
}

// The ext type decides the result type, and each fixed-size case demands the exact length that
// WriteValue produces.
bool ReadExt(const Node& node, const CodecLimits& limits, Value* out, Error& error) {
    const char* p = node.bytes.data();
    switch (static_cast<ExtType>(node.extType)) {
    case ExtType::Byte:
        if (!ExpectSize(node, 1, "byte", error)) return false;
        if (out) *out = Value(static_cast<uint8_t>(p[0]));
        return true;
    case ExtType::Int16:
        if (!ExpectSize(node, 2, "int16", error)) return false;
        // The casts to uint8_t stop sign extension before the bytes are joined: ff fe gives
        // 0xfffe, which becomes -2 as int16_t.
        if (out)
            *out = Value(static_cast<int16_t>(
                    static_cast<uint16_t>((static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]))));
        return true;
    case ExtType::Int64: {
        if (!ExpectSize(node, 8, "int64", error)) return false;
        const uint64_t u = (uint64_t{GetBE32(p)} << 32) | GetBE32(p + 4);
        if (out) *out = Value(static_cast<int64_t>(u));
        return true;
    }
    case ExtType::Vector3:
        if (!ExpectSize(node, 12, "vector3", error)) return false;
        if (out) *out = Value(Vector3{GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)});
        return true;
    case ExtType::Quaternion:
        if (!ExpectSize(node, 16, "quaternion", error)) return false;
        if (out) *out = Value(Quaternion{GetFloat(p), GetFloat(p + 4), GetFloat(p + 8), GetFloat(p + 12)});
        return true;
    case ExtType::Int32Array:
    case ExtType::Float32Array: {
        // Both array types share the length and count checks; this flag picks the wording and the
        // element type.
        const bool isInt = node.extType == static_cast<int8_t>(ExtType::Int32Array);
        if (node.bytes.size() % 4 != 0) {
            return Fail(error, ErrorCode::Malformed,
                        fmt::format("{} array ext of {} bytes is not a multiple of 4", isInt ? "int" : "float",
                                    node.bytes.size()));
        }
        const size_t count = node.bytes.size() / 4;
        if (!CheckCount(count, limits, isInt ? "int array" : "float array", error)) return false;
        // Every bit pattern is a valid int or float, so a pure check has nothing left to look at
        // once the count has passed.
        if (!out) return true;
        if (isInt) {
            std::vector<int32_t> items(count);
            for (size_t i = 0; i < count; ++i) items[i] = static_cast<int32_t>(GetBE32(p + 4 * i));
            *out = Value(std::move(items));
        } else {
            std::vector<float> items(count);
            for (size_t i = 0; i < count; ++i) items[i] = GetFloat(p + 4 * i);
            *out = Value(std::move(items));
        }
        return true;
    }
    case ExtType::TextArray: {
        Tree tree;
        // Depth 1 admits the outer array and nothing nested in it; even an empty inner array fails
        // to parse.
        const ParseLimits innerLimits{1, limits.maxContainerEntries};
        const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p), node.bytes.size());
        if (auto parsed = tree.Parse(bytes, innerLimits); !parsed) {
            error = parsed.error();
            error.message = "text array ext: " + error.message;
            return false;
        }
        const Node& inner = tree.root();
        // A map at the top gets through the parse, so the kind needs its own test.
        if (inner.kind != Node::Kind::Array)
            return Fail(error, ErrorCode::WrongType, "text array ext does not hold an array");
        // Stays empty when only checking. The loop then passes null instead of an element address
        // and never indexes it.
        std::vector<std::string> items(out ? inner.items.size() : 0);
        for (size_t i = 0; i < inner.items.size(); ++i) {
            if (inner.items[i].kind != Node::Kind::Str) {
                return Fail(error, ErrorCode::WrongType,
                            fmt::format("text array item {} is {}", i, ToString(inner.items[i].kind)));
            }
            if (!ReadText(inner.items[i], limits.maxTextBytes, "text array item", out ? &items[i] : nullptr, error))
                return false;
        }
        if (out) *out = Value(std::move(items));
        return true;
    }
    }
    return Fail(error, ErrorCode::WrongType, fmt::format("unknown ext type {}", node.extType));
}

}  // namespace

// Checks that fail before Clear leave out as it was; a failure inside the loop leaves the entries
// read so far in it.
bool ReadTable(const Node& node, const CodecLimits& limits, int depth, Hashtable& out, Error& error) {
    if (node.kind != Node::Kind::Map)
        return Fail(error, ErrorCode::WrongType, fmt::format("expected a table, got {}", ToString(node.kind)));
    if (!CheckDepth(depth + 1, limits, error)) return false;
    // A map node lists keys and values alternately, with entry i at positions 2i and 2i + 1, so
    // the limit applies to half the number of items.
    const size_t count = node.items.size() / 2;
    if (!CheckCount(count, limits, "table", error)) return false;
    out.Clear();
    for (size_t i = 0; i < count; ++i) {
        const Node& k = node.items[2 * i];
        std::optional<HashKey> key;
        if (k.kind == Node::Kind::UInt) {
            // HashKey holds signed 64-bit integers, so a larger unsigned key would turn negative
            // in the cast and could collide with a real negative key.
            if (k.uint > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return Fail(error, ErrorCode::OutOfRange, "table key above the int64 range");
            key.emplace(static_cast<int64_t>(k.uint));
        } else if (k.kind == Node::Kind::NInt) {
            key.emplace(k.sint);
        } else if (k.kind == Node::Kind::Str) {
            std::string text;
            if (!ReadText(k, limits.maxKeyBytes, "key", &text, error)) return false;
            key.emplace(std::move(text));
        } else {
            return Fail(error, ErrorCode::WrongType,
                        fmt::format("table key must be an integer or a text, got {}", ToString(k.kind)));
        }
        // Declared inside the loop so that each entry starts from a fresh Value.
        Value value;
        if (!ReadValue(node.items[2 * i + 1], limits, depth + 1, value, error)) {
            PrefixKey(error, key->ToString());
            return false;
        }
        // Insert refuses a key it already holds. Integer keys are compared after widening, so 5
        // sent in one byte and 5 sent in three bytes are duplicates. The key is passed without a
        // move because the message still needs it.
        if (!out.Insert(*key, std::move(value)))
            return Fail(error, ErrorCode::DuplicateKey, fmt::format("duplicate table key {}", key->ToString()));
    }
    return true;
}

namespace {

// Assigns *out only after the whole node has passed its checks, so a failed read leaves the target
// as it was.
bool ReadValueInto(const Node& node, const CodecLimits& limits, int depth, Value* out, Error& error) {
    switch (node.kind) {
    case Node::Kind::Nil:
        if (out) *out = Value();
        return true;
    case Node::Kind::Bool:
        if (out) *out = Value(node.boolean);
        return true;
    case Node::Kind::UInt:
        // 2147483647 is the largest plain integer accepted; 2147483648 has to come as an Int64
        // ext.
        if (node.uint > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return Fail(error, ErrorCode::OutOfRange, "plain integer outside int32 (int64 travels as ext 3)");
        if (out) *out = Value(static_cast<int32_t>(node.uint));
        return true;
    case Node::Kind::NInt:
        // Only the lower bound needs a test, because the parser uses NInt for negative numbers
        // only.
        if (node.sint < std::numeric_limits<int32_t>::min())
            return Fail(error, ErrorCode::OutOfRange, "plain integer outside int32 (int64 travels as ext 3)");
        if (out) *out = Value(static_cast<int32_t>(node.sint));
        return true;
    case Node::Kind::Float32:
        if (out) *out = Value(node.f32);
        return true;
    case Node::Kind::Float64:
        if (out) *out = Value(node.f64);
        return true;
    case Node::Kind::Str: {
        // Skips the temporary string when only checking.
        if (!out) return ReadText(node, limits.maxTextBytes, "text", nullptr, error);
        std::string text;
        if (!ReadText(node, limits.maxTextBytes, "text", &text, error)) return false;
        *out = Value(std::move(text));
        return true;
    }
    case Node::Kind::Bin:
        if (node.bytes.size() > limits.maxBytesLength) {
            return Fail(error, ErrorCode::TooManyElements,
                        fmt::format("bytes of length {} exceeds {}", node.bytes.size(), limits.maxBytesLength));
        }
        if (out) *out = Value(Bytes(node.bytes.begin(), node.bytes.end()));
        return true;
    case Node::Kind::Ext: return ReadExt(node, limits, out, error);
    case Node::Kind::Array: {
        if (!CheckDepth(depth + 1, limits, error) || !CheckCount(node.items.size(), limits, "array", error))
            return false;
        // Sized once and never grown, so the element addresses handed to the recursive calls stay
        // valid.
        ValueArray items(out ? node.items.size() : 0);
        for (size_t i = 0; i < node.items.size(); ++i) {
            if (!ReadValueInto(node.items[i], limits, depth + 1, out ? &items[i] : nullptr, error)) {
                PrefixKey(error, fmt::format("{}", i));
                return false;
            }
        }
        if (out) *out = Value(std::move(items));
        return true;
    }
    case Node::Kind::Map: {
        // Duplicate keys are found by building the table, also when only checking.
        Hashtable table;
        // ReadTable adds the table's level itself, so depth goes through unchanged.
        if (!ReadTable(node, limits, depth, table, error)) return false;
        if (out) *out = Value(std::move(table));
        return true;
    }
    }
    return Fail(error, ErrorCode::Malformed, "unknown node");
}

}  // namespace

bool ReadValue(const Node& node, const CodecLimits& limits, int depth, Value& out, Error& error) {
    return ReadValueInto(node, limits, depth, &out, error);
}

bool CheckValue(const Node& node, const CodecLimits& limits, int depth, Error& error) {
    return ReadValueInto(node, limits, depth, nullptr, error);
}

}  // namespace realtime::wire
