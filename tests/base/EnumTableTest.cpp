/*
 * Checks a table that pairs enum values with names, looked up by value, by name and by raw number.
 * One constexpr table serves most of the tests, so some of its rules are already proven by
 * static_assert during the build. The last test makes two tables of its own with repeated rows to
 * see that the repeats are detected.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/EnumTable.h"

using namespace base;

namespace {

// Numbers with gaps and a negative one, as stored formats have them.
enum class Shade : int16_t { Dark = -1, Plain = 0, Light = 2, Bright = 7 };

constexpr auto ShadeNames = MakeEnumTable<Shade>({
        {Shade::Dark, "Dark"},
        {Shade::Plain, "Plain"},
        {Shade::Light, "Light"},
        {Shade::Bright, "Bright"},
});
// With a repeated name the round trip below would fail for the later row, as Parse returns the
// first match.
static_assert(ShadeNames.IsUnambiguous());
static_assert(ShadeNames.size() == 4);
static_assert(ShadeNames.Parse("Light") == Shade::Light, "tables work at compile time");

}  // namespace

TEST(EnumTable, EveryRowRoundTripsThroughNameAndNumber) {
    for (const auto& row : ShadeNames) {
        EXPECT_EQ(ShadeNames.Parse(ShadeNames.ToString(row.value)), row.value) << row.name;
        EXPECT_EQ(ShadeNames.FromInt(static_cast<int64_t>(row.value)), row.value) << row.name;
        EXPECT_TRUE(ShadeNames.IsValid(row.value)) << row.name;
    }
}

TEST(EnumTable, RefusesWhatTheTableDoesNotName) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The explicit length 6 keeps the NUL in the text. Without it the string would end at the NUL
    // and become "Light", which is a valid name.
    const Case badNames[] = {
            {"empty", ""},        {"other case", "light"}, {"prefix", "Ligh"},
            {"longer", "Lights"}, {"space", " Light"},     {"embedded NUL", std::string("Light\0", 6)},
            {"number", "2"},
    };
    for (const Case& c : badNames) EXPECT_FALSE(ShadeNames.Parse(c.text).has_value()) << c.what;

    // 65538 is 2 once cut to 16 bits: the number must be compared whole.
    for (int64_t number : std::initializer_list<int64_t>{1, 3, -2, 65538, INT64_MIN})
        EXPECT_FALSE(ShadeNames.FromInt(number).has_value()) << number;
    // 5 falls in the gap between Light = 2 and Bright = 7. The cast is well defined because the
    // enum has a fixed underlying type.
    EXPECT_FALSE(ShadeNames.IsValid(static_cast<Shade>(5)));
    // EXPECT_STREQ tells an empty string from a null pointer, so a value without a row must give
    // real text.
    EXPECT_STREQ(ShadeNames.ToString(static_cast<Shade>(5)), "");
    EXPECT_STREQ(ShadeNames.ToString(static_cast<Shade>(5), "?"), "?");
}

TEST(EnumTable, ParsesInAnyLetterCaseOnlyWhenAsked) {
    EXPECT_EQ(ShadeNames.ParseIgnoreCase("bRiGhT"), Shade::Bright);
    EXPECT_EQ(ShadeNames.ParseIgnoreCase("DARK"), Shade::Dark);
    EXPECT_FALSE(ShadeNames.ParseIgnoreCase("Brigh").has_value());
    EXPECT_FALSE(ShadeNames.Parse("bright").has_value());
}

TEST(EnumTable, DetectsRepeatedValuesOrNames) {
    constexpr auto repeatedValue = MakeEnumTable<Shade>({{Shade::Dark, "Dark"}, {Shade::Dark, "Black"}});
    constexpr auto repeatedName = MakeEnumTable<Shade>({{Shade::Dark, "Dark"}, {Shade::Light, "Dark"}});
    static_assert(!repeatedValue.IsUnambiguous());
    static_assert(!repeatedName.IsUnambiguous());
    // The first row wins.
    EXPECT_STREQ(repeatedValue.ToString(Shade::Dark), "Dark");
    EXPECT_EQ(repeatedName.Parse("Dark"), Shade::Dark);
}
