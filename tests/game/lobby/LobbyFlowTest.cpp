// The lobby driven through its widgets: sign-in, room creation with options, the room list, joins with and
// without a password, automatic matches, refusals with their reasons, and the move into the map.
#include "tests/game/lobby/LobbyFixture.h"

#include "engine/ui/Dropdown.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "realtime/server/StaffPassword.h"

namespace lobbytest {
namespace {

using game::PropertiesKeys;

// Gives a marker text when the key is absent or holds something other than a string, so a test can
// tell a missing property from an empty one. A public room, for example, must carry the password
// key with "" and not lack it.
std::string RoomText(realtime::RoomClient& client, std::string_view key) {
    const realtime::Value* v = client.currentRoom().customProperties().Find(key);
    const auto* text = v ? v->TryGet<std::string>() : nullptr;
    return text ? *text : std::string("<none>");
}

// Follows one room from Alice's option buttons to Bob's list row and then into the properties Bob
// holds once he has joined. A value lost at any of these stages fails at the stage that lost it.
// Both clients sign in first, so Bob sees the list go from empty to one row.
TEST(LobbyFlow, RoomCreatedWithOptionsIsListedWithThemAndJoined) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    EXPECT_EQ(lobby.Read(1, "NoRoomsText"), "THERE ARE NO ROOMS CREATED YET, CREATE ONE TO PLAY.");

