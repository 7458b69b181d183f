/*
 * Makes text fit for one log line by masking ASCII control characters and cutting it after 96
 * bytes.
 */
#include "realtime/server/LogText.h"

#include <algorithm>

namespace realtime {

std::string LogText(std::string_view text) {
    constexpr size_t MaxBytes = 96;
    std::string out;
    out.reserve(std::min(text.size(), MaxBytes) + 3);
    for (size_t i = 0; i < text.size() && i < MaxBytes; ++i) {
        // Unsigned, so bytes from 0x80 up are not taken for control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
    }
    if (text.size() > MaxBytes) out += "...";
    return out;
}

}  // namespace realtime
