/*
 * Pins down colour arithmetic and the conversions between float colours, 8-bit colours and HTML
 * text. Float colours may leave the 0 to 1 range during arithmetic, and are clamped and rounded
 * when they become bytes or hex digits. Expected values are mostly tables run through one loop,
 * with float results compared within a tolerance and byte results exactly. The round-trip test
 * joins both directions, so a change to rounding or parsing shows up there too.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/math/Color.h"

namespace engine {
namespace {

::testing::AssertionResult ColorNear(Color a, Color b, float eps = 1e-3f) {
    // Each channel is compared on its own and the bound is inclusive. A NaN channel fails, since
    // its comparison is false.
    if (std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps &&
        std::fabs(a.a - b.a) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

TEST(Color, NamedColours) {
    EXPECT_TRUE(ColorNear(Color::green(), {0, 1, 0, 1}));
    EXPECT_TRUE(ColorNear(Color::yellow(), {1, 0.92f, 0.016f, 1}));
    EXPECT_TRUE(ColorNear(Color::grey(), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(ColorNear(Color::clear(), {0, 0, 0, 0}));
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f).a, 1.0f);
}

TEST(Color, LerpClampsAndOperatorsAreComponentWise) {
    EXPECT_TRUE(ColorNear(Color::Lerp(Color::black(), Color::white(), 0.5f), {0.5f, 0.5f, 0.5f, 1}));
    // Lerp limits t to 0..1, so 4 gives the end colour and -1 below gives the start colour, while
    // LerpUnclamped runs on past the end.
    EXPECT_TRUE(ColorNear(Color::Lerp(Color::black(), Color::white(), 4), Color::white()));
    EXPECT_TRUE(ColorNear(Color::Lerp(Color::red(), Color::clear(), -1), Color::red()));
    EXPECT_TRUE(ColorNear(Color::LerpUnclamped(Color::clear(), {1, 1, 1, 1}, 2), {2, 2, 2, 2}));
    EXPECT_TRUE(ColorNear(Color::white() * Color(0.5f, 0.25f, 1, 0.5f), {0.5f, 0.25f, 1, 0.5f}));
    // Addition includes alpha and does not clamp: 1 + 1 gives 2.
    EXPECT_TRUE(ColorNear(Color::red() + Color::blue(), {1, 0, 1, 2}));
    EXPECT_TRUE(ColorNear(Color::white() * 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(Color::red() == Color(1, 0, 0, 1));
    EXPECT_TRUE(Color::red() != Color::magenta());
}

TEST(Color, HtmlStringsRoundAndClampEachChannel) {
    struct Case {
        Color c;
        const char* rgb;
        const char* rgba;
    };
    // Channels are scaled by 255 and rounded: for yellow, 0.92 gives 234.6, so 235 or EB, and
    // 0.016 gives 4.08, so 04. In the last row 0.998 gives 254.49 and must stay FE.
    const Case cases[] = {
            {Color::white(), "FFFFFF", "FFFFFFFF"},
            {Color::clear(), "000000", "00000000"},
            {Color::yellow(), "FFEB04", "FFEB04FF"},
            {Color::gray(), "808080", "808080FF"},        // 127.5 rounds to even 128
            {{2, -1, 0.1f, 0.5f}, "FF001A", "FF001A80"},  // out of range clamps
            {{0.0039f, 0.998f, 0.5f, 1}, "01FE80", "01FE80FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHtmlStringRGB(c.c), c.rgb) << c.c;
        EXPECT_EQ(ToHtmlStringRGBA(c.c), c.rgba) << c.c;
    }
}

TEST(Color, HexRoundTrips) {
    for (uint32_t v : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0xABCDEF01u, 0x7F80FE01u}) {
        const Color32 c32 = Color32::FromRgba(v);
        const std::string hex = ToHtmlStringRGBA(c32.ToColor());
        Color parsed;
        // The formatter writes no leading #, but the parser requires one for hex, so it is added
        // here.
        ASSERT_TRUE(TryParseHtmlString("#" + hex, parsed)) << hex;
        EXPECT_EQ(Color32(parsed), c32) << hex;
        EXPECT_EQ(Color32(parsed).ToRgba(), v);
    }
}

TEST(Color, ParsesHexForms) {
    struct Case {
        const char* text;
        Color32 expected;
    };
    // In the short forms each digit is doubled, so 1a2 becomes 11 AA 22. Without alpha digits,
    // alpha is 255.
    const Case cases[] = {
            {"#F00", {255, 0, 0, 255}},      {"#1a2", {0x11, 0xAA, 0x22, 255}}, {"#1a2b", {0x11, 0xAA, 0x22, 0xBB}},
            {"#00FF7F", {0, 255, 127, 255}}, {"#00ff7f80", {0, 255, 127, 128}}, {"#000000", {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Color out;
        ASSERT_TRUE(TryParseHtmlString(c.text, out)) << c.text;
        EXPECT_EQ(Color32(out), c.expected) << c.text;
    }
}

TEST(Color, ParsesNamedColours) {
    struct Case {
        const char* name;
        uint32_t rgb;
    };
    // Names ignore case, and some differ from the constants of the same name: "green" is 008000
    // while Color::green() is full green, and "yellow" is FFFF00, not FFEB04.
    const Case cases[] = {
            {"red", 0xFF0000},       {"cyan", 0x00FFFF},    {"blue", 0x0000FF},   {"darkblue", 0x00008B},
            {"lightblue", 0xADD8E6}, {"purple", 0x800080},  {"yellow", 0xFFFF00}, {"lime", 0x00FF00},
            {"fuchsia", 0xFF00FF},   {"white", 0xFFFFFF},   {"silver", 0xC0C0C0}, {"grey", 0x808080},
            {"black", 0x000000},     {"orange", 0xFFA500},  {"brown", 0xA52A2A},  {"maroon", 0x800000},
            {"green", 0x008000},     {"olive", 0x808000},   {"navy", 0x000080},   {"teal", 0x008080},
            {"aqua", 0x00FFFF},      {"magenta", 0xFF00FF}, {"Red", 0xFF0000},    {"DARKBLUE", 0x00008B},
    };
    for (const Case& c : cases) {
        Color out;
        ASSERT_TRUE(TryParseHtmlString(c.name, out)) << c.name;
        // Moves the RGB value up one byte and adds full alpha: FF0000 becomes FF0000FF.
        EXPECT_EQ(Color32(out).ToRgba(), (c.rgb << 8) | 0xFF) << c.name;
    }
}

TEST(Color, RejectsMalformedTextAndLeavesOutputAlone) {
    for (const char* bad : {"", "#", "#12", "#12345", "#1234567", "#123456789", "#GG0000", "red ", "#ff 000", "ff0000",
                            "rainbow", "#-12"}) {
        // Starts from a colour that a failed parse must leave as it was, so callers can preset a
        // default.
        Color out = Color::magenta();
        EXPECT_FALSE(TryParseHtmlString(bad, out)) << bad;
        EXPECT_TRUE(out == Color::magenta()) << bad;
    }
}

TEST(Color, Color32Conversions) {
    // 0.5 * 255 is 127.5 and becomes 128, and 0.2 * 255 is 51.
    EXPECT_EQ(Color32(Color(1, 0.5f, 0, 0.2f)), Color32(255, 128, 0, 51));
    EXPECT_EQ(Color32(Color(3, -2, 0.501f, 1)), Color32(255, 0, 128, 255));
    const Color back = Color32(255, 0, 51, 255).ToColor();
    EXPECT_NEAR(back.b, 0.2f, 1e-6f);
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {255, 255, 255, 255}, 0.5f), Color32(128, 128, 128, 128));
    // t is clamped to 1 here as well, so 9 gives the end colour.
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {200, 100, 50, 10}, 9), Color32(200, 100, 50, 10));
}

}  // namespace
}  // namespace engine
