/*
 * Edits one string at its end under the rules of content type, line type and character limit. Set
 * and AppendText both run their input through Filter, which decodes UTF-8 and asks Validate about
 * each code point in the light of the text built so far. Set filters into a fresh string,
 * AppendText directly into the live one. The UISystem records the focused field, and AppendText
 * and ProcessKey do nothing without the focus. Listeners receive a copy of the text, since they
 * may change the field during the call.
 */
#include "engine/ui/InputField.h"

#include "base/Utf8.h"
#include "engine/ui/UISystem.h"

namespace engine {

const char* ToString(ContentType type) {
    switch (type) {
    case ContentType::Standard: return "Standard";
    case ContentType::IntegerNumber: return "IntegerNumber";
    case ContentType::DecimalNumber: return "DecimalNumber";
    case ContentType::Alphanumeric: return "Alphanumeric";
    case ContentType::Name: return "Name";
    case ContentType::Password: return "Password";
    case ContentType::Pin: return "Pin";
    }
    return "?";
}

const char* ToString(InputType type) {
    switch (type) {
    case InputType::Standard: return "Standard";
    case InputType::Password: return "Password";
    }
    return "?";
}

const char* ToString(LineType type) {
    switch (type) {
    case LineType::SingleLine: return "SingleLine";
    case LineType::MultiLineSubmit: return "MultiLineSubmit";
    case LineType::MultiLineNewline: return "MultiLineNewline";
    }
    return "?";
}

namespace {

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Includes 0x80 to 0x9F, so the Name rule that takes everything from 0x80 up as a letter does not
// let these controls in.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Gives 0 for empty text, or when the final sequence does not decode to its full length.
char32_t LastCodePoint(const std::string& text) {
    const size_t n = base::Utf8::LastLength(text);
    char32_t c = 0;
    if (n == 0 || base::Utf8::Decode(text, text.size() - n, c) != n) return 0;
    return c;
}

}  // namespace

// Replaces an earlier setInputType choice, so a masked number field needs its content type set
// first. The current text is not filtered again.
void InputField::setContentType(ContentType value) {
    m_contentType = value;
    m_inputType =
            (value == ContentType::Password || value == ContentType::Pin) ? InputType::Password : InputType::Standard;
}

char32_t InputField::Validate(const std::string& text, char32_t c) const {
    if (IsControl(c)) {
        // Number, name and PIN fields refuse a line break even in MultiLineNewline mode.
        const bool lineBreak = c == '\n' && m_lineType == LineType::MultiLineNewline &&
                               (m_contentType == ContentType::Standard || m_contentType == ContentType::Password);
        return lineBreak ? c : 0;
    }
    switch (m_contentType) {
    case ContentType::Standard:
    case ContentType::Password: return c;
    // A minus passes only as the first character: "-5" stays, "5-" becomes "5".
    case ContentType::IntegerNumber: return IsDigit(c) || (c == '-' && text.empty()) ? c : 0;
    case ContentType::DecimalNumber:
        if (IsDigit(c) || (c == '-' && text.empty())) return c;
        // No digit is needed before the point, so ".5" passes, while "1.2.3" becomes "1.23".
        return c == '.' && text.find('.') == std::string::npos ? c : 0;
    case ContentType::Pin: return IsDigit(c) ? c : 0;
    case ContentType::Alphanumeric: return IsDigit(c) || IsAsciiLetter(c) ? c : 0;
    case ContentType::Name: {
        // Words of letters separated by single spaces, each word capitalised, one apostrophe at most.
        // Characters beyond ASCII count as letters.
        const char32_t last = text.empty() ? U' ' : LastCodePoint(text);
        if (IsAsciiLetter(c) || c >= 0x80) {
            // "anna LEE" becomes "Anna Lee". After an apostrophe the case is left as typed, so
            // "o'NEIL" becomes "O'Neil".
            if (c >= 'a' && c <= 'z' && last == ' ') return c - 'a' + 'A';
            if (c >= 'A' && c <= 'Z' && last != ' ' && last != '\'') return c - 'A' + 'a';
            return c;
        }
        if (c == '\'') return last != ' ' && last != '\'' && text.find('\'') == std::string::npos ? c : 0;
        if (c == ' ') return last != ' ' && last != '\'' ? c : 0;
        return 0;
    }
    }
    return 0;
}

// Validates against `out` as it grows, so a second point within one paste is noticed. The limit
// counts what `out` already holds: with limit 5 and "abc" present, "defg" adds only "de". Refused
// characters use up none of it.
size_t InputField::Filter(std::string& out, std::string_view input) const {
    size_t length = m_characterLimit > 0 ? base::Utf8::Length(out) : 0;
    size_t added = 0;
    for (size_t pos = 0; pos < input.size();) {
        if (m_characterLimit > 0 && length >= static_cast<size_t>(m_characterLimit)) break;
        char32_t c = 0;
        const size_t n = base::Utf8::Decode(input, pos, c);
        if (n == 0) {  // malformed byte: dropped
            ++pos;
            continue;
        }
        pos += n;
        const char32_t accepted = Validate(out, c);
        if (accepted == 0) continue;
        base::Utf8::Append(out, accepted);
        ++length;
        ++added;
    }
    return added;
}

void InputField::Set(std::string_view value, bool notify) {
    std::string filtered;
    Filter(filtered, value);
    // Compared after filtering: "12a" set on an integer field holding "12" changes nothing and
    // fires no event.
    if (filtered == m_text) return;
    m_text = std::move(filtered);
    if (notify) {
        const std::string text = m_text;  // listeners may change the field
        onValueChanged.Invoke(text);
    }
}

std::string InputField::displayText() const {
    if (m_inputType != InputType::Password) return m_text;
    // Counts code points rather than bytes, so a two-byte character shows one mask character.
    return std::string(base::Utf8::Length(m_text), m_asteriskChar);
}

bool InputField::ActivateInputField() {
    if (!IsInteractable()) return false;
    if (m_focused) return true;
    UISystem& ui = world().System<UISystem>();
    // The other field's onEndEdit listeners run here, before this field is marked as focused.
    if (InputField* other = ui.focusedInputField(); other && other != this) other->DeactivateInputField();
    m_focused = true;
    ui.SetFocusedInputField(this);
    return true;
}

void InputField::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared before the event, so a listener that calls this again returns at once and onEndEdit
    // does not repeat.
    m_focused = false;
    // The record is cleared only while it still names this field, so another field's focus
    // survives.
    if (UISystem* ui = world().FindSystem<UISystem>(); ui && ui->focusedInputField() == this)
        ui->SetFocusedInputField(nullptr);
    const std::string text = m_text;
    onEndEdit.Invoke(text);
}

