/*
 * Converts the bot score table to one line of text and back. Formatting ends each record with a
 * bar and parts its fields with commas; parsing splits on the same two characters, bars first,
 * then checks every field before a record is kept. A bad piece costs only itself.
 */
#include "game/bots/BotsStats.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/core/Debug.h"

namespace game {

namespace {

// Keeps empty pieces, so "a,,b" gives three and an empty text gives one. The views point into the
// given text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The whole text must be the number: "12x" stops at the x and fails, although out already holds
// 12.
bool ParseInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Formatting does not check names: "A,B" would add a seventh field, and the parser would drop that
// record.
bool IsTableSafeName(std::string_view name) {
    return !name.empty() && name.find_first_of(",|") == std::string_view::npos;
}

std::string FormatBotsTable(const std::vector<BotsStats>& table) {
    std::string text;
    for (const BotsStats& s : table)
        text += fmt::format("{},{},{},{},{},{}|", s.Name, s.Kills, s.Deaths, s.Score, static_cast<int>(s.Team),
                            s.ViewID);
    return text;
}

std::vector<BotsStats> ParseBotsTable(std::string_view text) {
    std::vector<BotsStats> table;
    for (std::string_view piece : Split(text, '|')) {
        // The closing bar of the last record leaves an empty piece, which is no error.
        if (piece.empty()) continue;
        const std::vector<std::string_view> fields = Split(piece, ',');
        BotsStats record;
        int team = -1;
        const bool ok = fields.size() == 6 && !fields[0].empty() && ParseInt(fields[1], record.Kills) &&
                        ParseInt(fields[2], record.Deaths) && ParseInt(fields[3], record.Score) &&
                        ParseInt(fields[4], team) && TeamFromInt(team).has_value() &&
                        ParseInt(fields[5], record.ViewID);
        if (!ok) {
            engine::Debug::LogWarningFormat("Bot table piece \"{}\" skipped: not a valid record.", piece);
            continue;
        }
        record.Name = std::string(fields[0]);
        // Dereferencing is sound here because ok already required a valid team.
        record.Team = *TeamFromInt(team);
        table.push_back(std::move(record));
    }
    return table;
}

}  // namespace game
