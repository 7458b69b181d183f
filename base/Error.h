#pragma once
#include <ostream>
#include <string>
#include <utility>

#include "base/ErrorCode.h"

namespace base {

/// A failure: a code callers can branch on and a text for logs (never shown raw to players).
struct Error {
    ErrorCode code = ErrorCode::Unknown;
    std::string message;

    /// "Code: message", or just "Code" without a message.
    std::string ToString() const {
        std::string text = base::ToString(code);
        if (!message.empty()) {
            text += ": ";
            text += message;
        }
        return text;
    }
};

/// Writes ToString() (test failure messages print errors this way).
inline std::ostream& operator<<(std::ostream& os, const Error& error) { return os << error.ToString(); }

/// A failure described by its text: `return Failure("GameData.json: missing field \"Teams\"");`
/// An empty text becomes "unknown error", so a failure always says something.
inline Error Failure(std::string message, ErrorCode code = ErrorCode::Unknown) {
    if (message.empty()) message = "unknown error";
    return Error{code, std::move(message)};
}
/// A failure with a code: `return Failure(ErrorCode::InvalidArgument, "negative radius");`
inline Error Failure(ErrorCode code, std::string message) { return Failure(std::move(message), code); }
/// Passes an error on unchanged: `if (!loaded) return Failure(loaded.error());`
inline Error Failure(Error error) { return error; }

}  // namespace base
