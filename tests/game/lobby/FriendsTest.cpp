// The friends list in the lobby: adding and removing through the panel, the online state and the room from
// the service's look-up, joining a friend's room, and the stored list.
#include "tests/game/lobby/LobbyFixture.h"

#include "game/lobby/FriendInfo.h"
#include "game/lobby/FriendsStore.h"

namespace lobbytest {
namespace {

std::string Status(Lobby& lobby, size_t i, const std::string& name) {
    return lobby.Read(i, "FriendRows/" + name + "/Status");
}

// The panel's button is clicked only while the panel is hidden, so this can be called several
// times in a row. True means that the widgets could be used, not that the friend was accepted: a
// refusal shows only in FriendLog.
bool AddFriend(Lobby& lobby, size_t i, const std::string& name) {
    if (!lobby.Visible(i, "Friends") && !lobby.Click(i, "FriendsButton")) return false;
    return lobby.Type(i, "Friends/FriendField", name) && lobby.Click(i, "Friends/AddFriendButton");
}

// The list is kept per nick name in the client's own preferences. With nothing stored, Decode gets
// the text "Null" and is expected to give an empty list.
std::vector<std::string> StoredFriends(Lobby& lobby, size_t i, const std::string& nick) {
    return lobby.net.With(i, [&] {
        return game::FriendsStore::Decode(engine::PlayerPrefs::GetString(nick + "VXFriendList", "Null"));
    });
}

TEST(Friends, AddedFriendsShowTheirOnlineStateAndTheListIsStored) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    // Nobody signs in under this name, so the friend stays offline. Being added before Bob, he
    // also shows that the rows are sorted while the stored list keeps the order of adding.
    ASSERT_TRUE(AddFriend(lobby, 0, "Carol/Dan"));
    ASSERT_TRUE(AddFriend(lobby, 0, "Bob"));
    ASSERT_TRUE(lobby.RunUntil([&] { return Status(lobby, 0, "Bob") == "[ONLINE]"; }, 3.0));
    // Bob is online but in no room, so there is nothing to join yet.
    EXPECT_FALSE(lobby.Visible(0, "FriendRows/Bob/JoinButton"));
    // One friend online out of two in the list.
    EXPECT_EQ(lobby.Read(0, "Friends/FriendCount"), "1/2");
    const auto rows = lobby.net.With(0, [&] { return lobby.friends(0).FriendUI->rows(); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->gameObject().name(), "Bob");  // online friends first
    EXPECT_EQ(rows[1]->gameObject().name(), "Carol/Dan");
    EXPECT_EQ(rows[1]->StatusText->text(), "[OFFLINE]");
    // Stored under the nick name, in a form that keeps the "/" inside a name.
    EXPECT_EQ(StoredFriends(lobby, 0, "Alice"), (std::vector<std::string>{"Carol/Dan", "Bob"}));
    // Friendship is one-sided: Alice adding Bob writes nothing into Bob's list.
    EXPECT_TRUE(StoredFriends(lobby, 1, "Bob").empty());
    // Bob leaves the service: the next look-up shows him offline.
    lobby.net.With(1, [&] { lobby.lobby(1).SignOut(); });
    ASSERT_TRUE(lobby.RunUntil([&] { return Status(lobby, 0, "Bob") == "[OFFLINE]"; }, 3.0));
}

TEST(Friends, RefusedAdditionsSayWhy) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    // An empty message marks an addition that is accepted; the log is not checked for it.
    struct Case {
        const char* name;
        const char* message;
    };
    // The second "Bob" comes before any answer of the service, so no row of him exists yet.
    for (const Case& c :
         {Case{"Bob", ""}, Case{"Bob", "Already has added this friend."}, Case{" Alice ", "You can't add yourself."}}) {
        ASSERT_TRUE(AddFriend(lobby, 0, c.name));
        if (*c.message) {
            EXPECT_EQ(lobby.Read(0, "Friends/FriendLog"), c.message) << c.name;
        }
    }
    EXPECT_EQ(lobby.friends(0).Friends, std::vector<std::string>{"Bob"});
    // The list already holds Bob, so a limit of 1 is reached and Carol is refused before she gets
    // into the list or the store.
    lobby.friends(0).MaxFriendsCount = 1;
    ASSERT_TRUE(AddFriend(lobby, 0, "Carol"));
    EXPECT_EQ(lobby.Read(0, "Friends/FriendLog"), "Max friends reached!");
    EXPECT_EQ(StoredFriends(lobby, 0, "Alice"), std::vector<std::string>{"Bob"});
}

TEST(Friends, AFriendsRoomIsJoinedThroughItsPassword) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(AddFriend(lobby, 0, "Bob"));
    ASSERT_TRUE(lobby.Type(1, "CreateRoom/RoomNameField", "Bob's"));
    ASSERT_TRUE(lobby.Type(1, "CreateRoom/RoomPasswordField", "pw"));
    ASSERT_TRUE(lobby.Click(1, "CreateRoom/CreateButton"));
    // The join button appears once a look-up reports Bob's room, so this waits for the service and
    // not just for the next frame.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.Visible(0, "FriendRows/Bob/JoinButton"); }, 5.0));
    ASSERT_TRUE(lobby.Click(0, "FriendRows/Bob/JoinButton"));
    ASSERT_TRUE(lobby.Visible(0, "PasswordDialog"));
    // The click only opens the password dialog; the room is entered after the password has been
    // submitted.
    EXPECT_FALSE(lobby.client(0).inRoom());
    ASSERT_TRUE(lobby.Type(0, "PasswordDialog/PasswordDialogField", "pw", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inRoom(); }));
    EXPECT_EQ(lobby.client(0).currentRoom().name(), "Bob's");
}

TEST(Friends, ARemovedFriendIsGoneAtOnceAndForGood) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(AddFriend(lobby, 0, "Bob"));
    // Waiting for the online state makes sure that the service has already answered about Bob
    // before he is removed.
    ASSERT_TRUE(lobby.RunUntil([&] { return Status(lobby, 0, "Bob") == "[ONLINE]"; }, 3.0));
    ASSERT_TRUE(lobby.Click(0, "FriendRows/Bob/RemoveButton"));
    // One frame is enough, as the removal must not wait for a look-up. The longer run below checks
    // that later answers do not bring the row back.
    lobby.Step();
    EXPECT_FALSE(lobby.Visible(0, "FriendRows/Bob"));
    lobby.RunFor(2.5);  // further look-ups
    EXPECT_FALSE(lobby.Visible(0, "FriendRows/Bob"));
    EXPECT_TRUE(StoredFriends(lobby, 0, "Alice").empty());
}

}  // namespace
}  // namespace lobbytest