    // Alice: Free For All on the second map, 2 players, 5 minutes, goal 25, 200 ms, friendly fire, rounds.
    for (const char* click : {"CreateRoom/ModeNext", "CreateRoom/MapNext", "CreateRoom/PlayersNext",
                              "CreateRoom/TimeNext", "CreateRoom/GoalNext", "CreateRoom/PingNext"})
        ASSERT_TRUE(lobby.Click(0, click)) << click;
    // The two toggles have no label to read back, so they are checked only through the room's
    // properties after Bob has joined.
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/FriendlyFireToggle"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/RoundsToggle"));
    EXPECT_EQ(lobby.Read(0, "CreateRoom/ModeLabel"), "Free For All");
    EXPECT_EQ(lobby.Read(0, "CreateRoom/MapLabel"), "Warehouse");
    EXPECT_EQ(lobby.Read(0, "CreateRoom/PlayersLabel"), "2 Players");
    EXPECT_EQ(lobby.Read(0, "CreateRoom/TimeLabel"), "5 Minutes");
    EXPECT_EQ(lobby.Read(0, "CreateRoom/GoalLabel"), "25 Kills");
    EXPECT_EQ(lobby.Read(0, "CreateRoom/PingLabel"), "200 ms");
    // The outer spaces and the line break must be gone from the room's name, while the markup
    // inside stays part of it. Escaping belongs to the display, not to the stored name.
    ASSERT_TRUE(lobby.Type(0, "CreateRoom/RoomNameField", "  Alice's <b>room</b>\n"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    // Creating a room takes a round trip to the server, so the click only starts it. The room's
    // name and size may be read only after this wait.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inRoom(); }));
    EXPECT_EQ(lobby.client(0).currentRoom().name(), "Alice's <b>room</b>");
    EXPECT_EQ(lobby.client(0).currentRoom().maxPlayers(), 2);

    // Bob sees it with every listed property; the name is shown inert.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.Read(1, "RoomList/RoomRow/MapName") == "Warehouse"; }));
    // Takes the raw string of the text widget, where each opening bracket is escaped so that no
    // tag can form. Read, used just below, gives the text as a player sees it, with the escaping
    // undone.
    EXPECT_EQ(
            lobby.net.With(1, [] { return engine::UIQuery().Get<engine::Text>("RoomList/RoomRow/RoomName")->text(); }),
            "Alice's &lt;b>room&lt;/b>");
    EXPECT_EQ(lobby.Read(1, "RoomList/RoomRow/RoomName"), "Alice's <b>room</b>");
    EXPECT_EQ(lobby.Read(1, "RoomList/RoomRow/GameMode"), "FFA");
    EXPECT_EQ(lobby.Read(1, "RoomList/RoomRow/Players"), "1/2");
    EXPECT_EQ(lobby.Read(1, "RoomList/RoomRow/Goal"), "25 Kills");
    EXPECT_EQ(lobby.Read(1, "RoomList/RoomRow/MaxPing"), "200 ms");
    EXPECT_FALSE(lobby.Visible(1, "RoomList/RoomRow/Private"));
    // The notice seen before the room was created must be gone again once a row is listed.
    EXPECT_EQ(lobby.Read(1, "NoRoomsText"), "");
    // Alice does not list her own room.
    EXPECT_FALSE(lobby.Visible(0, "RoomList/RoomRow"));

    ASSERT_TRUE(lobby.Click(1, "RoomList/RoomRow/JoinButton"));
    // Each client learns of the join by its own messages, so Bob can be in the room before Alice's
    // count has risen. Waiting for both keeps the checks below from running between the two.
    ASSERT_TRUE(lobby.RunUntil(
            [&] { return lobby.client(1).inRoom() && lobby.client(0).currentRoom().playerCount() == 2; }));
    realtime::RoomClient& bob = lobby.client(1);
    EXPECT_EQ(RoomText(bob, PropertiesKeys::GameModeKey), "FFA");
    EXPECT_EQ(RoomText(bob, PropertiesKeys::SceneNameKey), "Warehouse");
    EXPECT_EQ(RoomText(bob, PropertiesKeys::CustomSceneName), "Warehouse");
    const realtime::Hashtable& props = bob.currentRoom().customProperties();
    // The label said 5 minutes and the property holds seconds: 5 * 60 = 300. The fallback of -1
    // equals none of the expected numbers, so a value of the wrong type fails the check.
    EXPECT_EQ(props.Find(PropertiesKeys::TimeRoomKey)->AsInt().value_or(-1), 300);
    EXPECT_EQ(props.Find(PropertiesKeys::RoomGoal)->AsInt().value_or(-1), 25);
    EXPECT_EQ(props.Find(PropertiesKeys::MaxPing)->AsInt().value_or(-1), 200);
    // Zero is a real value here, so a fallback of 0 would hide a property that is not a number. An
    // automatic match, tested further down, stores 1 under the same key.
    EXPECT_EQ(props.Find(PropertiesKeys::RoomRoundKey)->AsInt().value_or(-1), 0);  // Rounds
    EXPECT_EQ(props.Find(PropertiesKeys::RoomFriendlyFire)->Get<bool>().value_or(false), true);
    EXPECT_EQ(props.Find(PropertiesKeys::WithBotsKey)->Get<bool>().value_or(false), true);
    EXPECT_EQ(RoomText(bob, PropertiesKeys::RoomPassword), "");
    // Both are in the room, each with its chat disconnected for the waiting room.
    EXPECT_FALSE(lobby.chat(0).isConnectingOrConnected());
    EXPECT_FALSE(lobby.chat(1).isConnectingOrConnected());
}

/// Client i creates a room through the interface (default options, or with a password) and waits to be in it.
bool CreateThroughUI(Lobby& lobby, size_t i, const std::string& name, const std::string& password = {}) {
    // Each step reports failure through the return value, because the fatal assertions of
    // GoogleTest can only be used in functions returning void. Callers wrap the call in
    // ASSERT_TRUE and so stop at the first step that failed.
    if (!lobby.Type(i, "CreateRoom/RoomNameField", name)) return false;
    // An empty password leaves the field untouched, which is how the tests ask for a public room.
    if (!password.empty() && !lobby.Type(i, "CreateRoom/RoomPasswordField", password)) return false;
    if (!lobby.Click(i, "CreateRoom/CreateButton")) return false;
    return lobby.RunUntil([&] { return lobby.client(i).inRoom(); });
}

// Locks a room, looks for the password in what other clients are told, then joins with a wrong and
// a right one. The wrong guess comes first, since the dialog must survive a refusal and accept a
// second try.
TEST(LobbyFlow, PasswordIsCheckedByTheServiceAndNeverListed) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(CreateThroughUI(lobby, 0, "Locked", "s3cret"));
    ASSERT_TRUE(lobby.WaitForRow(1, "Locked"));
    EXPECT_TRUE(lobby.Visible(1, "RoomList/RoomRow/Private"));
    // Searches the raw listings instead of the widgets, so the password would be found under
    // whatever key it was listed. The wait for the row comes first, because a loop over an empty
    // list would check nothing.
    for (const realtime::RoomListing& room : lobby.client(1).roomList())
        for (const auto& [key, value] : room.listedProperties)
            EXPECT_EQ(value.ToString().find("s3cret"), std::string::npos) << "listed under " << key.ToString();
    // Even the creator's copy of the room's properties holds only a star, which marks the room as
    // locked without giving the password.
    EXPECT_EQ(RoomText(lobby.client(0), PropertiesKeys::RoomPassword), "*");

    // On a locked row the join button opens the password dialog and sends no join yet.
    ASSERT_TRUE(lobby.Click(1, "RoomList/RoomRow/JoinButton"));
    ASSERT_TRUE(lobby.Visible(1, "PasswordDialog"));
    ASSERT_TRUE(lobby.Type(1, "PasswordDialog/PasswordDialogField", "guess", true));
    // The answer comes from the server, so the message appears some steps after the guess is
    // submitted. If it does not, the failure prints the dialog's message and the notice, where
    // another refusal reason would show.
    ASSERT_TRUE(lobby.RunUntil([&] {
        return lobby.Read(1, "PasswordDialog/PasswordMessage") == "Wrong room password";
    })) << lobby.Read(1, "PasswordDialog/PasswordMessage")
        << " / " << lobby.Read(1, "NoticePopUp/NoticeText");
    EXPECT_FALSE(lobby.client(1).inRoom());
    EXPECT_TRUE(lobby.Visible(1, "PasswordDialog"));
    // Gives the black screen of the join attempt a second to fade out. One that stayed up would
    // cover the dialog Bob needs for his next try.
    lobby.RunFor(1.0);
    EXPECT_FALSE(lobby.Visible(1, "Black"));

    // Typed into the dialog that is still open, without another press of the join button.
    ASSERT_TRUE(lobby.Type(1, "PasswordDialog/PasswordDialogField", "s3cret", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(1).inRoom(); }));
    EXPECT_EQ(lobby.client(1).currentRoom().name(), "Locked");
    EXPECT_FALSE(lobby.Visible(1, "PasswordDialog"));
}

// One starting situation for an automatic match and the room Bob must end up in.
struct AutoMatchCase {
    const char* name;
    bool openRoom;  // Alice has a room when Bob asks
    // Used only when Alice has a room; an empty text makes that room public.
    const char* password;
    // When false, Bob must become the master of a new room, even if Alice's locked room is in his
    // list.
    bool joinsAlice;
};

