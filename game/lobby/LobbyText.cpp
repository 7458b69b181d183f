/*
 * Cleans text by decoding it one code point at a time, so a cut never splits a character. Display
 * takes another player's text down the whole path: Normalise filters, trims and cuts it through
 * FirstCodePoints, then the result is escaped.
 */
#include "game/lobby/LobbyText.h"

#include <cctype>

#include "base/Utf8.h"
#include "engine/ui/RichText.h"

namespace game {

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

}  // namespace

std::string LobbyText::Normalise(std::string_view typed, size_t maxLength) {
    std::string kept;
    size_t pos = 0;
    while (pos < typed.size()) {
        char32_t c = 0;
        const size_t length = base::Utf8::Decode(typed, pos, c);
        if (length == 0) {
            ++pos;  // a malformed byte
            continue;
        }
        pos += length;
        if (!IsControl(c)) base::Utf8::Append(kept, c);
    }
    const size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    // Trimming before the cut keeps leading spaces from using up the length. The cut can expose a
    // space again: "abc def" at 4 gives "abc ", then "abc".
    std::string out = FirstCodePoints(kept, maxLength);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string LobbyText::FirstCodePoints(std::string_view text, size_t count) {
    size_t pos = 0;
    for (size_t n = 0; n < count && pos < text.size(); ++n) {
        char32_t c = 0;
        const size_t length = base::Utf8::Decode(text, pos, c);
        pos += length == 0 ? 1 : length;
    }
    return std::string(text.substr(0, pos));
}

bool LobbyText::IsBotName(std::string_view name) {
    if (name.size() < BotNamePrefix.size()) return false;
    // Only `name` is uppercased, so BotNamePrefix must stay in capitals.
    for (size_t i = 0; i < BotNamePrefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != BotNamePrefix[i]) return false;
    return true;
}

std::string LobbyText::Display(std::string_view untrusted, size_t maxLength) {
    // Escaping comes last, so the cut cannot split an escape.
    return engine::RichText::Escape(Normalise(untrusted, maxLength));
}

}  // namespace game
