/*
 * Turns a record into its wire form, checking each field just before its bytes go to the sink.
 * Struct writes an array header and then runs the record's Visit, which calls back into the
 * methods here; Object and List call Struct again for nested records. A failure stops the visit
 * but takes back nothing already written, so the sink's content is usable only when the outermost
 * call returned true. After false, error() tells which field was refused.
 */
#pragma once
// Internal to realtime/protocol: the field visitor that checks and writes a record.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "realtime/protocol/FieldVisitor.h"
#include "realtime/protocol/ValueCodec.h"

namespace realtime::wire {

// Checks every field and writes it.
class Writer : public VisitorBase {
public:
    // The sink is held by reference and must outlive the writer.
    Writer(Sink& sink, const CodecLimits& limits, const char* root) : VisitorBase(limits, root), m_sink(sink) {}

    bool Bool(const char*, bool& v) {
        wire::WriteBool(m_sink, v);
        return true;
    }
    // A field with a smaller range passes its own max: with 7, a value of 8 fails as "8 is outside
    // [0, 7]".
    bool UInt8(const char* name, uint8_t& v, uint8_t max = 255) {
        if (!CheckInt(name, v, 0, max)) return false;
        wire::WriteUInt(m_sink, v);
        return true;
    }
    bool Int(const char* name, int32_t& v, int32_t lo, int32_t hi) {
        if (!CheckInt(name, v, lo, hi)) return false;
        wire::WriteInt(m_sink, v);
        return true;
    }
    bool UInt(const char* name, uint32_t& v, uint32_t lo, uint32_t hi) {
        if (!CheckInt(name, v, lo, hi)) return false;
        wire::WriteUInt(m_sink, v);
        return true;
    }
    bool Double(const char* name, double& v) {
        if (!CheckDouble(name, v)) return false;
        wire::WriteFloat64(m_sink, v);
        return true;
    }
    // The number is written, not the name, so renaming an enumerator leaves the wire form alone
    // while renumbering it changes it.
    template <class E>
    bool Enum(const char* name, E& v) {
        if (!CheckEnum(name, v)) return false;
        wire::WriteUInt(m_sink, static_cast<uint64_t>(static_cast<std::underlying_type_t<E>>(v)));
        return true;
    }
    bool Text(const char* name, std::string& v, size_t maxBytes, size_t minBytes = 0) {
        if (!CheckText(name, v, maxBytes, minBytes)) return false;
        PackStr(v);
        return true;
    }
    // Same bytes as Text; the separate name lets a logging visitor mask the field.
    bool Secret(const char* name, std::string& v, size_t maxBytes) { return Text(name, v, maxBytes); }
    // The count is checked before the header, which already promises that many entries. A bad
    // entry is reported under the list's name, without its index.
    bool TextList(const char* name, std::vector<std::string>& v, size_t maxCount, size_t maxBytes,
                  size_t minBytes = 0) {
        if (!CheckCount(name, v.size(), maxCount)) return false;
        wire::WriteArrayHeader(m_sink, v.size());
        for (const std::string& s : v) {
            if (!CheckText(name, s, maxBytes, minBytes)) return false;
            PackStr(s);
        }
        return true;
    }
    bool IntList(const char* name, std::vector<int32_t>& v, size_t maxCount, int32_t lo, int32_t hi) {
        if (!CheckCount(name, v.size(), maxCount)) return false;
        wire::WriteArrayHeader(m_sink, v.size());
        for (int32_t i : v) {
            if (!CheckInt(name, i, lo, hi)) return false;
            wire::WriteInt(m_sink, i);
        }
        return true;
    }
    bool Table(const char* name, Hashtable& v) {
        Error valueError;
        if (!wire::WriteTable(m_sink, v, m_limits, 0, valueError)) return PrefixValueError(name, valueError);
        return true;
    }
    /// Any, or the value's encoding as a reader made with keepEncoded left it (checked under the same limits).
    bool AnyOrEncoded(const char* name, Value& v, std::span<const uint8_t>& encoded) {
        // An encoded value takes at least one byte, so an empty span can only mean that there is
        // no ready encoding.
        if (encoded.empty()) return Any(name, v);
        // The bytes are copied as they are and v is ignored. The span owns nothing, so the buffer
        // behind it must still be alive here.
        m_sink.write(reinterpret_cast<const char*>(encoded.data()), encoded.size());
        return true;
    }
    // With a maximum, the value is first encoded into a scratch sink to learn its size, so an
    // oversized one never reaches the real sink. For 4096, a size of 4096 passes and 4097 fails.
    // Zero skips this extra pass.
    bool Any(const char* name, Value& v, size_t maxEncodedBytes = 0) {
        Error valueError;
        if (maxEncodedBytes != 0) {
            Sink counter;
            if (!wire::WriteValue(counter, v, m_limits, 0, valueError)) return PrefixValueError(name, valueError);
            if (counter.size() > maxEncodedBytes) {
                return Fail(ErrorCode::TooManyElements, name,
                            fmt::format("encoded size {} exceeds {}", counter.size(), maxEncodedBytes));
            }
        }
        if (!wire::WriteValue(m_sink, v, m_limits, 0, valueError)) return PrefixValueError(name, valueError);
        return true;
    }
    template <class T>
    bool Object(const char* name, T& v) {
        m_path.Push(name);
        const bool ok = Struct(v);
        // Popping after a failure is fine too: the error text was made while the name was still on
        // the path.
        m_path.Pop();
        return ok;
    }
    template <class T>
    bool List(const char* name, std::vector<T>& v, size_t maxCount) {
        if (!CheckCount(name, v.size(), maxCount)) return false;
        wire::WriteArrayHeader(m_sink, v.size());
        m_path.Push(name);
        for (size_t i = 0; i < v.size(); ++i) {
            // The index makes an error point at one element, as in "players[2].nickName".
            m_path.PushIndex(i);
            const bool ok = Struct(v[i]);
            m_path.Pop();
            if (!ok) return false;
        }
        m_path.Pop();
        return true;
    }
    // An absent value still fills its slot with nil, so the fields after it keep their positions.
    // FieldCounter counts one entry either way, so inner must write exactly one value.
    template <class T, class F>
    bool Optional(const char*, std::optional<T>& v, F&& inner) {
        if (!v) {
            wire::WriteNil(m_sink);
            return true;
        }
        return inner(*this, *v);
    }

    /// Writes a nested struct: an array of its fields.
    template <class T>
    bool Struct(T& v) {
        // The header precedes the fields and needs their number, so Visit runs twice: once to
        // count, once to write. Both runs must call the same fields, or the header would be wrong.
        wire::WriteArrayHeader(m_sink, FieldCount(v));
        return v.Visit(*this);
    }

private:
    void PackStr(const std::string& s) { wire::WriteStr(m_sink, s); }

    Sink& m_sink;
};

}  // namespace realtime::wire