class AutoMatch : public ::testing::TestWithParam<AutoMatchCase> {};

TEST_P(AutoMatch, JoinsAnOpenPublicRoomOrCreatesOne) {
    const AutoMatchCase& c = GetParam();
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    if (c.openRoom) {
        ASSERT_TRUE(CreateThroughUI(lobby, 0, "Open", c.password));
        // Bob's client must know the room before he asks for a match. Otherwise he might create
        // his own only because the listing had not arrived, and the password case would pass for
        // the wrong reason.
        ASSERT_TRUE(lobby.WaitForRow(1, "Open"));
    }
    ASSERT_TRUE(lobby.Click(1, "CreateRoom/AutoMatchButton"));
    ASSERT_TRUE(lobby.Click(1, "CreateRoom/AutoMatchButton"));  // a second press while seeking does nothing
    EXPECT_TRUE(lobby.Visible(1, "Seeking"));
    // The search lasts longer than this, so being in a room already would mean that the waiting
    // time was skipped.
    lobby.RunFor(2.5);
    EXPECT_FALSE(lobby.client(1).inRoom());
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(1).inRoom(); }, 5.0));
    EXPECT_FALSE(lobby.Visible(1, "Seeking"));
    const std::string room = lobby.client(1).currentRoom().name();
    if (c.joinsAlice) {
        EXPECT_EQ(room, "Open");
    } else {
        // A search from position 0 backwards can match only at the start, so this is a prefix
        // test. "Bo" is the beginning of Bob's name, and the rest of the room name is left open
        // and printed on failure.
        EXPECT_EQ(room.rfind("[PUBLIC] Bo", 0), 0u) << room;
        EXPECT_TRUE(lobby.client(1).isMasterClient());
        EXPECT_EQ(RoomText(lobby.client(1), PropertiesKeys::RoomPassword), "");
        // The pointer is tested before use, so a room created without this property gives -1 and a
        // failed check, not a crash.
        const realtime::Value* round =
                lobby.client(1).currentRoom().customProperties().Find(PropertiesKeys::RoomRoundKey);
        EXPECT_EQ(round ? round->AsInt().value_or(-1) : -1, 1);  // OneMacht
    }
}

// The first field becomes the last part of the test's name, so it must be unique and made of
// letters, digits or underscores. The middle case differs from the first only in the password,
// which alone must turn Bob away from Alice's room.
INSTANTIATE_TEST_SUITE_P(LobbyFlow, AutoMatch,
                         ::testing::Values(AutoMatchCase{"IntoOpenRoom", true, "", true},
                                           AutoMatchCase{"NeverIntoPasswordRoom", true, "pw", false},
                                           AutoMatchCase{"IntoNewRoom", false, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Needs three clients: Alice and Bob fill a room for two, and Carol is the one refused. After each
// refusal her lobby must be usable again, with the screen clear, the lobby joined and the chat
// back.
TEST(LobbyFlow, RefusedJoinsShowTheirReasonAndTheLobbyComesBack) {
    LobbySetup three;
    three.clients = 3;
    Lobby lobby(three);
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(lobby.SignIn(2, "Carol"));
    // One press takes the player count to 2, so that Bob's join is enough to fill the room.
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/PlayersNext"));  // 2 players
    ASSERT_TRUE(CreateThroughUI(lobby, 0, "Pair"));
    ASSERT_TRUE(lobby.WaitForRow(1, "Pair"));
    ASSERT_TRUE(lobby.Click(1, "RoomList/RoomRow/JoinButton"));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(1).inRoom(); }));
    // Carol's row shows the room full, without a join button.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.Read(2, "RoomList/RoomRow/Players") == "2/2"; }));
    EXPECT_TRUE(lobby.Visible(2, "RoomList/RoomRow/Full"));
    EXPECT_FALSE(lobby.Visible(2, "RoomList/RoomRow/JoinButton"));

    struct Case {
        const char* room;
        const char* reason;
    };
    for (const Case& c : {Case{"Pair", "The room is full."}, Case{"Nowhere", "This room doesn't exist any more."}}) {
        SCOPED_TRACE(c.room);
        // Joins by name, past the list: the full room's row has no join button and the missing
        // room has no row at all. This is also what happens when a room fills or closes just as a
        // player presses join.
        lobby.net.With(2, [&] { lobby.lobby(2).JoinRoomByName(c.room); });
        ASSERT_TRUE(lobby.RunUntil([&] { return lobby.Visible(2, "NoticePopUp"); }));
        EXPECT_EQ(lobby.Read(2, "NoticePopUp/NoticeText"), c.reason);
        // Leaves time for the fade to end and for the chat, which is disconnected when a room is
        // entered, to start connecting again.
        lobby.RunFor(1.0);
        EXPECT_FALSE(lobby.Visible(2, "Black"));
        EXPECT_TRUE(lobby.client(2).inLobby());
        EXPECT_TRUE(lobby.chat(2).isConnectingOrConnected());
        // The notice must be closed before the next case. Left open, it would satisfy that case's
        // wait at once, and the check would read the reason of the refusal before it.
        ASSERT_TRUE(lobby.Click(2, "NoticePopUp/Close"));
    }
}

