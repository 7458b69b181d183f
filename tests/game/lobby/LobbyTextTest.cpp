// Names normalised before they are checked, other players' text made inert and bounded, and the stored
// friends list safe for every name.
#include <gtest/gtest.h>

#include "game/lobby/FriendsStore.h"
#include "game/lobby/LobbyText.h"

namespace {

using game::FriendsStore;
using game::LobbyText;

TEST(LobbyText, NormaliseDropsControlsAndOuterSpacesAndCapsTheLength) {
    struct Case {
        const char* typed;
        size_t max;
        const char* expected;
    };
    // The cap counts code points, and spaces at the cut are removed afterwards. "abc  def" is cut
    // at 4 to "abc" and a space, which leaves "abc". The accented name keeps three letters in five
    // bytes, although the cap is 4.
    const Case cases[] = {
            {"Alice", 20, "Alice"},
            {"  Alice \n", 20, "Alice"},
            {"\n\r\n", 20, ""},
            {"   ", 20, ""},
            {"Al\tice\x7f", 20, "Alice"},
            {"A\xff\xfe"
             "B",
             20, "AB"},                                               // malformed bytes
            {"\xc3\xa9t\xc3\xa9 long name", 4, "\xc3\xa9t\xc3\xa9"},  // code points, not bytes
            {"abc  def", 4, "abc"},                                   // no space left at the cut
    };
    for (const Case& c : cases) EXPECT_EQ(LobbyText::Normalise(c.typed, c.max), c.expected) << c.typed;
}

TEST(LobbyText, DisplayEscapesMarkupAndBoundsTheText) {
    EXPECT_EQ(LobbyText::Display("<size=300>big</size>", 120), "&lt;size=300>big&lt;/size>");
    // The line break is dropped, so a player's text cannot begin a new line that looks like a
    // message of the server.
    EXPECT_EQ(LobbyText::Display("a\n[ALL] [Server]: b", 120), "a[ALL] [Server]: b");
    EXPECT_EQ(LobbyText::Display(std::string(500, 'x'), 120), std::string(120, 'x'));
    // The literal is split because a, b and c are hexadecimal digits and would be read as part of
    // the escape before them.
    EXPECT_EQ(LobbyText::FirstCodePoints("\xc3\xa9"
                                         "abc",
                                         2),
              "\xc3\xa9"
              "a");
    EXPECT_EQ(LobbyText::FirstCodePoints("B", 2), "B");
}

// Slashes and backslashes inside a name must not be taken for separators, and a friend called
// "Null" must not turn into an empty list.
TEST(FriendsStore, EveryNameComesBackAsItWasStored) {
    const std::vector<std::vector<std::string>> lists = {
            {}, {"Bob"}, {"a/b", "c"}, {"Null"}, {"Null", "Bob"}, {"back\\slash", "/", "\\"}, {"x\\/y"}};
    for (const auto& names : lists) EXPECT_EQ(FriendsStore::Decode(FriendsStore::Encode(names)), names);
}

TEST(FriendsStore, OlderStoredTextsReadAsBefore) {
    using List = std::vector<std::string>;
    EXPECT_EQ(FriendsStore::Decode("Null"), List{});
    EXPECT_EQ(FriendsStore::Decode(""), List{});
    EXPECT_EQ(FriendsStore::Decode("Bob/Carol"), (List{"Bob", "Carol"}));
    // A bare "Null" between separators is a placeholder in older texts and is dropped wherever it
    // stands.
    EXPECT_EQ(FriendsStore::Decode("Null/Bob/Null"), List{"Bob"});
    EXPECT_EQ(FriendsStore::Encode({}), "");
}

}  // namespace
