#pragma once
// The field rules the payload writer and reader share: ranges, text sizes, counts, and the first error met.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/Utf8.h"
#include "realtime/protocol/Result.h"

namespace realtime {

/// How a payload lies in a Value: a table keyed by field name, or an array of the fields in order.
enum class PayloadShape : uint8_t { Table, Array };

class PayloadChecks {
public:
    explicit PayloadChecks(const char* root) : m_root(root) {}
    /// The first problem met, naming the field ("RemoteCall.v: ..."); Ok while there is none.
    const Error& error() const { return m_error; }

protected:
    bool Fail(ErrorCode code, const char* field, const std::string& detail) {
        if (m_error.code == ErrorCode::Ok)
            m_error = Error{code, *field ? fmt::format("{}.{}: {}", m_root, field, detail)
                                         : fmt::format("{}: {}", m_root, detail)};
        return false;
    }
    bool CheckInt(const char* name, int64_t v, int64_t lo, int64_t hi) {
        if (v < lo || v > hi)
            return Fail(ErrorCode::OutOfRange, name, fmt::format("{} is outside [{}, {}]", v, lo, hi));
        return true;
    }
    bool CheckText(const char* name, std::string_view text, size_t minBytes, size_t maxBytes) {
        if (text.size() < minBytes || text.size() > maxBytes)
            return Fail(ErrorCode::OutOfRange, name,
                        fmt::format("{} bytes is outside [{}, {}]", text.size(), minBytes, maxBytes));
        if (!base::Utf8::IsValid(text)) return Fail(ErrorCode::InvalidUtf8, name, "not valid UTF-8");
        return true;
    }
    bool CheckCount(const char* name, size_t count, size_t minCount, size_t maxCount) {
        if (count < minCount || count > maxCount)
            return Fail(ErrorCode::TooManyElements, name,
                        fmt::format("{} entries is outside [{}, {}]", count, minCount, maxCount));
        return true;
    }

private:
    const char* m_root;
    Error m_error{ErrorCode::Ok, {}};
};

}  // namespace realtime