// Uses Open and not SignIn, so that the client stands at the name window and the test enters the
// name itself.
TEST(LobbyFlow, NamesAreNormalisedBeforeTheyAreChecked) {
    Lobby lobby;
    ASSERT_TRUE(lobby.Open(0));
    // Only line breaks and spaces: nothing is left, the name is refused and the field emptied.
    lobby.net.With(0, [&] { EXPECT_EQ(lobby.lobby(0).EnterName(" \n \r\n "), 2); });
    EXPECT_FALSE(lobby.client(0).isConnected());
    ASSERT_TRUE(lobby.Type(0, "PlayerNameWindow/NameField", "   Dora   ", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inLobby(); }));
    EXPECT_EQ(lobby.client(0).nickName(), "Dora");
    // The stored name must be the trimmed one too, not only the name the server knows.
    EXPECT_EQ(lobby.net.With(0, [] { return engine::PlayerPrefs::GetString(PropertiesKeys::PlayerName); }), "Dora");
}

// The refusal has to hold after trimming and in any letter case: a leading tab, outer spaces or
// "bOt" do not get past it. EnterName reports it with 2, the same result as for an empty name, and
// SetPlayerName with false.
TEST(LobbyFlow, ABotsNameIsNeverAPlayersName) {
    Lobby lobby;
    ASSERT_TRUE(lobby.Open(0));
    for (const char* typed : {"BOT Alpha", "  bot alpha", "\tBot Alpha\n", "bOt Zed"}) {
        lobby.net.With(0, [&] { EXPECT_EQ(lobby.lobby(0).EnterName(typed), 2) << typed; });
        lobby.net.With(0, [&] { EXPECT_FALSE(lobby.lobby(0).SetPlayerName(typed)) << typed; });
    }
    // Connecting takes a few steps to begin, so a check made straight away could miss a name that
    // was let through.
    lobby.Step(2);
    EXPECT_FALSE(lobby.client(0).isConnected());
    // A name that only contains the word is a player's.
    ASSERT_TRUE(lobby.Type(0, "PlayerNameWindow/NameField", "Robot Alpha", true));
    // "Robot Alpha" contains "bot Alpha", but not at its start, so it must be accepted.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inLobby(); }));
    EXPECT_EQ(lobby.client(0).nickName(), "Robot Alpha");
}

// The preferences are filled before the lobby scene loads, as an earlier session would have left
// them. The lobby must then stop at the name window with a guest name, where a usable remembered
// name would have signed the player in.
TEST(LobbyFlow, ARememberedBotsNameIsNotTakenAtStartUp) {
    LobbySetup setup;
    setup.clients = 1;
    setup.extraSetup = [](engine::World& world, size_t) {
        // The preferences are reached through static calls, so the scope selects the world they
        // are written to.
        engine::World::Scope scope(world);
        engine::PlayerPrefs::SetString(PropertiesKeys::RememberMe, "BOT Alpha");
        // Both stored names are a bot's, so neither of them can serve as a fallback for the other.
        engine::PlayerPrefs::SetString(PropertiesKeys::PlayerName, "BOT Alpha");
    };
    Lobby lobby(setup);
    lobby.net.With(0, [] { engine::SceneManager::LoadScene("MainMenu"); });
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.Visible(0, "PlayerNameWindow"); }));
    EXPECT_FALSE(lobby.client(0).isConnected());
    // Only the beginning is compared, since what follows "Guest " is not fixed.
    EXPECT_EQ(lobby.Read(0, "PlayerNameWindow/NameField").rfind("Guest ", 0), 0u)
            << lobby.Read(0, "PlayerNameWindow/NameField");
}

// The session that was there first keeps its place, and the later one is disconnected. The second
// player gets the reason and, together with it, the name window to try another name.
TEST(LobbyFlow, ASecondSessionWithTheSameNameIsSentBackToTheNameWindow) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.Open(1));
    ASSERT_TRUE(lobby.Type(1, "PlayerNameWindow/NameField", "Alice", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.Visible(1, "DisconnectWindow"); }));
    EXPECT_NE(lobby.Read(1, "DisconnectWindow/DisconnectText").find("UserIdTaken"), std::string::npos);
    EXPECT_TRUE(lobby.Visible(1, "PlayerNameWindow"));
    EXPECT_TRUE(lobby.client(0).inLobby());
}

// A scene name written into a room and whether a joining client may load it.
struct MapCase {
    const char* name;
    const char* scene;  // "rLn" of the room
    bool loads;
};

class EnterMap : public ::testing::TestWithParam<MapCase> {};

