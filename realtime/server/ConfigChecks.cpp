/*
 * Shared checks that append readable problems to a caller's list instead of stopping at the first,
 * so one pass can report several bad fields. A valid value adds nothing, and entries already in
 * the list are kept.
 */
#include "realtime/server/ConfigChecks.h"

#include <cmath>

#include <fmt/format.h>

#include "realtime/transport/HostPort.h"

namespace realtime {

void CheckNumber(std::vector<std::string>& problems, const char* field, double value, double low, double high,
                 const char* unit) {
    // NaN compares false with both bounds and would pass the range test alone, hence the finite
    // check. The bounds themselves are allowed.
    if (!std::isfinite(value) || value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be {} in [{}, {}]", field, value, unit, low, high));
}

void CheckCount(std::vector<std::string>& problems, const char* field, size_t value, size_t low, size_t high) {
    if (value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be in [{}, {}]", field, value, low, high));
}

void CheckListenAddress(std::vector<std::string>& problems, const std::string& bindHost, uint16_t port) {
    if (bindHost.empty())
        problems.push_back("bindHost = '': must name an address (\"0.0.0.0\" for all)");
    else if (auto parsed = ParseHostPort(fmt::format("{}:{}", bindHost, port)); !parsed)
        problems.push_back(fmt::format("bindHost = '{}': {}", bindHost, parsed.error().message));
    // Tested apart from the host, so an empty host and a zero port are both reported.
    if (port == 0) problems.push_back("port = 0: must be a UDP port in [1, 65535]");
}

void CheckLogLevel(std::vector<std::string>& problems, const std::string& logLevel) {
    static constexpr const char* Levels[] = {"trace", "debug", "info",     "warn", "warning",
                                             "error", "err",   "critical", "off"};
    bool knownLevel = false;
    // The comparison is exact and case-sensitive: "warning" and "err" pass, "Warn" does not.
    for (const char* level : Levels) knownLevel = knownLevel || logLevel == level;
    if (!knownLevel)
        problems.push_back(
                fmt::format("logLevel = '{}': must be trace, debug, info, warn, error, critical or off", logLevel));
}

void AddNested(std::vector<std::string>& problems, const char* prefix, const std::vector<std::string>& found) {
    // With prefix "limits", "port = 0: ..." becomes "limits.port = 0: ...".
    for (const std::string& problem : found) problems.push_back(fmt::format("{}.{}", prefix, problem));
}

}  // namespace realtime
