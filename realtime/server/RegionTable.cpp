/*
 * Builds the table of region codes and server addresses from JSON text or from a file, and answers
 * whether a code is served. LoadRegionTable reads the file and leaves all checking to
 * ParseRegionTable. Failures come back as InvalidConfig results.
 */
#include "realtime/server/RegionTable.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "realtime/protocol/Limits.h"
#include "realtime/transport/HostPort.h"

namespace realtime {

// The first bad entry fails the whole table, so a caller never gets part of one. An empty object
// is accepted, and AnswersRegion then says yes to every code.
Result<RegionTable> ParseRegionTable(std::string_view json) {
    nlohmann::json document;
    try {
        // The parser throws on bad text; the exception is turned into a Result here.
        document = nlohmann::json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::exception& e) {
        return Result<RegionTable>::Fail(ErrorCode::InvalidConfig, fmt::format("regions: not JSON ({})", e.what()));
    }
    if (!document.is_object())
        return Result<RegionTable>::Fail(ErrorCode::InvalidConfig,
                                         "regions: must be an object of region code to \"host:port\"");
    RegionTable table;
    for (const auto& [code, address] : document.items()) {
        // The length is counted in bytes, not characters.
        if (code.empty() || code.size() > MaxRegionCodeBytes)
            return Result<RegionTable>::Fail(
                    ErrorCode::InvalidConfig,
                    fmt::format("regions: code '{}' must have 1 to {} bytes", code, MaxRegionCodeBytes));
        if (!address.is_string())
            return Result<RegionTable>::Fail(
                    ErrorCode::InvalidConfig,
                    fmt::format("regions['{}']: the address must be a \"host:port\" text", code));
        const std::string text = address.get<std::string>();
        // Parsed only to check it; the table keeps the address as written.
        if (auto parsed = ParseHostPort(text); !parsed)
            return Result<RegionTable>::Fail(ErrorCode::InvalidConfig,
                                             fmt::format("regions['{}']: {}", code, parsed.error().message));
        table.emplace(code, text);
    }
    return table;
}

Result<RegionTable> LoadRegionTable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Result<RegionTable>::Fail(ErrorCode::InvalidConfig,
                                         fmt::format("regions file '{}' cannot be read", path));
    std::ostringstream text;
    // An empty file leaves the text empty, which ParseRegionTable then refuses as not JSON.
    text << file.rdbuf();
    if (file.bad())
        return Result<RegionTable>::Fail(ErrorCode::InvalidConfig,
                                         fmt::format("regions file '{}' cannot be read", path));
    auto table = ParseRegionTable(text.str());
    // Puts the path in front, since the parser's message does not know which file it came from.
    if (!table)
        return Result<RegionTable>::Fail(ErrorCode::InvalidConfig, fmt::format("{}: {}", path, table.error().message));
    return table;
}

bool AnswersRegion(const RegionTable& table, std::string_view code) {
    // The map compares std::string keys, so the view is copied into one for the lookup.
    return table.empty() || table.find(std::string(code)) != table.end();
}

}  // namespace realtime
