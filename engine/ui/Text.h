#pragma once
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"

namespace engine {

/// Where text sits inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
const char* ToString(TextAnchor anchor);

enum class HorizontalWrapMode { Wrap, Overflow };
const char* ToString(HorizontalWrapMode mode);
enum class VerticalWrapMode { Truncate, Overflow };
const char* ToString(VerticalWrapMode mode);

/// A text label. With `richText` on (the default) the text is markup (see RichText): insert text from
/// other players through RichText::Escape. Line breaks are '\n'.
class Text final : public Graphic {
public:
    const std::string& text() const { return m_text; }
    void setText(std::string value);
    /// Points.
    int fontSize() const { return m_fontSize; }
    void setFontSize(int value);
    TextAnchor alignment() const { return m_alignment; }
    void setAlignment(TextAnchor value) { m_alignment = value; }
    bool richText() const { return m_richText; }
    void setRichText(bool value);
    HorizontalWrapMode horizontalOverflow() const { return m_horizontalOverflow; }
    void setHorizontalOverflow(HorizontalWrapMode value) { m_horizontalOverflow = value; }
    VerticalWrapMode verticalOverflow() const { return m_verticalOverflow; }
    void setVerticalOverflow(VerticalWrapMode value) { m_verticalOverflow = value; }
    /// Multiple of the font's line height.
    float lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(float value) { m_lineSpacing = value; }

    /// What the label shows, without markup.
    const std::string& plainText() const;
    /// The styled runs to draw; outside tags they take the font size and the colour (its alpha included).
    const std::vector<RichTextRun>& runs() const;

private:
    void Refresh() const;

    std::string m_text;
    int m_fontSize = 14;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_richText = true;
    HorizontalWrapMode m_horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_verticalOverflow = VerticalWrapMode::Truncate;
    float m_lineSpacing = 1.0f;

    // Parsed on demand and kept until the text, size, colour or rich-text switch changes.
    mutable std::vector<RichTextRun> m_runs;
    mutable std::string m_plain;
    mutable bool m_dirty = true;
    mutable Color m_parsedColor;
};

}  // namespace engine
