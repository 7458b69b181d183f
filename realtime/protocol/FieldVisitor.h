/*
 * Gives the field visitors their common base: a path to the current field, range checks and one
 * stored error. A record's Visit calls a visitor method per field; a check that fails stores an
 * error with the path and returns false, which tells Visit to stop. The path must therefore still
 * be in place when a check fails, and be popped afterwards. FieldCounter goes through the same
 * Visit without checking, to learn how many entries the record's array header must announce.
 */
#pragma once
// Internal to realtime/protocol: the field rules the writer and the reader share, and the field counter.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "base/Utf8.h"
#include "realtime/protocol/Limits.h"
#include "realtime/protocol/Result.h"

namespace realtime::wire {

inline std::string RangeText(int64_t v, int64_t lo, int64_t hi) {
    return fmt::format("{} is outside [{}, {}]", v, lo, hi);
}

/// Keeps the path of the field being visited, for error texts such as "RoomJoined.players[2].nickName". Only
/// names and indices are kept (the text is made when an error needs it), so visiting allocates nothing.
class FieldPath {
public:
    // Only the pointer is kept, here and in Push, so names must outlive the path; string literals
    // do.
    explicit FieldPath(const char* root) : m_root(root) {}
    void Push(const char* name) { PushStep(Step{name, 0}); }
    void PushIndex(size_t i) { PushStep(Step{nullptr, i}); }
    void Pop() {
        if (m_depth > 0) --m_depth;
    }
    // With root "RoomJoined", Push("players") and PushIndex(2), Field("nickName") gives
    // "RoomJoined.players[2].nickName". An empty name gives the path of the enclosing step itself.
    std::string Field(const char* name) const {
        std::string path = m_root;
        for (size_t i = 0; i < std::min(m_depth, MaxSteps); ++i) {
            if (m_steps[i].name)
                path += fmt::format(".{}", m_steps[i].name);
            else
                path += fmt::format("[{}]", m_steps[i].index);
        }
        if (m_depth > MaxSteps) path += "...";
        if (*name) path += fmt::format(".{}", name);
        return path;
    }

private:
    struct Step {
        const char* name;  // null: a list index
        size_t index;
    };
    // Deeper than any record nests; steps beyond are counted, not named.
    static constexpr size_t MaxSteps = 16;

    // The depth also grows when the array is full, so that each Pop still matches its Push. At
    // depth 17 the first 16 steps are shown, then "...".
    void PushStep(Step step) {
        if (m_depth < MaxSteps) m_steps[m_depth] = step;
        ++m_depth;
    }

    const char* m_root;
    std::array<Step, MaxSteps> m_steps{};
    size_t m_depth = 0;
};

class VisitorBase {
public:
    VisitorBase(const CodecLimits& limits, const char* root) : m_limits(limits), m_path(root) {}
    const Error& error() const { return m_error; }

protected:
    // The first error wins, since later ones may only follow from it. The constant false lets a
    // check return the call directly.
    bool Fail(ErrorCode code, const char* field, const std::string& detail) {
        if (m_error.code == ErrorCode::Ok) m_error = Error{code, m_path.Field(field) + ": " + detail};
        return false;
    }
    // Sizes are bytes, not characters, and both bounds are inclusive. The length comes first, so
    // an oversized text is refused without scanning it for UTF-8.
    bool CheckText(const char* name, std::string_view text, size_t maxBytes, size_t minBytes) {
        if (text.size() > maxBytes)
            return Fail(ErrorCode::TextTooLong, name, fmt::format("{} bytes exceeds {}", text.size(), maxBytes));
        if (text.size() < minBytes)
            return Fail(ErrorCode::OutOfRange, name,
                        fmt::format("{} bytes, at least {} needed", text.size(), minBytes));
        if (!base::Utf8::IsValid(text)) return Fail(ErrorCode::InvalidUtf8, name, "not valid UTF-8");
        return true;
    }
    bool CheckCount(const char* name, size_t count, size_t maxCount) {
        if (count > maxCount)
            return Fail(ErrorCode::TooManyElements, name, fmt::format("{} entries exceeds {}", count, maxCount));
        return true;
    }
    // The 64-bit parameters hold every int32_t and uint32_t unchanged, so one check serves both:
    // 4294967295 stays positive instead of turning into -1.
    bool CheckInt(const char* name, int64_t v, int64_t lo, int64_t hi) {
        if (v < lo || v > hi) return Fail(ErrorCode::OutOfRange, name, RangeText(v, lo, hi));
        return true;
    }
    // Refuses NaN and both infinities.
    bool CheckDouble(const char* name, double v) {
        if (!std::isfinite(v)) return Fail(ErrorCode::OutOfRange, name, "not a finite number");
        return true;
    }
    // IsValid is looked up in the enum's own namespace when the template is instantiated, so an
    // enum used as a field needs an overload there.
    template <class E>
    bool CheckEnum(const char* name, E v) {
        if (!IsValid(v)) {
            return Fail(ErrorCode::OutOfRange, name,
                        fmt::format("{} is not a known value",
                                    static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(v))));
        }
        return true;
    }
    // Errors from the value codec arrive without the field's name; this puts the path in front
    // and, like Fail, keeps an earlier error.
    bool PrefixValueError(const char* name, Error& valueError) {
        if (m_error.code == ErrorCode::Ok)
            m_error = Error{valueError.code, m_path.Field(name) + ": " + valueError.message};
        return false;
    }

    // A reference, so the limits must outlive the visitor.
    const CodecLimits& m_limits;
    FieldPath m_path;
    Error m_error{ErrorCode::Ok, {}};
};

// Counts the fields of a record (array headers are written before the fields).
class FieldCounter {
public:
    size_t count = 0;
// Takes whatever arguments the real visitors take and returns true, so that Visit runs to its end.
// Nested structs, lists and optionals are not entered: a record with a text, a list of five and an
// absent optional counts 3. A new kind of field needs a line below as well.
#define HV_COUNT_FIELD(Method)                                                                                         \
    template <class... A>                                                                                              \
    bool Method(A&&...) {                                                                                              \
        ++count;                                                                                                       \
        return true;                                                                                                   \
    }
    HV_COUNT_FIELD(Bool)
    HV_COUNT_FIELD(UInt8)
    HV_COUNT_FIELD(Int)
    HV_COUNT_FIELD(UInt)
    HV_COUNT_FIELD(Double)
    HV_COUNT_FIELD(Enum)
    HV_COUNT_FIELD(Text)
    HV_COUNT_FIELD(Secret)
    HV_COUNT_FIELD(TextList)
    HV_COUNT_FIELD(IntList)
    HV_COUNT_FIELD(Table)
    HV_COUNT_FIELD(Any)
    HV_COUNT_FIELD(AnyOrEncoded)
    HV_COUNT_FIELD(Object)
    HV_COUNT_FIELD(List)
    HV_COUNT_FIELD(Optional)
#undef HV_COUNT_FIELD
};

// The object is not const because Visit hands out mutable references; counting changes nothing
// through them.
template <class T>
size_t FieldCount(T& object) {
    FieldCounter counter;
    object.Visit(counter);
    return counter.count;
}

}  // namespace realtime::wire
