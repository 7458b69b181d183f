#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

/// A stretch of text drawn in one style.
struct RichTextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    float size = 14.0f;  // font size in points
    Color color = Color::white();
};

/// The markup a Text widget interprets:
///   <b>..</b>  <i>..</i>  <size=N>..</size>  <color=#RRGGBB>..</color>  <color=#RRGGBBAA>..</color>
///   <color=name>..</color> (HTML colour names such as red, black, orange)
/// and the character references &lt; &gt; &amp; which stand for < > &.
/// Tags nest; a closing tag closes the nearest open tag of its kind (tags opened after that one and still
/// open are shown as written). Unknown, malformed and unbalanced tags are shown as written: parsing never
/// drops a character that is not part of a recognised tag pair.
namespace RichText {

/// The runs of `markup`, outside any tag drawn at `baseSize` in `baseColor`. Adjacent runs of the same
/// style are merged; empty runs are left out.
std::vector<RichTextRun> Parse(std::string_view markup, float baseSize = 14.0f, Color baseColor = Color::white());

/// The text `markup` shows, without its markup.
std::string Strip(std::string_view markup);

/// Makes text from another player (or any outside source) inert inside markup: every '<' becomes "&lt;"
/// and every '&' becomes "&amp;". The result holds no '<' at all, so no slicing or concatenation can turn
/// it into a tag, and Strip(Escape(x)) == x for every x. Apply it where the text is inserted into markup
/// that a Text widget shows; never to text that is stored or sent.
std::string Escape(std::string_view text);

}  // namespace RichText

}  // namespace engine