size_t InputField::AppendText(std::string_view characters) {
    if (!CanEdit()) return 0;
    const size_t added = Filter(m_text, characters);
    if (added > 0) {
        const std::string text = m_text;
        onValueChanged.Invoke(text);
    }
    return added;
}

bool InputField::ProcessKey(KeyCode key) {
    if (!m_focused) return false;
    switch (key) {
    case KeyCode::Backspace: {
        // On an empty editable field the key counts as used, though no event fires; a read-only
        // field leaves it unused.
        if (!CanEdit() || m_text.empty()) return CanEdit();
        // Cuts the whole last code point; removing a single byte could leave broken UTF-8 behind.
        m_text.resize(m_text.size() - base::Utf8::LastLength(m_text));
        const std::string text = m_text;
        onValueChanged.Invoke(text);
        return true;
    }
    case KeyCode::Return:
    case KeyCode::KeypadEnter: {
        if (m_lineType == LineType::MultiLineNewline) {
            // The limit, the content type or read-only may still refuse the break; the key counts
            // as used regardless.
            AppendText("\n");
            return true;
        }
        // Editing ends before onSubmit runs, so a submit handler may give the field the focus again.
        const std::string text = m_text;
        DeactivateInputField();
        onSubmit.Invoke(text);
        return true;
    }
    case KeyCode::Escape: DeactivateInputField(); return true;
    default: return false;
    }
}

void InputField::OnDisable() { DeactivateInputField(); }

}  // namespace engine
