/*
 * Checks UTF-8 validation, decoding, encoding, counting and cutting against byte sequences written
 * by hand. One table of valid and malformed samples drives both IsValid and a Decode loop, so the
 * two cannot drift apart on them. The remaining tests have tables of their own for Append, Length,
 * LastLength and Truncate, with weight on surrogates, stray continuation bytes and sequences that
 * end too early.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Utf8.h"

using namespace base;

namespace {

struct Sample {
    const char* what;
    // A std::string and not a char pointer, so that a sample can hold a NUL byte.
    std::string text;
    bool valid;
};

// The overlong rows spend more bytes than the number needs: C0 AF carries the bits of 0x2F, the
// slash, which fits in one byte. ED A0 80 would decode to 0xD800, the first surrogate, and F4 90
// 80 80 to 0x110000, one past the last code point.
const Sample Samples[] = {
        {"empty", "", true},
        {"ASCII", "hello", true},
        {"two-byte", "J\xC3\xBCrgen", true},
        {"three-byte", "\xE2\x98\x85", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"last code point U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"NUL byte inside", std::string("a\0b", 3), true},
        {"lone continuation byte", "\x80", false},
        {"invalid lead byte", "\xFF", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"overlong four-byte", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated two-byte at the end", "ab\xC3", false},
        {"truncated four-byte at the end", "\xF0\x9F\x98", false},
        {"missing continuation", "\xC3\x28", false},
};

}  // namespace

TEST(Utf8, ValidityOfEdgeCases) {
    for (const Sample& s : Samples) EXPECT_EQ(Utf8::IsValid(s.text), s.valid) << s.what;
}

TEST(Utf8, DecodeAgreesWithValidityAndReportsLengths) {
    for (const Sample& s : Samples) {
        // Starts as true because the loop body does not run for the empty sample, which counts as
        // valid.
        bool decodes = true;
        for (size_t pos = 0; pos < s.text.size();) {
            char32_t cp = 0;
            const size_t n = Utf8::Decode(s.text, pos, cp);
            // 0 marks a malformed sequence. Without the break pos would stay where it is and the
            // loop would not end.
            if (n == 0) {
                decodes = false;
                break;
            }
            pos += n;
        }
        EXPECT_EQ(decodes, s.valid) << s.what;
    }
    char32_t cp = 0;
    EXPECT_EQ(Utf8::Decode("\xF0\x9F\x98\x80", 0, cp), 4u);
    EXPECT_EQ(cp, U'\U0001F600');
    // A position at the end gives 0 as well, so a caller must compare pos with the size to tell
    // the end from malformed bytes.
    EXPECT_EQ(Utf8::Decode("ab", 2, cp), 0u) << "past the end";
}

TEST(Utf8, AppendRoundTripsAndReplacesWhatCannotBeEncoded) {
    // These take 1, 2, 3, 4 and 4 bytes, and the last is the highest code point there is.
    for (char32_t cp : {U'a', U'\u00FC', U'\u2605', U'\U0001F600', char32_t(0x10FFFF)}) {
        std::string out;
        Utf8::Append(out, cp);
        char32_t back = 0;
        EXPECT_EQ(Utf8::Decode(out, 0, back), out.size());
        EXPECT_EQ(back, cp);
    }
    // A surrogate or a number past U+10FFFF (a bad key event, a corrupt stored text) must not produce bytes
    // that the wire refuses later.
    for (char32_t bad : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
        std::string out = "x";
        Utf8::Append(out, bad);
        // EF BF BD is U+FFFD, the replacement character. The "x" in front shows that Append adds
        // to the text and does not overwrite it.
        EXPECT_EQ(out, "x\xEF\xBF\xBD") << std::hex << static_cast<uint32_t>(bad);
        EXPECT_TRUE(Utf8::IsValid(out));
    }
}

TEST(Utf8, LengthCountsCodePointsAndMalformedBytesOneEach) {
    EXPECT_EQ(Utf8::Length(""), 0u);
    EXPECT_EQ(Utf8::Length("J\xC3\xBCrgen"), 6u);
    EXPECT_EQ(Utf8::Length("\xF0\x9F\x98\x80!"), 2u);
    // C3 announces a second byte but "(" is not a continuation, so each counts alone: a, FF, C3
    // and "(" make 4.
    EXPECT_EQ(Utf8::Length("a\xFF\xC3("), 4u);
}

TEST(Utf8, LastLengthStepsBackOverOneWholeCodePoint) {
    struct Case {
        std::string text;
        size_t length;
    };
    // Of these only the empty text gives 0. A malformed tail gives 1, so deleting from the end
    // still makes progress.
    const Case cases[] = {
            {"", 0},
            {"a", 1},
            {"a\xC3\xBC", 2},
            {"\xE2\x98\x85", 3},
            {"x\xF0\x9F\x98\x80", 4},
            {"a\x80", 1},      // stray continuation byte
            {"a\xE2\x98", 1},  // truncated sequence: one byte at a time
            {"\x80\x80\x80\x80\x80", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8::LastLength(c.text), c.length) << c.text;
}

TEST(Utf8, TruncateNeverCutsACodePointInTwo) {
    struct Case {
        const char* what;
        std::string text;
        size_t maxBytes;
        std::string expected;
    };
    // With "ab\xC3\xBC" and 3 bytes the cut would fall between C3 and BC, so it moves back to 2.
    // In the last row the byte after the cut is also a continuation byte, but no code point spans
    // the cut, so all 3 bytes stay.
    const Case cases[] = {
            {"fits", "abc", 5, "abc"},
            {"exact fit", "ab\xC3\xBC", 4, "ab\xC3\xBC"},
            {"cut at a boundary", "abcdef", 3, "abc"},
            {"cut inside two-byte", "ab\xC3\xBC", 3, "ab"},
            {"cut after first byte of four", "a\xF0\x9F\x98\x80", 2, "a"},
            {"cut after third byte of four", "a\xF0\x9F\x98\x80", 4, "a"},
            {"cut inside the first character", "\xE2\x98\x85", 2, ""},
            {"zero bytes", "abc", 0, ""},
            {"malformed bytes before the cut stay", "\xFF\x80\x80\x80\x80z", 3, "\xFF\x80\x80"},
    };
    for (const Case& c : cases) {
        const std::string_view cut = Utf8::Truncate(c.text, c.maxBytes);
        EXPECT_EQ(cut, c.expected) << c.what;
        EXPECT_LE(cut.size(), c.maxBytes) << c.what;
    }
    // Every cut of a valid text is valid.
    const std::string text = "J\xC3\xBC\xE2\x98\x85\xF0\x9F\x98\x80z";
    // The 11 bytes hold code points of 1, 2, 3, 4 and 1 bytes, so n from 0 to 11 tries each
    // boundary and each place inside a sequence.
    for (size_t n = 0; n <= text.size(); ++n) EXPECT_TRUE(Utf8::IsValid(Utf8::Truncate(text, n))) << n;
}
