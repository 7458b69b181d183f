/*
 * Converts colours between float channels, bytes and text. Output to hex clamps and rounds the
 * channels to bytes through ToByte, then writes two digits for each. Parsing goes the other way,
 * from a colour name or '#' digits to bytes and then to a Color.
 */
#include "engine/math/Color.h"

#include "base/TextCompare.h"

#include <array>
#include <cstdio>
#include <ostream>

namespace engine {
namespace {

// Clamping comes first because casting a float outside the byte range is undefined; a channel of
// 1.2 gives 255.
uint8_t ToByte(float channel) { return static_cast<uint8_t>(Mathf::Round(Mathf::Clamp01(channel) * 255.0f)); }

constexpr char HexDigits[] = "0123456789ABCDEF";

// High digit first, so 0xAD appends "AD" and 5 appends "05".
void AppendHex(std::string& out, uint8_t v) {
    out += HexDigits[v >> 4];
    out += HexDigits[v & 15];
}

// Returns -1 for a character that is no hex digit, which TryParseHtmlString tests for.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    std::string_view name;
    uint32_t rgb;
};

// The HTML colour names accepted in markup.
constexpr std::array<NamedColor, 22> NamedColors = {{
        {"red", 0xFF0000},       {"cyan", 0x00FFFF},    {"blue", 0x0000FF},   {"darkblue", 0x00008B},
        {"lightblue", 0xADD8E6}, {"purple", 0x800080},  {"yellow", 0xFFFF00}, {"lime", 0x00FF00},
        {"fuchsia", 0xFF00FF},   {"white", 0xFFFFFF},   {"silver", 0xC0C0C0}, {"grey", 0x808080},
        {"black", 0x000000},     {"orange", 0xFFA500},  {"brown", 0xA52A2A},  {"maroon", 0x800000},
        {"green", 0x008000},     {"olive", 0x808000},   {"navy", 0x000080},   {"teal", 0x008080},
        {"aqua", 0x00FFFF},      {"magenta", 0xFF00FF},
}};

}  // namespace

std::string Color::ToString() const {
    char buffer[96];
    // Very large channels can exceed the buffer; snprintf then cuts the text but still terminates
    // it.
    std::snprintf(buffer, sizeof buffer, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(r), static_cast<double>(g),
                  static_cast<double>(b), static_cast<double>(a));
    return buffer;
}

std::ostream& operator<<(std::ostream& os, const Color& c) { return os << c.ToString(); }

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) {
    t = Mathf::Clamp01(t);
    auto mix = [t](uint8_t p, uint8_t q) {
        // The difference is taken in float, so it may be negative: from 200 to 100 at t = 0.25
        // gives 175.
        return static_cast<uint8_t>(Mathf::Round(static_cast<float>(p) + (static_cast<float>(q) - p) * t));
    };
    return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
}

std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << "RGBA(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

std::string ToHtmlStringRGB(Color c) {
    const Color32 c32(c);
    std::string out;
    out.reserve(6);
    AppendHex(out, c32.r);
    AppendHex(out, c32.g);
    AppendHex(out, c32.b);
    return out;
}

std::string ToHtmlStringRGBA(Color c) {
    std::string out = ToHtmlStringRGB(c);
    AppendHex(out, ToByte(c.a));
    return out;
}

// `color` is assigned after the whole text has been accepted, so a failed parse leaves it
// unchanged.
bool TryParseHtmlString(std::string_view text, Color& color) {
    if (text.empty()) return false;
    if (text[0] != '#') {
        for (const NamedColor& named : NamedColors) {
            if (base::EqualsIgnoreCase(text, named.name)) {
                // The table holds no alpha, so the value is shifted up and opaque alpha added:
                // 0xFF0000 becomes 0xFF0000FF.
                color = Color32::FromRgba((named.rgb << 8) | 0xFF).ToColor();
                return true;
            }
        }
        return false;
    }
    const std::string_view hex = text.substr(1);
    const size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    std::array<int, 8> digits{};
    for (size_t i = 0; i < n; ++i) {
        digits[i] = HexValue(hex[i]);
        if (digits[i] < 0) return false;
    }
    // Alpha starts at 255 and stays there for the forms without it, 3 or 6 digits.
    std::array<uint8_t, 4> channels = {0, 0, 0, 255};
    const bool shortForm = n <= 4;
    const size_t count = shortForm ? n : n / 2;
    for (size_t c = 0; c < count; ++c) {
        // A short digit stands for itself doubled: 'A' is 10, and 10 * 17 = 170 = 0xAA. In the
        // long form "80" gives 8 * 16 + 0 = 128.
        const int v = shortForm ? digits[c] * 17 : digits[2 * c] * 16 + digits[2 * c + 1];
        channels[c] = static_cast<uint8_t>(v);
    }
    color = Color32{channels[0], channels[1], channels[2], channels[3]}.ToColor();
    return true;
}

}  // namespace engine
