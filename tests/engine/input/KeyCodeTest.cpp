/*
 * Pins down the key code table from three sides. One walk over the whole number range checks that
 * both texts made from a key parse back to that key. A second test fixes chosen numbers, and a
 * third feeds ParseKeyCode a table of spellings it must take or refuse.
 */
#include <gtest/gtest.h>

#include "engine/input/KeyCode.h"

using namespace engine;

TEST(KeyCode, EveryNamedCodeRoundTripsThroughBothNames) {
    int named = 0;
    for (int code = 1; code < KeyCodeLimit; ++code) {
        if (!IsValidKeyCode(code)) continue;
        ++named;
        const auto key = static_cast<KeyCode>(code);
        EXPECT_EQ(ParseKeyCode(ToString(key)), key) << ToString(key);
        EXPECT_EQ(ParseKeyCode(InputName(key)), key) << InputName(key);
    }
    // Gaps in the numbering are skipped above, so without this floor the test would also pass if
    // IsValidKeyCode refused every number.
    EXPECT_GT(named, 100);
}

TEST(KeyCode, KeepsTheStableNumbersStoredSettingsAndLogsUse) {
    EXPECT_EQ(static_cast<int>(KeyCode::Escape), 27);
    EXPECT_EQ(static_cast<int>(KeyCode::Return), 13);
    EXPECT_EQ(static_cast<int>(KeyCode::M), 109);
    EXPECT_EQ(static_cast<int>(KeyCode::N), 110);
    EXPECT_EQ(static_cast<int>(KeyCode::T), 116);
    EXPECT_EQ(static_cast<int>(KeyCode::Y), 121);
    EXPECT_EQ(static_cast<int>(KeyCode::F12), 293);
    EXPECT_EQ(MouseButtonKey(0), KeyCode::Mouse0);
    EXPECT_EQ(MouseButtonKey(2), KeyCode::Mouse2);
    // An index past the mouse buttons on either side gives None, not a neighbouring key code.
    EXPECT_EQ(MouseButtonKey(7), KeyCode::None);
    EXPECT_EQ(MouseButtonKey(-1), KeyCode::None);
}

TEST(KeyCode, ParsesInputNamesAndEnumNamesInAnyCase) {
    struct Case {
        const char* text;
        std::optional<KeyCode> key;
    };
    // Names parse, raw numbers do not: "27" is refused although Escape has that value, while "1"
    // is the input name of a digit key. A bare "shift" is refused because it does not say which
    // side.
    const Case cases[] = {
            {"a", KeyCode::A},
            {"A", KeyCode::A},
            {"1", KeyCode::Alpha1},
            {"Alpha1", KeyCode::Alpha1},
            {"[1]", KeyCode::Keypad1},
            {"left shift", KeyCode::LeftShift},
            {"LEFTSHIFT", KeyCode::LeftShift},
            {"space", KeyCode::Space},
            {"enter", KeyCode::KeypadEnter},
            {"return", KeyCode::Return},
            {"up", KeyCode::UpArrow},
            {"mouse 1", KeyCode::Mouse1},
            {"f10", KeyCode::F10},
            {"escape", KeyCode::Escape},
            {"", std::nullopt},
            {"shift", std::nullopt},
            {"27", std::nullopt},
            {"mouse 9", std::nullopt},
            {"equals", KeyCode::KeypadEquals},
            {"Equals", KeyCode::Equals},  // exact input name first, then enum names
            {"EQUALS", KeyCode::Equals},
            {"LEFT SHIFT", KeyCode::LeftShift},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseKeyCode(c.text), c.key) << '"' << c.text << '"';
    EXPECT_STREQ(ToString(static_cast<KeyCode>(1)), "None");
}
