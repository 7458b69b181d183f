/*
 * Exercises text entry into an InputField: limits, filters, masking, focus and the end of editing.
 * Typing goes through AppendText and ProcessKey, which work only while the field has the focus, so
 * tests call ActivateInputField first. setText needs no focus but passes through the same limit
 * and filter. The focus is shared between the fields of a world, so activating one ends the
 * editing of another and fires its onEndEdit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

InputField& MakeField(const char* name = "field") {
    auto& field = UIBuilder::CreateElement(name).AddComponent<InputField>();
    return field;
}

}  // namespace

TEST(InputField, CharacterLimitCountsCharactersNotBytes) {
    hvtest::TestWorld tw;
    auto& field = MakeField();
    field.setCharacterLimit(5);
    ASSERT_TRUE(field.ActivateInputField());
    // Six characters are offered and five fit. The result counts the accepted characters, not
    // their six bytes.
    EXPECT_EQ(field.AppendText("J\xC3\xBCrgen"), 5u);  // "Jürge": ü is two bytes, one character
    EXPECT_EQ(field.text(), "J\xC3\xBCrge");
    EXPECT_EQ(field.AppendText("x"), 0u);
    // Three presses take away e, g and r, and the two-byte character stays whole.
    EXPECT_TRUE(field.ProcessKey(KeyCode::Backspace));
    EXPECT_TRUE(field.ProcessKey(KeyCode::Backspace));
    EXPECT_TRUE(field.ProcessKey(KeyCode::Backspace));
    EXPECT_EQ(field.text(), "J\xC3\xBC") << "backspace removes whole characters";
    const std::string star = "\xE2\x98\x85";
    field.setText(star + star + star + star + star + star);
    EXPECT_EQ(field.text(), star + star + star + star + star) << "set text is limited too";
}

TEST(InputField, ContentTypesFilterWhatIsTyped) {
    hvtest::TestWorld tw;
    struct Case {
        ContentType type;
        const char* typed;
        const char* expected;
    };
    // Unfit characters are skipped one by one and the rest goes on: in "-1.2.3x-" the first minus
    // and the first point stay, the later ones and the x go, which gives "-1.23". The name case
    // drops leading spaces, doubled separators and digits, and sets the capitals; the letter after
    // an apostrophe stays small.
    const std::vector<Case> cases = {
            {ContentType::Standard, "Any <b>thing</b> 1.5!", "Any <b>thing</b> 1.5!"},
            {ContentType::IntegerNumber, "-12a3-4.5", "-12345"},
            {ContentType::DecimalNumber, "-1.2.3x-", "-1.23"},
            {ContentType::Pin, "12-34 ab", "1234"},
            {ContentType::Alphanumeric, "ab_C d-9!", "abCd9"},
            {ContentType::Name, "  jOHN  o''neil9", "John O'neil"},
            {ContentType::Password, "s3cret pass", "s3cret pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.type));
        // A fresh field for each case, so neither text nor content type carries over.
        auto& field = MakeField();
        field.setContentType(c.type);
        ASSERT_TRUE(field.ActivateInputField());
        field.AppendText(c.typed);
        EXPECT_EQ(field.text(), c.expected);
        field.setText(c.typed);
        EXPECT_EQ(field.text(), c.expected) << "setting the text filters the same way";
    }
}

TEST(InputField, ControlCharactersAndMalformedBytesAreDropped) {
    hvtest::TestWorld tw;
    auto& field = MakeField();
    ASSERT_TRUE(field.ActivateInputField());
    // The literal is split because e is a hex digit and would otherwise join the \x1B escape. 0xFF
    // never occurs in UTF-8, 0xC3 lacks its second byte and the last sequence lacks its third.
    // Only the broken bytes go; the bracket after 0xC3 is kept.
    field.AppendText("a\nb\tc\rd\x1B"
                     "e\xFF\xC3(f\xE2\x82");
    EXPECT_EQ(field.text(), "abcde(f");
    auto& multi = MakeField("multi");
    multi.setLineType(LineType::MultiLineNewline);
    ASSERT_TRUE(multi.ActivateInputField());
    multi.AppendText("one\ntwo");
    EXPECT_TRUE(multi.ProcessKey(KeyCode::Return));
    EXPECT_EQ(multi.text(), "one\ntwo\n");
    EXPECT_TRUE(multi.isFocused()) << "Return breaks the line in a multi-line field";
}

TEST(InputField, PasswordAndPinAreMaskedPerCharacter) {
    hvtest::TestWorld tw;
    auto& field = MakeField();
    field.setContentType(ContentType::Password);
    field.setText("p\xC3\xA4ss");
    EXPECT_EQ(field.text(), "p\xC3\xA4ss");
    EXPECT_EQ(field.displayText(), "****");
    field.setContentType(ContentType::Pin);
    field.setText("4321");
    EXPECT_EQ(field.displayText(), "****");
    // The mask affects only the displayed text, so leaving the masked type shows the stored digits
    // again.
    field.setContentType(ContentType::Standard);
    EXPECT_EQ(field.displayText(), "4321");
}

TEST(InputField, TypingNeedsTheFocusAndOnlyOneFieldHasIt) {
    std::vector<std::string> ended;  // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    auto& name = MakeField("name");
    auto& chat = MakeField("chat");
    name.onEndEdit.AddListener([&](const std::string& t) { ended.push_back("name:" + t); });
    EXPECT_EQ(name.AppendText("ignored"), 0u);
    EXPECT_FALSE(name.ProcessKey(KeyCode::Backspace));
    ASSERT_TRUE(name.ActivateInputField());
    name.AppendText("Ann");
    // Taking the focus away counts as the end of editing for the first field, which reports its
    // text once.
    ASSERT_TRUE(chat.ActivateInputField());
    EXPECT_FALSE(name.isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"name:Ann"}));
    EXPECT_EQ(name.AppendText("x"), 0u);

    name.setReadOnly(true);
    ASSERT_TRUE(name.ActivateInputField());
    EXPECT_EQ(name.AppendText("x"), 0u) << "read-only fields take the focus but no typing";
    name.setReadOnly(false);
    name.setInteractable(false);
    // Either outcome is accepted: the field may refuse the focus or take it, as long as no text
    // gets in.
    EXPECT_FALSE(name.ActivateInputField() && name.AppendText("x") > 0);
    EXPECT_EQ(name.text(), "Ann");
}

TEST(InputField, ReturnEndsEditingOnceThenSubmitsAndAHandlerMayRefocus) {
    std::vector<std::string> log;  // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    auto& chat = MakeField("chat");
    chat.onEndEdit.AddListener([&](const std::string& t) { log.push_back("end:" + t); });
    chat.onSubmit.AddListener([&](const std::string& t) {
        log.push_back("submit:" + t);
        // The handler runs after editing has ended, so it can empty the line and take the focus
        // again without a second end event for the same message.
        chat.SetTextWithoutNotify("");
        chat.ActivateInputField();  // the chat line stays open for the next message
    });
    ASSERT_TRUE(chat.ActivateInputField());
    chat.AppendText("gg");
    EXPECT_TRUE(chat.ProcessKey(KeyCode::Return));
    EXPECT_EQ(log, (std::vector<std::string>{"end:gg", "submit:gg"}));
    EXPECT_TRUE(chat.isFocused());
    EXPECT_EQ(chat.text(), "");

    chat.AppendText("bye");
    EXPECT_TRUE(chat.ProcessKey(KeyCode::Escape));
    EXPECT_FALSE(chat.isFocused());
    EXPECT_EQ(log.back(), "end:bye") << "Escape ends editing without submitting";
    // Two entries from Return and one from Escape; a fourth would mean that Escape had submitted
    // too.
    EXPECT_EQ(log.size(), 3u);
}

TEST(InputField, DisablingTheFieldEndsEditing) {
    int ended = 0;  // outlives the world: hooks may write to it at shutdown
    hvtest::TestWorld tw;
    auto& field = MakeField();
    field.onEndEdit.AddListener([&](const std::string&) { ++ended; });
    ASSERT_TRUE(field.ActivateInputField());
    field.gameObject().SetActive(false);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended, 1);
}
