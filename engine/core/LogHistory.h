#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "engine/core/Debug.h"

namespace engine {

/// The last lines a world logged, kept for tests and the client's console.
class LogHistory {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    explicit LogHistory(size_t capacity = 512) : m_capacity(capacity) {}
    void Add(LogLevel level, std::string text);
    const std::deque<Line>& lines() const { return m_lines; }
    /// True when a line of at least `level` contains `fragment`.
    bool Contains(std::string_view fragment, LogLevel level = LogLevel::Trace) const;
    size_t Count(LogLevel level) const;
    void Clear() { m_lines.clear(); }

private:
    size_t m_capacity;
    std::deque<Line> m_lines;
};

}  // namespace engine
