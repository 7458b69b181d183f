#pragma once
#include <cassert>
#include <optional>
#include <string>
#include <utility>

#include "base/Error.h"

namespace base {

/// A value or an Error: what an I/O, parsing or network boundary returns instead of throwing.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(Failed(std::move(error))) {}

    static Result Fail(ErrorCode code, std::string message = {}) { return Result(Error{code, std::move(message)}); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    /// The value; only when ok().
    T& value() & {
        assert(ok());
        return *m_value;
    }
    const T& value() const& {
        assert(ok());
        return *m_value;
    }
    T&& value() && {
        assert(ok());
        return std::move(*m_value);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T valueOr(T fallback) const& { return ok() ? *m_value : std::move(fallback); }

    /// The error; code Ok and no message when ok().
    const Error& error() const { return m_error; }
    /// ErrorCode::Ok when ok(), else the error's code.
    ErrorCode code() const { return m_error.code; }

private:
    // A failure always carries a failing code, so code() tells success from failure like ok() does.
    static Error Failed(Error error) {
        if (error.code == ErrorCode::Ok) error.code = ErrorCode::Unknown;
        return error;
    }

    std::optional<T> m_value;
    Error m_error{ErrorCode::Ok, {}};
};

/// Success without a value, or an Error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) {
        if (m_error.code == ErrorCode::Ok) m_error.code = ErrorCode::Unknown;
    }

    static Result Ok() { return Result(); }
    static Result Fail(ErrorCode code, std::string message = {}) { return Result(Error{code, std::move(message)}); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    /// The error; code Ok and no message when ok().
    const Error& error() const { return m_error; }
    ErrorCode code() const { return m_error.code; }

private:
    Error m_error{ErrorCode::Ok, {}};
    bool m_ok = true;
};

}  // namespace base