// The scene name arrives with the room and is another client's word, so the joining client has to
// compare it with its own maps before loading. On a refusal it stays in the lobby scene, leaves
// the room and tells the player why.
TEST_P(EnterMap, OnlyAMapOfTheGameIsLoaded) {
    const MapCase& c = GetParam();
    LobbySetup direct;
    // Without a waiting room the join leads straight to loading the scene, which is the step under
    // test.
    direct.joinMethod = game::LobbyJoinMethod::DirectToMap;
    Lobby lobby(direct);
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    // Another client wrote the room's properties.
    game::RoomProperties props;
    // The same in every case, so the scene name alone decides the outcome.
    props.mapName = "Map";
    props.sceneName = c.scene;
    props.gameMode = game::GameMode::TDM;
    props.goal = 50;
    props.time = 600;
    props.maxPlayers = 4;
    // Created through the network fixture and not through the widgets, which would offer only the
    // game's own maps.
    ASSERT_TRUE(lobby.net.CreateRoom(0, "Rogue", props.CreateRoomOptions(game::RoundStyle::OneMacht)));
    ASSERT_TRUE(lobby.WaitForRow(1, "Rogue"));
    ASSERT_TRUE(lobby.Click(1, "RoomList/RoomRow/JoinButton"));
    if (c.loads) {
        ASSERT_TRUE(lobby.RunUntil([&] { return lobby.net.client(1).scenes().activeScene().name() == c.scene; }));
        EXPECT_TRUE(lobby.client(1).inRoom());
        // The scene can be active before the message queue runs again, so this is waited for
        // separately. A queue that stayed stopped would leave the player in a map that receives
        // nothing.
        ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(1).isMessageQueueRunning(); }));
    } else {
        ASSERT_TRUE(lobby.RunUntil([&] { return lobby.Visible(1, "NoticePopUp"); }));
        EXPECT_EQ(lobby.Read(1, "NoticePopUp/NoticeText"), "This room plays a map this game does not have.");
        EXPECT_EQ(lobby.net.client(1).scenes().activeScene().name(), "MainMenu");
        ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(1).inLobby(); }));
        // The refusal must not leave the queue stopped either, or the lobby would get no further
        // updates.
        EXPECT_TRUE(lobby.client(1).isMessageQueueRunning());
    }
}

// "MainMenu" is a scene that exists but is the lobby and not a map, so checking that a scene
// exists would not be enough. "Nowhere" is no scene at all.
INSTANTIATE_TEST_SUITE_P(LobbyFlow, EnterMap,
                         ::testing::Values(MapCase{"KnownMap", "Arena", true}, MapCase{"TheLobby", "MainMenu", false},
                                           MapCase{"NoScene", "Nowhere", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LobbyFlow, BackFromAWaitingRoomTheLobbyShowsAgainWithTheKickNotice) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(CreateThroughUI(lobby, 0, "Waiting"));
    // What the waiting room leaves behind when its player is kicked: every window hidden, the screen black,
    // the kick stored.
    lobby.net.With(0, [&] {
        // Hiding every window first makes the later check meaningful: the room list can be visible
        // at the end only if the lobby showed it again.
        lobby.ui(0).HideAll();
        lobby.ui(0).BlackFade(true, 0.3f);
        // The kick is passed on through the preferences, and the lobby turns it into the pop-up
        // once the player is back.
        engine::PlayerPrefs::SetInt(PropertiesKeys::KickKey, 1);
        (void)lobby.client(0).LeaveRoom();
    });
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inLobby(); }));
    // The fade may still be running when the lobby is joined, so it gets up to 2 seconds to clear.
    ASSERT_TRUE(lobby.RunUntil([&] { return !lobby.Visible(0, "Black"); }, 2.0));
    EXPECT_TRUE(lobby.Visible(0, "RoomListWindow"));
    EXPECT_TRUE(lobby.Visible(0, "KickedPopUp"));
}

// Room lists arrive as changes, so a room that closes while a client is away is not reported to it
// later. The client therefore has to drop its cached rooms itself when a new lobby session begins.
TEST(LobbyFlow, ANewLobbySessionForgetsTheRoomsOfTheLastOne) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(CreateThroughUI(lobby, 0, "Gone"));
    ASSERT_TRUE(lobby.WaitForRow(1, "Gone"));
    lobby.net.With(1, [&] { lobby.lobby(1).SignOut(); });
    // Bob must be fully disconnected before Alice leaves. Otherwise he could still receive the
    // removal, and the test would pass without the cache being cleared.
    ASSERT_TRUE(lobby.RunUntil([&] { return !lobby.client(1).isConnected(); }));
    // The room goes while Bob is away: no list ever tells him it was removed.
    lobby.net.With(0, [&] { (void)lobby.client(0).LeaveRoom(); });
    // With Alice back in the lobby the room is gone, so Bob's new session cannot be told of it as
    // an existing one.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inLobby(); }));
    ASSERT_TRUE(lobby.Type(1, "PlayerNameWindow/NameField", "Bob", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(1).inLobby(); }));
    lobby.RunFor(1.0);
    // The cache is checked beside the widgets, since a stale entry could remain in it without a
    // visible row.
    EXPECT_TRUE(lobby.ui(1).cachedRoomList.empty());
    EXPECT_FALSE(lobby.Visible(1, "RoomList/RoomRow"));
    EXPECT_EQ(lobby.Read(1, "NoRoomsText"), "THERE ARE NO ROOMS CREATED YET, CREATE ONE TO PLAY.");
}

// The panel follows a flag that can change while the lobby runs, so a few steps are enough to show
// it, without loading the scene again.
TEST(LobbyFlow, TheNetworkStatisticsPanelShowsOnlyWhenAskedFor) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    EXPECT_FALSE(lobby.Visible(0, "NetworkStatistics"));
    lobby.net.With(0, [&] { lobby.lobby(0).ShowNetworkStatistics = true; });
    lobby.Step(2);
    EXPECT_TRUE(lobby.Visible(0, "NetworkStatistics"));
    const std::string shown = lobby.Read(0, "NetworkStatistics");
    // The region and the ping differ from run to run, so only the fixed text around them is
    // compared.
    EXPECT_EQ(shown.rfind("ConnectedToLobby | REGION ", 0), 0u) << shown;
    EXPECT_NE(shown.find(" ms | ROOMS 0"), std::string::npos) << shown;
}

