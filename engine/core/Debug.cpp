/*
 * Sends log messages to the world that is current on the calling thread, and implements the
 * bounded history each world keeps of them. The Log methods all go through Write, which stores the
 * line in the world's LogHistory and then hands it to its logger. With no current world the
 * message goes to spdlog's default logger and no history records it.
 */
#include "engine/core/Debug.h"

#include <spdlog/spdlog.h>

#include "engine/core/LogHistory.h"
#include "engine/core/World.h"

namespace engine {

const char* ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Trace: return "trace";
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: return "off";
    }
    return "info";
}

// Matches exact lower-case text, so "Error" gives Info.
LogLevel ParseLogLevel(std::string_view text) {
    if (text == "trace") return LogLevel::Trace;
    if (text == "debug") return LogLevel::Debug;
    if (text == "warning" || text == "warn") return LogLevel::Warning;
    if (text == "error" || text == "err") return LogLevel::Error;
    if (text == "off") return LogLevel::Off;
    return LogLevel::Info;
}

namespace {
spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
    case LogLevel::Trace: return spdlog::level::trace;
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: return spdlog::level::off;
    }
    return spdlog::level::info;
}
}  // namespace

void Debug::Write(LogLevel level, std::string_view message) {
    World* world = World::currentOrNull();
    if (!world) {
        // The message is passed as an argument to "{}", so braces inside it are not read as format
        // fields.
        spdlog::log(ToSpd(level), "{}", message);
        return;
    }
    // Stored before the logger applies its level, so the history also holds lines that the output
    // filters out.
    world->logHistory().Add(level, std::string(message));
    world->logger().log(ToSpd(level), "{}", message);
}

void Debug::Log(std::string_view message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }

void LogHistory::Add(LogLevel level, std::string text) {
    // Without this exit a zero capacity would call pop_front on an empty deque.
    if (m_capacity == 0) return;
    if (m_lines.size() >= m_capacity) m_lines.pop_front();
    m_lines.push_back({level, std::move(text)});
}

bool LogHistory::Contains(std::string_view fragment, LogLevel level) const {
    for (const Line& line : m_lines)
        if (line.level >= level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Counts the exact level, whereas Contains accepts that level and above.
size_t LogHistory::Count(LogLevel level) const {
    size_t n = 0;
    for (const Line& line : m_lines)
        if (line.level == level) ++n;
    return n;
}

}  // namespace engine
