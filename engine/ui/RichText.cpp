/*
 * Turns markup into styled text runs in three passes. Tokenize cuts the input into literals and
 * recognised tags, Match marks the tags that form pairs, and Parse walks the tokens with a stack
 * of styles, opening a run whenever the style changes. Tokens hold views into the markup, which
 * must outlive them; characters are copied only when a run's text is built. Strip reuses Parse and
 * keeps only the text, while Escape works the other way, producing text that Parse shows
 * unchanged.
 */
#include "engine/ui/RichText.h"

#include "base/TextCompare.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace engine {

namespace {

enum class TagType { Bold, Italic, Size, Color };

struct Token {
    enum Kind { Literal, Open, Close } kind = Literal;
    TagType type = TagType::Bold;
    // For a tag this includes the angle brackets, so an unmatched tag can be shown exactly as
    // written.
    std::string_view source;
    float size = 0.0f;
    Color color;
    bool matched = false;
};

struct Style {
    bool bold = false;
    bool italic = false;
    float size = 0.0f;
    Color color;
};

// A positive decimal number: digits with an optional fraction ("14", "12.5").
std::optional<float> ParseSize(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    bool seenDigit = false, seenDot = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            seenDigit = true;
        else if (c == '.' && !seenDot)
            seenDot = true;
        else
            return std::nullopt;
    }
    if (!seenDigit) return std::nullopt;
    // strtof needs a terminated string, hence the copy. The loop above has already shut out signs,
    // exponents, "inf" and hexadecimal, which strtof would accept; "0" gets this far and is
    // refused below.
    const float value = std::strtof(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value) || value <= 0.0f) return std::nullopt;
    return value;
}

// Reads the tag whose body (between '<' and '>') is `body`; nullopt when it is not one we know.
std::optional<Token> ReadTag(std::string_view body) {
    Token token;
    std::string_view name = body;
    std::string_view value;
    bool hasValue = false;
    if (!name.empty() && name.front() == '/') {
        token.kind = Token::Close;
        name.remove_prefix(1);
    } else {
        token.kind = Token::Open;
        // Only opening tags are split at '=': in "/size=3" the name stays "size=3" and matches
        // nothing.
        const size_t eq = name.find('=');
        if (eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
    }
    if (base::EqualsIgnoreCase(name, "b"))
        token.type = TagType::Bold;
    else if (base::EqualsIgnoreCase(name, "i"))
        token.type = TagType::Italic;
    else if (base::EqualsIgnoreCase(name, "size"))
        token.type = TagType::Size;
    else if (base::EqualsIgnoreCase(name, "color"))
        token.type = TagType::Color;
    else
        return std::nullopt;

    const bool needsValue = token.kind == Token::Open && (token.type == TagType::Size || token.type == TagType::Color);
    // Refuses "<b=1>" and "<size>" alike: a value must be present exactly when the opening tag
    // needs one.
    if (hasValue != needsValue) return std::nullopt;
    if (token.type == TagType::Size && token.kind == Token::Open) {
        auto size = ParseSize(value);
        if (!size) return std::nullopt;
        token.size = *size;
    }
    if (token.type == TagType::Color && token.kind == Token::Open) {
        if (value.empty() || !TryParseHtmlString(value, token.color)) return std::nullopt;
    }
    return token;
}

std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> tokens;
    // Start of the literal text not yet emitted. It moves only past a recognised tag, so an
    // unknown "<u>" simply stays inside the surrounding literal.
    size_t literalStart = 0;
    auto flushLiteral = [&](size_t end) {
        if (end > literalStart) {
            Token t;
            t.source = s.substr(literalStart, end - literalStart);
            tokens.push_back(t);
        }
    };
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        // A tag runs to the first '>' with no '<' before it; each character is looked at a bounded number
        // of times, so long hostile strings of '<' stay linear.
        const size_t stop = s.find_first_of("<>", i + 1);
        // No bracket follows, so no further tag can be completed; the final flush emits the rest.
        if (stop == std::string_view::npos) break;
        if (s[stop] == '>') {
            if (auto tag = ReadTag(s.substr(i + 1, stop - i - 1))) {
                flushLiteral(i);
                tag->source = s.substr(i, stop - i + 1);
                tokens.push_back(*tag);
                literalStart = stop + 1;
            }
            i = stop + 1;
        } else {
            i = stop;  // this '<' opens nothing and stays in the literal text
        }
    }
    flushLiteral(s.size());
    return tokens;
}