// Answering "no" comes first and must leave both the application and the room list as they were.
// The request to quit is only recorded by the client, so the test can read it and go on.
TEST(LobbyFlow, TheQuitButtonEndsTheApplication) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    lobby.net.With(0, [&] { lobby.ui(0).QuitGame(false); });  // the quit dialog's "no"
    EXPECT_FALSE(lobby.net.client(0).quitRequested());
    EXPECT_TRUE(lobby.Visible(0, "RoomListWindow"));
    ASSERT_TRUE(lobby.Click(0, "TopMenu/QuitButton"));
    EXPECT_TRUE(lobby.net.client(0).quitRequested());
    EXPECT_TRUE(lobby.net.client(0).logHistory().Contains("Game Exit, this only work in standalone version"));
}

// Saves the lowest value, loads the lobby again and checks that the slider can still be moved up.
// A stored 0 must come back as the slider's value and not as its upper limit.
TEST(LobbyFlow, TheBackgroundVolumeSliderKeepsItsFullRange) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.net.With(0, [] { return engine::UIQuery().SetSlider("BackVolumeSlider", 0.0f); }));
    ASSERT_TRUE(lobby.Click(0, "SaveSettings"));
    ASSERT_TRUE(lobby.Open(0));  // the lobby scene again, as after a match
    // Looked up after the scene was loaded again, since the widgets of the earlier scene are gone
    // by then.
    auto* slider = lobby.net.With(0, [] { return engine::UIQuery().Get<engine::Slider>("BackVolumeSlider"); });
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    EXPECT_FLOAT_EQ(slider->maxValue(), 1.0f);
    // If the maximum had come back as 0, the slider could not take this value.
    ASSERT_TRUE(lobby.net.With(0, [] { return engine::UIQuery().SetSlider("BackVolumeSlider", 0.8f); }));
    EXPECT_FLOAT_EQ(slider->value(), 0.8f);
}

// An empty list has no valid index, so stepping in either direction must leave it alone, and
// creating a room must end in a notice.
TEST(LobbyFlow, EmptyOptionListsNeitherCrashNorCreate) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    lobby.net.With(0, [&] {
        game::hv_Lobby& l = lobby.lobby(0);
        l.GameModes.clear();
        l.maxPlayers.clear();
        game::hv_LobbyUI& ui = lobby.ui(0);
        for (bool plus : {true, false}) {
            ui.ChangeGameMode(plus);
            ui.ChangeMaxKills(plus);
            ui.ChangeMaxPlayer(plus);
        }
        l.CreateRoom();
    });
    EXPECT_EQ(lobby.Read(0, "NoticePopUp/NoticeText"), "No map or game mode is available to create a room.");
    // A room created by mistake would need some time to be entered, so the check waits before it
    // looks.
    lobby.RunFor(0.5);
    EXPECT_FALSE(lobby.client(0).inRoom());
}

// Valid list indices run from 0 to 11; one step outside on either side gives an empty code. The
// two functions are not exact opposites: "none" gives 4, but 4 gives "au". An unknown code has no
// index at all, which callers must handle.
TEST(LobbyRegions, ListIndicesSkipNone) {
    EXPECT_EQ(game::hv_Lobby::RegionCodeOf(0), "eu");
    EXPECT_EQ(game::hv_Lobby::RegionCodeOf(3), "jp");
    EXPECT_EQ(game::hv_Lobby::RegionCodeOf(4), "au");
    EXPECT_EQ(game::hv_Lobby::RegionCodeOf(11), "rue");
    EXPECT_EQ(game::hv_Lobby::RegionCodeOf(12), "");
    EXPECT_EQ(game::hv_Lobby::RegionCodeOf(-1), "");
    EXPECT_EQ(game::hv_Lobby::RegionIndexOf("rue"), 11);
    EXPECT_EQ(game::hv_Lobby::RegionIndexOf("none"), 4);  // which is "au"
    EXPECT_EQ(game::hv_Lobby::RegionIndexOf("au"), 4);
    EXPECT_EQ(game::hv_Lobby::RegionIndexOf("mars"), std::nullopt);
}

TEST(LobbyRegions, AChosenRegionReconnectsAndIsStored) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.net.With(0, [] { return engine::UIQuery().ChooseOption("RegionDropdown", 2); }));
    // Changing the region means disconnecting and signing in again. The region alone could already
    // be set while the client is still on its way, so both conditions must hold together.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).currentRegion() == "asia" && lobby.client(0).inLobby(); }))
            << lobby.client(0).currentRegion() << " " << realtime::ToString(lobby.client(0).state());
    EXPECT_EQ(lobby.net.With(0, [] { return engine::PlayerPrefs::GetString(PropertiesKeys::PreferredRegion); }),
              "asia");
    // The disconnect was the player's own choice, so it must not be reported as a lost connection.
    EXPECT_FALSE(lobby.Visible(0, "DisconnectWindow"));
}

// What is known about the region before the first connection, and where that connection must go.
struct FirstRegionCase {
    const char* name;
    const char* stored;  // "qarn.lobby.region" before the lobby starts ("" for none)
    // Zero is a real choice, the first entry of the list, so -1 has to stand for no choice.
    int chosen;          // region list index chosen in the name window (-1: none)
    const char* region;  // where the first connection goes
};

class FirstRegion : public ::testing::TestWithParam<FirstRegionCase> {};

