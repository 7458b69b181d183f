/*
 * Reduces text to one bounded line and, for rich-text widgets, escapes the result.
 */
#include "game/ui/PlayerText.h"

#include "base/Utf8.h"
#include "engine/ui/RichText.h"

namespace game {

std::string OneLineText(std::string_view text, size_t maxCodePoints) {
    std::string out;
    size_t kept = 0;
    for (size_t pos = 0; pos < text.size() && kept < maxCodePoints;) {
        char32_t c = 0;
        size_t length = base::Utf8::Decode(text, pos, c);
        // A malformed byte is consumed singly and becomes a replacement character; without the
        // forced length of 1 the loop would never advance.
        if (length == 0) {
            length = 1;
            c = base::Utf8::Replacement;
        }
        pos += length;
        // Runs before the control test, which would otherwise drop the break and join two words.
        // "a\r\nb" becomes "a b", as the second space is skipped.
        if (c == U'\n' || c == U'\r' || c == U'\t') c = U' ';
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
        if (control) continue;
        if (c == U' ' && (out.empty() || out.back() == ' ')) continue;  // no leading or doubled spaces
        base::Utf8::Append(out, c);
        ++kept;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string DisplayPlayerText(std::string_view text, size_t maxCodePoints) {
    // Escaping comes last, so the cut cannot split an escape and added characters do not count
    // towards the limit.
    return engine::RichText::Escape(OneLineText(text, maxCodePoints));
}

}  // namespace game