// Pairs each closing tag with the nearest open tag of its kind; whatever stays unpaired is literal text.
void Match(std::vector<Token>& tokens) {
    std::vector<size_t> open;
    size_t openOfType[4] = {0, 0, 0, 0};  // so a closing tag with no partner costs nothing
    for (size_t i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        const auto type = static_cast<size_t>(t.type);
        if (t.kind == Token::Open) {
            open.push_back(i);
            ++openOfType[type];
        } else if (t.kind == Token::Close && openOfType[type] > 0) {
            size_t k = open.size();
            // The count above guarantees a partner, so the search stops before k passes zero. For
            // "<b><i>x</b>" it skips the i and stops at the b, which is then paired; resizing
            // drops both, and a later "</i>" stays literal.
            while (tokens[open[--k]].type != t.type) {}
            tokens[open[k]].matched = true;
            t.matched = true;
            // Tags opened inside and never closed stay literal.
            for (size_t j = k; j < open.size(); ++j) --openOfType[static_cast<size_t>(tokens[open[j]].type)];
            open.resize(k);
        }
    }
}

// Appends literal text, turning the character references into their characters.
void AppendDecoded(std::string& out, std::string_view text) {
    // One pass that does not reread its output: "&amp;lt;" becomes "&lt;" and not '<', which
    // Strip(Escape(x)) == x relies on. Any other '&' is copied as it is.
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            const std::string_view rest = text.substr(i);
            if (rest.substr(0, 4) == "&lt;") {
                out += '<';
                i += 4;
                continue;
            }
            if (rest.substr(0, 4) == "&gt;") {
                out += '>';
                i += 4;
                continue;
            }
            if (rest.substr(0, 5) == "&amp;") {
                out += '&';
                i += 5;
                continue;
            }
        }
        out += text[i++];
    }
}

// Parse merges neighbours on this, so a style field left out here would make text take the style
// of the run before it.
bool SameStyle(const RichTextRun& run, const Style& style) {
    return run.bold == style.bold && run.italic == style.italic && run.size == style.size &&
           run.color.r == style.color.r && run.color.g == style.color.g && run.color.b == style.color.b &&
           run.color.a == style.color.a;
}

}  // namespace

std::vector<RichTextRun> RichText::Parse(std::string_view markup, float baseSize, Color baseColor) {
    std::vector<Token> tokens = Tokenize(markup);
    Match(tokens);

    std::vector<RichTextRun> runs;
    // The bottom entry is the base style and is never popped. Each matched opening tag pushes a
    // copy of the top with one field changed, so its closing tag restores the outer style by
    // popping.
    std::vector<Style> styles{Style{false, false, baseSize, baseColor}};
    auto append = [&](std::string_view text) {
        if (text.empty()) return;
        const Style& style = styles.back();
        // In "a<b></b>c" both letters have the base style, so they end up in one run, "ac".
        if (runs.empty() || !SameStyle(runs.back(), style))
            runs.push_back(RichTextRun{std::string(), style.bold, style.italic, style.size, style.color});
        AppendDecoded(runs.back().text, text);
    };
    for (const Token& t : tokens) {
        if (t.kind == Token::Literal || !t.matched) {
            append(t.source);
        } else if (t.kind == Token::Open) {
            Style next = styles.back();
            switch (t.type) {
            case TagType::Bold: next.bold = true; break;
            case TagType::Italic: next.italic = true; break;
            case TagType::Size: next.size = t.size; break;
            case TagType::Color: next.color = t.color; break;
            }
            styles.push_back(next);
        } else if (styles.size() > 1) {
            styles.pop_back();
        }
    }
    return runs;
}

std::string RichText::Strip(std::string_view markup) {
    std::string out;
    for (const RichTextRun& run : Parse(markup)) out += run.text;
    return out;
}

// A '>' needs no escaping, since a tag must start with '<'. Escaping '&' as well keeps a typed
// "&lt;" intact: it becomes "&amp;lt;" and decodes to what was typed.
std::string RichText::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

}  // namespace engine
