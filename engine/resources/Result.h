#pragma once
#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace engine {

/// The error half of a Result: `return Failure("GameData.json: missing field \"Teams\"");`
struct ResultError {
    std::string message;
};
inline ResultError Failure(std::string message) { return {std::move(message)}; }

/// A value or an error text: what an I/O or parsing boundary returns instead of throwing.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(ResultError error) : m_error(std::move(error.message)) {
        if (m_error.empty()) m_error = "unknown error";
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    /// The value; only when ok().
    const T& value() const& {
        assert(ok());
        return *m_value;
    }
    T& value() & {
        assert(ok());
        return *m_value;
    }
    T&& value() && {
        assert(ok());
        return std::move(*m_value);
    }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    T valueOr(T fallback) const& { return ok() ? *m_value : std::move(fallback); }
    /// The error text; empty when ok().
    const std::string& error() const { return m_error; }

private:
    std::optional<T> m_value;
    std::string m_error;
};

/// A success without a value, or an error text.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(ResultError error) : m_error(std::move(error.message)), m_failed(true) {
        if (m_error.empty()) m_error = "unknown error";
    }
    static Result Success() { return {}; }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return m_error; }

private:
    std::string m_error;
    bool m_failed = false;
};

} // namespace engine
