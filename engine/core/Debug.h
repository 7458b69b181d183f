#pragma once
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace engine {

enum class LogLevel { Trace, Debug, Info, Warning, Error, Off };
const char* ToString(LogLevel level);
/// Parses "trace", "debug", "info", "warning"/"warn", "error", "off"; Info for anything else.
LogLevel ParseLogLevel(std::string_view text);

/// Logging to the current world's log (tagged with the world's name).
struct Debug {
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    template <class... Args>
    static void LogFormat(fmt::format_string<Args...> format, Args&&... args) {
        Log(fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void LogWarningFormat(fmt::format_string<Args...> format, Args&&... args) {
        LogWarning(fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void LogErrorFormat(fmt::format_string<Args...> format, Args&&... args) {
        LogError(fmt::format(format, std::forward<Args>(args)...));
    }
};

}  // namespace engine
