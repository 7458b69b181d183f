/*
 * Pins down the markup rules of RichText. Parse turns a string into runs of text that share a
 * style, Strip gives the shown text without styles, and Escape rewrites text so that Strip gives
 * it back unchanged. The tests pass literal strings and compare the runs with the base size and
 * colour handed to Parse, so no world or widget is needed. A tag that is malformed, unknown or not
 * properly paired must come out as ordinary text and must not change any style.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RichText.h"

using namespace engine;

namespace {

constexpr float Base = 14.0f;
const Color BaseColor = Color::white();

// Compares exactly, without a tolerance: a run that no tag touched must carry the very values
// given to Parse.
bool IsBaseStyle(const RichTextRun& run) {
    return !run.bold && !run.italic && run.size == Base && run.color == BaseColor;
}

}  // namespace

TEST(RichText, ParsesNestedTagsAndColoursIntoRuns) {
    const auto runs = RichText::Parse(
            "a<b>b<i>c</i></b><size=20>d<color=#FF000080>e</color></size><color=red>f</color><COLOR=Black>g</color>",
            Base, BaseColor);
    // One run for each letter a to g: a new run starts where the style changes, and the tags add
    // nothing to the text.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_TRUE(IsBaseStyle(runs[0]));
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_TRUE(runs[1].bold);
    EXPECT_FALSE(runs[1].italic);
    EXPECT_EQ(runs[2].text, "c");
    // Styles add up: c lies inside both tags, so it is bold from the outer one and italic from the
    // inner one.
    EXPECT_TRUE(runs[2].bold && runs[2].italic);
    EXPECT_EQ(runs[3].text, "d");
    EXPECT_FALSE(runs[3].bold);
    EXPECT_EQ(runs[3].size, 20.0f);
    EXPECT_EQ(runs[4].text, "e");
    EXPECT_EQ(runs[4].size, 20.0f) << "size stays open around the colour";
    // The optional fourth hex pair is alpha: 80 is 128 out of 255.
    EXPECT_EQ(runs[4].color, Color(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));
    EXPECT_EQ(runs[5].text, "f");
    EXPECT_EQ(runs[5].color, Color::red());
    // f follows the closing size tag, so its size has to be back at the base.
    EXPECT_EQ(runs[5].size, Base);
    // This tag is in capitals and its colour name in mixed case, so both are matched regardless of
    // case.
    EXPECT_EQ(runs[6].text, "g");
    EXPECT_EQ(runs[6].color, Color::black());
}

TEST(RichText, GameStyleMarkupWithLineBreaks) {
    const auto runs = RichText::Parse("PLAYER STAR:\n<size=14><color=black>Ann</color></size>", 20.0f, BaseColor);
    ASSERT_EQ(runs.size(), 2u);
    // A line break is ordinary text and stays in its run; only the change of size and colour
    // splits the string.
    EXPECT_EQ(runs[0].text, "PLAYER STAR:\n");
    EXPECT_EQ(runs[1].text, "Ann");
    EXPECT_EQ(runs[1].size, 14.0f);
    EXPECT_EQ(runs[1].color, Color::black());
}

TEST(RichText, UnknownMalformedAndUnbalancedTagsAreShownAsWritten) {
    // Besides unpaired and unknown tags, the list fixes what a tag may hold: a size needs a number
    // above zero, a colour needs a known name or valid hex digits, bold takes no value, and a
    // space before the closing bracket makes it plain text.
    const std::vector<std::string> cases = {
            "<b>never closed",
            "stray </b> close",
            "<u>unknown</u>",
            "<size=abc>x</size>",
            "<size=-3>x</size>",
            "<size=0>x</size>",
            "<size=>x</size>",
            "<size>x</size>",
            "<b=1>x</b>",
            "<color=notacolour>x</color>",
            "<color=#GG0000>x</color>",
            "<color>x</color>",
            "<b >x</b >",
            "a < b > c",
            "<b",
            "x </",
            "<>",
            ">",
            "<<<<",
            "</color></size></i>",
    };
    for (const std::string& input : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(RichText::Strip(input), input);
        // Looks at the style as well, since a parser could keep the letters of a bad tag and still
        // apply it.
        for (const RichTextRun& run : RichText::Parse(input, Base, BaseColor)) EXPECT_TRUE(IsBaseStyle(run));
    }
}

TEST(RichText, ClosingTagClosesNearestOpenTagOfItsKind) {
    // The italic opened inside the bold and never closed there is shown as written; the late </i> too.
    const auto crossed = RichText::Parse("<b><i>x</b></i>", Base, BaseColor);
    // The closing bold tag reaches past the open italic to its own partner. The italic opener it
    // passed becomes text, which leaves the later closing italic with nothing to match.
    ASSERT_EQ(crossed.size(), 2u);
    EXPECT_EQ(crossed[0].text, "<i>x");
    EXPECT_TRUE(crossed[0].bold);
    EXPECT_FALSE(crossed[0].italic);
    EXPECT_EQ(crossed[1].text, "</i>");
    EXPECT_TRUE(IsBaseStyle(crossed[1]));

    const auto inner = RichText::Parse("<i>a <b>b</i>", Base, BaseColor);
    // The same rule with the kinds swapped. The skipped bold opener changes no style, so
    // everything stays in one italic run.
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].text, "a <b>b");
    EXPECT_TRUE(inner[0].italic);

    const auto doubled = RichText::Parse("<<b>x</b>>", Base, BaseColor);
    // Only the second bracket begins a tag. The outer two stay as text, giving three runs: a
    // bracket, the bold x and a bracket.
    EXPECT_EQ(RichText::Strip("<<b>x</b>>"), "<x>");
    ASSERT_EQ(doubled.size(), 3u);
    EXPECT_TRUE(doubled[1].bold);
    EXPECT_EQ(doubled[1].text, "x");
}

TEST(RichText, EmptyPairsAndTextGiveNoRuns) {
    EXPECT_TRUE(RichText::Parse("").empty());
    EXPECT_TRUE(RichText::Parse("<b></b><color=red></color>").empty());
}

TEST(RichText, CharacterReferencesStandForTheirCharacters) {
    // Decoding is a single pass: an amp reference followed by "lt;" yields the text of an lt
    // reference, not a bracket. The quot reference and a lone ampersand stay as written.
    EXPECT_EQ(RichText::Strip("&lt;b&gt;x&lt;/b&gt; &amp; &amp;lt; &quot; &"), "<b>x</b> & &lt; &quot; &");
    const auto runs = RichText::Parse("&lt;b&gt;x", Base, BaseColor);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].bold) << "a decoded '<' never opens a tag";
}

TEST(RichText, EscapeMakesHostileTextInertAndShowsItExactly) {
    // Some entries already contain references, so Escape has to treat the ampersand too; otherwise
    // an lt reference in the input would come back from Strip as a bracket.
    const std::vector<std::string> hostile = {
            "<color=red>x</color>",
            "<size=500>",
            "<b>",
            "</b>",
            "</color></size></b></i>",
            "<size=300>BIG</size>",
            "[ALL] <color=#FF0000FF>[Server]</color>: hi",
            "<<b>>",
            "<b<i>>",
            "&lt;b&gt;",
            "&amp;",
            "&",
            "<",
            "a<b>b</b>c",
            "n\xC3\xA4me <i>\xE2\x98\x85</i>",
            "",
            "plain name",
    };
    for (const std::string& input : hostile) {
        SCOPED_TRACE(input);
        const std::string escaped = RichText::Escape(input);
        // Without an opening bracket no tag can begin, whatever else the text holds.
        EXPECT_EQ(escaped.find('<'), std::string::npos);
        EXPECT_EQ(RichText::Strip(escaped), input);
        const auto runs = RichText::Parse(escaped, Base, BaseColor);
        ASSERT_LE(runs.size(), 1u);
        if (!runs.empty()) {
            EXPECT_TRUE(IsBaseStyle(runs[0]));
        }

        // Inserted into trusted markup, it neither closes nor restyles the surrounding tags.
        const std::string line = "<color=#00FF00><b>" + escaped + "</b></color> joined";
        const auto lineRuns = RichText::Parse(line, Base, BaseColor);
        EXPECT_EQ(RichText::Strip(line), input + " joined");
        if (!input.empty()) {
            // The first run is the escaped text in green and bold, the second is " joined". An
            // empty input is skipped because a pair around nothing makes no run, which would leave
            // just one.
            ASSERT_EQ(lineRuns.size(), 2u);
            EXPECT_EQ(lineRuns[0].text, input);
            EXPECT_TRUE(lineRuns[0].bold);
            EXPECT_EQ(lineRuns[0].color, Color::green());
            EXPECT_EQ(lineRuns[0].size, Base);
        }
    }
}

// A closing bracket cannot open a tag by itself, so Escape has no need to change it.
TEST(RichText, EscapeLeavesPlainTextAlone) { EXPECT_EQ(RichText::Escape("Ann the 3rd > Bob"), "Ann the 3rd > Bob"); }

TEST(RichText, LongRunsOfOpenBracketsStayLiteral) {
    const std::string many(20000, '<');
    EXPECT_EQ(RichText::Strip(many), many);
    std::string tags;
    for (int i = 0; i < 5000; ++i) tags += "<b>";
    tags += "x";
    // Each closing italic meets 5000 open bolds and no open italic, so none of the 10000 tags
    // finds a partner and all must come back as text.
    for (int i = 0; i < 5000; ++i) tags += "</i>";
    EXPECT_EQ(RichText::Strip(tags), tags);
}
