/*
 * Decodes, encodes, checks, counts and cuts UTF-8 text. Decode holds the rules for a well-formed
 * sequence, and the reading functions differ in how they take its 0: IsValid rejects the text,
 * while Length and LastLength treat the byte as one unit. Append goes the other way and replaces
 * what Decode would refuse. Truncate returns a view into the caller's text, which must outlive it.
 */
#include "base/Utf8.h"

namespace base::Utf8 {

// Writes codePoint only on success, so callers test the result first.
size_t Decode(std::string_view text, size_t pos, char32_t& codePoint) {
    if (pos >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length;
    char32_t cp;
    char32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Since pos is below size(), the subtraction cannot wrap.
    if (length > text.size() - pos) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 yields 0, below 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    codePoint = cp;
    return length;
}

void Append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = Replacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValid(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp;
        const size_t n = Decode(text, pos, cp);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

size_t Length(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) {
        char32_t cp;
        const size_t n = Decode(text, pos, cp);
        // Advancing one byte after a failure keeps the loop moving and still counts valid
        // characters that follow.
        pos += n ? n : 1;
    }
    return count;
}

size_t LastLength(std::string_view text) {
    if (text.empty()) return 0;
    // Step back over continuation bytes (at most three) to a lead byte that decodes to the end.
    for (size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        const size_t pos = text.size() - back;
        char32_t cp;
        // The length must equal back; a shorter one means stray bytes follow that character.
        if (Decode(text, pos, cp) == back) return back;
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) break;
    }
    return 1;
}

std::string_view Truncate(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    const auto isContinuation = [&](size_t pos) { return (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80; };
    const size_t cut = maxBytes;
    // The text is longer than maxBytes, so index cut exists.
    if (!isContinuation(cut)) return text.substr(0, cut);
    // The first byte left out continues a sequence: find its lead byte (at most three back) and drop the
    // sequence when it is well-formed, since it would be cut in two.
    for (size_t back = 1; back <= 3 && back <= cut; ++back) {
        const size_t lead = cut - back;
        if (isContinuation(lead)) continue;
        char32_t cp;
        // For 61 E2 82 AC and maxBytes 3, the lead is at 1, back is 2 and the length 3, so only 61
        // remains.
        if (Decode(text, lead, cp) > back) return text.substr(0, lead);
        break;
    }
    return text.substr(0, cut);
}

}  // namespace base::Utf8