// A region picked in the name window wins over the stored one, and the stored one is used when
// nothing was picked. Whichever is used must also be the one stored afterwards and shown in the
// top menu.
TEST_P(FirstRegion, TheFirstConnectionGoesToTheChosenOrStoredRegion) {
    const FirstRegionCase& c = GetParam();
    LobbySetup setup;
    setup.clients = 1;
    // Copies the text into the callback, which then does not depend on the test's parameter. An
    // empty text writes nothing, so the preference is absent and not merely empty.
    setup.extraSetup = [stored = std::string(c.stored)](engine::World& world, size_t) {
        engine::World::Scope scope(world);
        if (!stored.empty()) engine::PlayerPrefs::SetString(PropertiesKeys::PreferredRegion, stored);
    };
    Lobby lobby(setup);
    ASSERT_TRUE(lobby.Open(0));
    if (c.chosen >= 0) {
        ASSERT_TRUE(lobby.net.With(0, [&] { return engine::UIQuery().ChooseOption("RegionDropdown", c.chosen); }));
        // Choosing a region in the name window must not connect by itself, and a few steps would
        // reveal it if it did.
        lobby.Step(2);
        EXPECT_FALSE(lobby.client(0).isConnected()) << "the name comes first";
    }
    ASSERT_TRUE(lobby.Type(0, "PlayerNameWindow/NameField", "Alice", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inLobby(); }));
    EXPECT_EQ(lobby.client(0).currentRegion(), c.region);
    EXPECT_EQ(lobby.net.With(0, [] { return engine::PlayerPrefs::GetString(PropertiesKeys::PreferredRegion); }),
              c.region);
    // The top menu's list shows where the client is.
    EXPECT_EQ(lobby.net.With(0,
                             [] { return engine::UIQuery().Get<engine::Dropdown>("TopMenu/RegionDropdown")->value(); }),
              *game::hv_Lobby::RegionIndexOf(c.region));
}
// Index 2 is "asia" and index 0 is "eu". In the last case "kr" is stored and 0 is chosen, so the
// client must connect to "eu" and the preference must change from "kr" to "eu".
INSTANTIATE_TEST_SUITE_P(LobbyRegions, FirstRegion,
                         ::testing::Values(FirstRegionCase{"ChosenBeforeSigningIn", "", 2, "asia"},
                                           FirstRegionCase{"StoredByAnEarlierSession", "kr", -1, "kr"},
                                           FirstRegionCase{"ChosenOverStored", "kr", 0, "eu"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The client's own data only decides that a password is asked for; the server decides whether it
// is right. "asset" matches the client's copy and must still be refused, which shows that this
// copy has no say.
TEST(LobbyNames, AStaffNameSignsInThroughTheServerAndOthersSeeTheStampedRole) {
    LobbySetup staff;
    // The asset names the account (so the name asks for a password) with a check value of its own; only the
    // server's account decides.
    staff.extraSetup = [](engine::World&, size_t) {
        game::GameTeamInfo account;
        account.UserName = "Warden";
        account.Password = realtime::HashStaffPassword("asset");
        game::hv_GameData::Instance()->GameTeam.push_back(account);
    };
    // The same name with a different password and with the role that the server gives to the
    // player.
    staff.staffAccounts = {{"Warden", "Referee", realtime::HashStaffPassword("right")}};
    Lobby lobby(staff);
    ASSERT_TRUE(lobby.Open(0));
    ASSERT_TRUE(lobby.Type(0, "PlayerNameWindow/NameField", "Warden", true));
    ASSERT_TRUE(lobby.Visible(0, "UserPasswordWindow"));
    // The server's counter keeps growing, so each attempt waits for its own total: 1 after
    // "wrong", 2 after "asset".
    uint64_t refusals = 0;
    for (const char* refused : {"wrong", "asset"}) {
        SCOPED_TRACE(refused);
        ASSERT_TRUE(lobby.Type(0, "UserPasswordWindow/StaffPasswordField", refused, true));
        // The field is emptied as soon as the password is submitted, before the server has
        // answered.
        EXPECT_EQ(lobby.Read(0, "UserPasswordWindow/StaffPasswordField"), "");
        ++refusals;
        ASSERT_TRUE(lobby.RunUntil([&] { return lobby.net.server().stats().staffLoginsRefused == refusals; }));
        // A refusal also ends the connection. The next attempt waits for this, so that it starts
        // from a disconnected client as the first one did.
        ASSERT_TRUE(lobby.RunUntil([&] { return !lobby.client(0).isConnected(); }));
        EXPECT_TRUE(lobby.Visible(0, "UserPasswordWindow"));
        EXPECT_FALSE(lobby.client(0).inLobby());
        lobby.RunFor(0.5);
    }
    ASSERT_TRUE(lobby.Type(0, "UserPasswordWindow/StaffPasswordField", "right", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inLobby(); }));
    EXPECT_EQ(lobby.client(0).nickName(), "Warden");
    EXPECT_TRUE(lobby.Visible(0, "RoomListWindow"));
    EXPECT_EQ(lobby.net.server().stats().staffLoginsAccepted, 1u);

    // The role in a room is the server's stamp; the other player's view shows it as the role tag.
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inRoom(); }));
    // No name was typed, so the lobby chose one, and it has to be read back before Bob can join by
    // it.
    const std::string roomName = lobby.client(0).currentRoom().name();
    ASSERT_TRUE(lobby.net.With(1, [&] { return lobby.client(1).JoinRoom(roomName).ok(); }));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(1).inRoom(); }));
    // Warden created the room and was the first to enter, so the player number is 1.
    const std::optional<realtime::Player> warden = lobby.client(1).GetPlayer(1);
    ASSERT_TRUE(warden.has_value());
    EXPECT_EQ(warden->customProperties.GetAs<std::string>(PropertiesKeys::UserRole), "Referee");
    // A role the asset has no account of is shown in white.
    EXPECT_EQ(lobby.net.With(1, [&] { return game::hv_Extensions::NickNameAndRole(*warden); }),
              "<b> <color=#FFFFFFFF>[Referee]</color></b> Warden");
}

