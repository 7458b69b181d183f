#pragma once
#include <string>
#include <string_view>

#include "engine/input/KeyCode.h"
#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

/// Which characters an input field accepts. Password accepts what Standard does and is masked; Pin
/// accepts digits and is masked.
enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, Password, Pin };
const char* ToString(ContentType type);
/// Password masks the shown text.
enum class InputType { Standard, Password };
const char* ToString(InputType type);
/// SingleLine and MultiLineSubmit submit on Return; MultiLineNewline inserts a line break.
enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };
const char* ToString(LineType type);

/// A one-line (or multi-line) text entry. Text arrives through AppendText (typed or pasted characters,
/// UTF-8) and ProcessKey (editing keys) while the field has the focus; the caret stays at the end.
/// Every way of setting the text applies the character limit and the content type, and drops control
/// characters (a line break only passes in MultiLineNewline fields) and malformed UTF-8.
class InputField final : public Selectable {
public:
    const std::string& text() const { return m_text; }
    /// Sets the text (limited and filtered); onValueChanged fires when it changed.
    void setText(std::string_view value) { Set(value, true); }
    void SetTextWithoutNotify(std::string_view value) { Set(value, false); }

    /// Characters (code points), 0 for no limit. Does not shorten the current text.
    int characterLimit() const { return m_characterLimit; }
    void setCharacterLimit(int value) { m_characterLimit = value < 0 ? 0 : value; }
    ContentType contentType() const { return m_contentType; }
    /// Also sets the input type: Password and Pin mask, the others do not.
    void setContentType(ContentType value);
    InputType inputType() const { return m_inputType; }
    void setInputType(InputType value) { m_inputType = value; }
    LineType lineType() const { return m_lineType; }
    void setLineType(LineType value) { m_lineType = value; }
    /// The character shown for each masked character.
    char asteriskChar() const { return m_asteriskChar; }
    void setAsteriskChar(char value) { m_asteriskChar = value; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool value) { m_readOnly = value; }
    /// Shown, greyed, while the text is empty.
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string value) { m_placeholder = std::move(value); }

    /// The text as drawn: one asterisk per character for password input, else the text itself.
    std::string displayText() const;

    bool isFocused() const { return m_focused; }
    /// Takes the focus (away from any other field of the world) when interactable; true when focused.
    bool ActivateInputField();
    /// Gives the focus up; onEndEdit fires when the field had it.
    void DeactivateInputField();

    /// Types characters at the end while focused, editable and interactable. Characters the content type
    /// refuses are skipped; typing stops at the limit. onValueChanged fires once if anything was added.
    /// Returns the number of characters added.
    size_t AppendText(std::string_view characters);
    /// Backspace deletes the last character; Return / keypad Enter submit (or break the line in
    /// MultiLineNewline fields); Escape ends editing without submitting. True when the key was used.
    bool ProcessKey(KeyCode key);

    Event<const std::string&> onValueChanged;
    /// When editing ends (focus lost, submit or Escape), with the text.
    Event<const std::string&> onEndEdit;
    /// On Return, with the text, after editing ended (onEndEdit ran), so a handler may focus the field again.
    Event<const std::string&> onSubmit;

protected:
    void OnDisable() override;

private:
    void Set(std::string_view value, bool notify);
    /// Appends what the rules let through from `input` to `out`; the number of characters added.
    size_t Filter(std::string& out, std::string_view input) const;
    /// The character to add after `text` for a typed `c`, or 0 when refused.
    char32_t Validate(const std::string& text, char32_t c) const;
    bool CanEdit() const { return m_focused && !m_readOnly && IsInteractable(); }

    std::string m_text;
    int m_characterLimit = 0;
    ContentType m_contentType = ContentType::Standard;
    InputType m_inputType = InputType::Standard;
    LineType m_lineType = LineType::SingleLine;
    char m_asteriskChar = '*';
    bool m_readOnly = false;
    std::string m_placeholder;
    bool m_focused = false;
};

}  // namespace engine
