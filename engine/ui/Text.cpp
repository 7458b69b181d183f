/*
 * Keeps a label's runs and plain text as a cache built from its text, size, colour and rich-text
 * switch. The setters here only mark the cache dirty; plainText and runs call Refresh, which
 * rebuilds both results together when needed. The references they return point into that cache, so
 * a later refresh changes what they show.
 */
#include "engine/ui/Text.h"

namespace engine {

const char* ToString(TextAnchor anchor) {
    switch (anchor) {
    case TextAnchor::UpperLeft: return "UpperLeft";
    case TextAnchor::UpperCenter: return "UpperCenter";
    case TextAnchor::UpperRight: return "UpperRight";
    case TextAnchor::MiddleLeft: return "MiddleLeft";
    case TextAnchor::MiddleCenter: return "MiddleCenter";
    case TextAnchor::MiddleRight: return "MiddleRight";
    case TextAnchor::LowerLeft: return "LowerLeft";
    case TextAnchor::LowerCenter: return "LowerCenter";
    case TextAnchor::LowerRight: return "LowerRight";
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // warn about an unhandled one.
    return "?";
}

const char* ToString(HorizontalWrapMode mode) {
    switch (mode) {
    case HorizontalWrapMode::Wrap: return "Wrap";
    case HorizontalWrapMode::Overflow: return "Overflow";
    }
    return "?";
}

const char* ToString(VerticalWrapMode mode) {
    switch (mode) {
    case VerticalWrapMode::Truncate: return "Truncate";
    case VerticalWrapMode::Overflow: return "Overflow";
    }
    return "?";
}

void Text::setText(std::string value) {
    if (value == m_text) return;
    m_text = std::move(value);
    m_dirty = true;
}

void Text::setFontSize(int value) {
    m_fontSize = value < 0 ? 0 : value;
    m_dirty = true;
}

void Text::setRichText(bool value) {
    m_richText = value;
    m_dirty = true;
}

void Text::Refresh() const {
    const Color& c = color();
    // No setter here marks a colour change, so the colour is compared with the one used for the
    // last rebuild.
    const bool colorChanged =
            c.r != m_parsedColor.r || c.g != m_parsedColor.g || c.b != m_parsedColor.b || c.a != m_parsedColor.a;
    if (!m_dirty && !colorChanged) return;
    const float size = static_cast<float>(m_fontSize);
    if (m_richText) {
        m_runs = RichText::Parse(m_text, size, c);
        m_plain.clear();
        for (const RichTextRun& run : m_runs) m_plain += run.text;
    } else {
        m_runs.clear();
        // With rich text off, brackets and character references stay as typed. Empty text gives no
        // runs, just as Parse does.
        if (!m_text.empty()) m_runs.push_back(RichTextRun{m_text, false, false, size, c});
        m_plain = m_text;
    }
    m_parsedColor = c;
    m_dirty = false;
}

const std::string& Text::plainText() const {
    Refresh();
    return m_plain;
}

const std::vector<RichTextRun>& Text::runs() const {
    Refresh();
    return m_runs;
}

}  // namespace engine