TEST(LobbyFlow, BothPlayersEnterTheMapDirectly) {
    LobbySetup direct;
    direct.joinMethod = game::LobbyJoinMethod::DirectToMap;
    Lobby lobby(direct);
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(lobby.Type(0, "CreateRoom/RoomNameField", "Now"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    ASSERT_TRUE(lobby.WaitForRow(1, "Now"));
    ASSERT_TRUE(lobby.Click(1, "RoomList/RoomRow/JoinButton"));
    // All conditions must hold for both clients in the same step: the map is active, the room is
    // still joined and messages are flowing. Loading must not cost a client its place in the room.
    ASSERT_TRUE(lobby.RunUntil([&] {
        for (size_t i : {0u, 1u})
            if (lobby.net.client(i).scenes().activeScene().name() != "Arena" || !lobby.client(i).inRoom() ||
                !lobby.client(i).isMessageQueueRunning())
                return false;
        return true;
    }));
    EXPECT_EQ(lobby.client(0).currentRoom().playerCount(), 2);
    // The side chosen in the lobby ("None") travelled with the join.
    const realtime::Player bob = lobby.client(1).localPlayer();
    // Distinguishes a missing side from the stored text "None", which is itself a value the lobby
    // sends.
    const realtime::Value* team = bob.customProperties.Find(PropertiesKeys::TeamKey);
    const auto* text = team ? team->TryGet<std::string>() : nullptr;
    EXPECT_EQ(text ? *text : std::string("<none>"), "None");
}

// The client stays connected through the match, so the lobby scene finds a player who already has
// a name and goes straight to the room list. The name must still be known both to the client and
// on the screen.
TEST(LobbyFlow, BackFromAMatchTheNameWindowIsSkipped) {
    LobbySetup direct;
    direct.joinMethod = game::LobbyJoinMethod::DirectToMap;
    Lobby lobby(direct);
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.net.client(0).scenes().activeScene().name() == "Arena"; }));
    // The match ends: the room is left and the lobby scene loaded again.
    lobby.net.With(0, [&] {
        (void)lobby.client(0).LeaveRoom();
        // Loaded without waiting for the room to be left, so both run side by side and the lobby
        // has to cope with either finishing first.
        engine::SceneManager::LoadScene("MainMenu");
    });
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inLobby() && lobby.Visible(0, "RoomListWindow"); }));
    EXPECT_FALSE(lobby.Visible(0, "PlayerNameWindow"));
    EXPECT_EQ(lobby.client(0).nickName(), "Alice");
    EXPECT_EQ(lobby.Read(0, "PlayerNameText"), "Alice");
    // The chat connects on its own after the lobby is shown, so it gets its own wait.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.chat(0).isConnected(); }));
}

// The mode is unknown and the goal is a text where a number belongs. Such a room may reach the
// client's cache but must not become a row that can be joined.
TEST(LobbyFlow, ARoomWithUnreadablePropertiesIsNotOffered) {
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    realtime::RoomOptions broken;
    broken.customProperties.Set(std::string(PropertiesKeys::GameModeKey), realtime::Value("NoSuchMode"));
    broken.customProperties.Set(std::string(PropertiesKeys::RoomGoal), realtime::Value("lots"));
    // Only listed properties reach the lobby. Without this the unreadable values would stay inside
    // the room and Bob's client would have nothing to reject.
    for (std::string_view key : PropertiesKeys::LobbyListedKeys) broken.listedPropertyKeys.emplace_back(key);
    ASSERT_TRUE(lobby.net.CreateRoom(0, "Broken", broken));
    // Once the room is in the cache it has certainly arrived, so a missing row means that it was
    // held back and not that it is late.
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.ui(1).CachedRoom("Broken") != nullptr; }));
    lobby.Step(2);
    EXPECT_FALSE(lobby.Visible(1, "RoomList/RoomRow"));
}

TEST(LobbyFlow, OnlyClientsOfTheSameGameVersionMeet) {
    LobbySetup versions;
    versions.clients = 3;
    // Clients 0 and 1 get "2.0" and client 2 gets "1.9", before any of them connects.
    versions.extraSetup = [](engine::World&, size_t index) {
        game::hv_GameData::Instance()->GameVersion = index < 2 ? "2.0" : "1.9";
    };
    Lobby lobby(versions);
    for (size_t i : {0u, 1u, 2u}) ASSERT_TRUE(lobby.SignIn(i, std::string("P") + std::to_string(i)));
    EXPECT_EQ(lobby.client(0).settings().appVersion, "2.0");
    ASSERT_TRUE(lobby.Type(0, "CreateRoom/RoomNameField", "New"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    ASSERT_TRUE(lobby.WaitForRow(1, "New"));
    // Client 1 already has the row, so the listing has gone out. The extra half second gives it
    // time to reach client 2 as well, if it were going to.
    lobby.RunFor(0.5);
    EXPECT_FALSE(lobby.Visible(2, "RoomList/RoomRow"));
}

}  // namespace
}  // namespace lobbytest
