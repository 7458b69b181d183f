#pragma once
#include <string>
#include <utility>
#include <variant>

#include "realtime/protocol/ErrorCode.h"

namespace realtime {

/// A failure of the realtime layer: a code and a text for logs (never shown raw to players).
struct Error {
    ErrorCode code = ErrorCode::Unknown;
    std::string message;

    /// "Code: message".
    std::string ToString() const {
        std::string text = realtime::ToString(code);
        if (!message.empty()) {
            text += ": ";
            text += message;
        }
        return text;
    }
};

/// A value or an Error. Shared by protocol, transport, server and client (no exceptions cross them).
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_data(std::in_place_index<1>, std::move(error)) {}

    static Result Fail(ErrorCode code, std::string message = {}) { return Result(Error{code, std::move(message)}); }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; only valid when ok().
    T& value() & { return std::get<0>(m_data); }
    const T& value() const& { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    /// The error; only valid when !ok().
    const Error& error() const { return std::get<1>(m_data); }
    /// ErrorCode::Ok when ok(), else the error's code.
    ErrorCode code() const { return ok() ? ErrorCode::Ok : error().code; }

    T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_data;
};

/// Success without a value, or an Error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) {}

    static Result Ok() { return Result(); }
    static Result Fail(ErrorCode code, std::string message = {}) { return Result(Error{code, std::move(message)}); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error& error() const { return m_error; }
    ErrorCode code() const { return m_ok ? ErrorCode::Ok : m_error.code; }

private:
    Error m_error{ErrorCode::Ok, {}};
    bool m_ok = true;
};

} // namespace realtime
