// The waiting room: players gather in the lobby scene, mark themselves ready, the master starts and everybody
// moves to the map; late entries, leavers, and what other clients may not do to a waiting room.
#include <gtest/gtest.h>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/CanvasGroup.h"
#include "game/network/NetworkEventPayloads.h"
#include "game/network/NetworkEvents.h"
#include "game/ui/ChatRoom.h"
#include "game/ui/RoomMenu.h"
#include "tests/game/lobby/WaitingRoomFixture.h"

using namespace game;
using Lobby = lobbytest::WaitingRoomRig;
using lobbytest::WaitingRoomOptions;

namespace {

// Reads the side from client i's own world, where localPlayer is that client's player, so each
// client answers for itself.
Team SideOf(Lobby& lobby, size_t i) {
    return lobby.net.With(i, [] { return hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()); });
}

// Sends an event straight through the network as client i, past hv_WaitingRoom, so a test can
// choose contents the screen's buttons would not produce. The assertion sits in the lambda: a
// refused send is recorded as a failure but ends only the lambda, and the calling test goes on.
void Raise(Lobby& lobby, size_t i, uint8_t code, const realtime::Hashtable& content,
           const realtime::RaiseEventOptions& options) {
    lobby.net.With(i, [&] { ASSERT_TRUE(realtime::Network::RaiseEvent(code, realtime::Value(content), options)); });
}

}  // namespace

TEST(WaitingRoom, PlayersGatherMarkReadyAndTheMasterStartsEverybodyIntoTheMap) {
    Lobby lobby(3);
    ASSERT_TRUE(lobby.Gather());
    // Gather returns once each screen shows; the side choices and the rows still need time to
    // reach the other clients.
    lobby.net.StepSeconds(0.5);

    // The screen: the room's settings, sides balanced by the automatic choice, the start button on the master only.
    EXPECT_EQ(lobby.Read(1, "Content/RoomNameText"), "ARENA");
    EXPECT_EQ(lobby.Read(1, "Content/MapNameText"), "ARENA");
    EXPECT_EQ(lobby.Read(1, "Content/GameModeText"), "TEAM DEATH MATCH");
    // The room option holds seconds: 300 is shown as 5:00.
    EXPECT_EQ(lobby.Read(1, "Content/TimeText"), "5:00");
    EXPECT_EQ(lobby.Read(1, "Content/GoalText"), "50 KILLS");
    EXPECT_EQ(lobby.Read(1, "Content/BotsText"), "BOTS: ON");
    EXPECT_EQ(lobby.Read(1, "Content/FriendlyFireText"), "FRIENDLY FIRE: OFF");
    EXPECT_EQ(lobby.Read(2, "Content/PlayerCountText"), "3 PLAYERS (8 MAX)");
    // Each entry takes the smaller side: the first goes to Team1, the second to Team2, and the
    // third finds one on each and gets Team1.
    EXPECT_EQ(SideOf(lobby, 0), Team::Team1);
    EXPECT_EQ(SideOf(lobby, 1), Team::Team2);
    EXPECT_EQ(SideOf(lobby, 2), Team::Team1);
    EXPECT_TRUE(lobby.Visible(0, "Content/StartButton"));
    EXPECT_FALSE(lobby.Visible(0, "Content/ReadyButton"));
    EXPECT_FALSE(lobby.Visible(1, "Content/StartButton"));
    // Rows are grouped by side, not by order of entry: Player1 and Player3 of Team1 come before
    // Player2 of Team2.
    EXPECT_EQ(lobby.Rows(0), (std::vector<std::string>{"Player1", "Player3", "Player2"}));

    // Both others toggle ready in the same frame: every client ends with both, whatever the arrival order.
    ASSERT_TRUE(lobby.Click(1, "Content/ReadyButton"));
    ASSERT_TRUE(lobby.Click(2, "Content/ReadyButton"));
    lobby.net.StepSeconds(0.3);
    for (size_t i = 0; i < 3; ++i) {
        // The sort works on a copy, so the room's own list keeps its order. The order may differ
        // between clients because the two marks cross on the way.
        auto ready = lobby.room(i)->readyPlayers;
        std::sort(ready.begin(), ready.end());
        // The list holds actor numbers, which are one above the client index when clients enter in
        // order: clients 1 and 2 are actors 2 and 3.
        EXPECT_EQ(ready, (std::vector<int32_t>{2, 3})) << i;
        EXPECT_EQ(lobby.Rows(i), (std::vector<std::string>{"Player1", "Player3*", "Player2*"})) << i;
    }
    // The same button takes the mark back, so its label changes once the local player is ready.
    EXPECT_EQ(lobby.Read(1, "Content/ReadyButton"), "CANCEL");

    ASSERT_TRUE(lobby.Click(0, "Content/StartButton"));
    // Client 2 pressed nothing, so its loading screen proves that the master's start arrived. It
    // has to be caught before AllInMap, since the lobby scene is gone after that.
    ASSERT_TRUE(lobby.net.RunUntil([&] { return lobby.Visible(2, "LoadingMapUI"); }, 1.0));
    ASSERT_TRUE(lobby.AllInMap());
    // The map's manager spawns everybody with the side chosen in the waiting room.
    ASSERT_TRUE(lobby.net.RunUntil(
            [&] {
                // Being in the map is not enough: the local player object appears some time after
                // the scene, so every client is polled for its own.
                for (size_t i = 0; i < 3; ++i)
                    if (!lobby.net.With(i, [] { return hv_GameManager::Instance()->LocalPlayer(); })) return false;
                return true;
            },
            4.0));
    // Client 1 is the one on Team2; a spawn that ignored the waiting room's choice and put
    // everybody on Team1 would fail here.
    EXPECT_EQ(lobby.net.With(1, [] { return hv_GameManager::Instance()->LocalPlayerTeam; }), Team::Team2);
}

TEST(WaitingRoom, ALateEntrySeesTheReadyMarksFromTheMastersList) {
    Lobby lobby(3);
    // Gather would bring in all three clients at once; here client 2 has to stay out until the
    // marks are set.
    ASSERT_TRUE(lobby.net.CreateRoom(0, "arena", WaitingRoomOptions()) && lobby.Shown(0));
    ASSERT_TRUE(lobby.Enter(1));
    // The master's screen has no ready button, so its mark is set by calling the room directly.
    lobby.net.With(0, [&] { lobby.room(0)->SetLocalPlayerReady(); });
    ASSERT_TRUE(lobby.Click(1, "Content/ReadyButton"));
    lobby.net.StepSeconds(0.3);
    // An earlier 102 and the master's list name the same actor: it is listed once, so "not ready" clears it.
    ASSERT_TRUE(lobby.Enter(2));
    lobby.net.StepSeconds(0.3);
    auto ready = lobby.room(2)->readyPlayers;
    std::sort(ready.begin(), ready.end());
    EXPECT_EQ(ready, (std::vector<int32_t>{1, 2}));
    // The newcomer shows the marks made before it came and has none itself. As Player3 of Team1 it
    // stands before Player2.
    EXPECT_EQ(lobby.Rows(2), (std::vector<std::string>{"Player1*", "Player3", "Player2*"}));
    ASSERT_TRUE(lobby.Click(1, "Content/ReadyButton"));
    lobby.net.StepSeconds(0.3);
    // Exactly one entry is left: had actor 2 been listed twice, clearing one mark would have left
    // the other.
    EXPECT_EQ(lobby.room(2)->readyPlayers, std::vector<int32_t>{1});
    EXPECT_EQ(lobby.Read(1, "Content/ReadyButton"), "READY");
}

TEST(WaitingRoom, ALeaverIsDroppedEverywhereAndGoesBackToALitLobby) {
    Lobby lobby(3);
    ASSERT_TRUE(lobby.Gather());
    ASSERT_TRUE(lobby.Click(1, "Content/ReadyButton"));
    lobby.net.StepSeconds(0.3);
    // Makes sure the mark reached the master first, otherwise the empty lists checked after the
    // leave would prove nothing.
    ASSERT_EQ(lobby.room(0)->readyPlayers, std::vector<int32_t>{2});

    // Leaving takes two clicks: this one only opens the question, and the player stays in the room
    // until ConfirmLeave.
    ASSERT_TRUE(lobby.Click(1, "Content/LeaveButton"));
    EXPECT_TRUE(lobby.Visible(1, "LeaveConfirmUI"));
    ASSERT_TRUE(lobby.Click(1, "LeaveConfirmUI/ConfirmLeave"));
    ASSERT_TRUE(lobby.net.RunUntil([&] { return lobby.net.roomClient(1).inLobby(); }, 3.0));
    // Being in the lobby is a network state; the cover's fade and the other clients' rows need a
    // little longer to settle.
    lobby.net.StepSeconds(0.6);
    for (size_t i : {0, 2}) {
        EXPECT_TRUE(lobby.room(i)->readyPlayers.empty()) << i;
        EXPECT_EQ(lobby.Rows(i).size(), 2u) << i;
        EXPECT_EQ(lobby.Read(i, "Content/PlayerCountText"), "2 PLAYERS (8 MAX)") << i;
    }
    // The leaver's screen is gone and the black cover that the leave faded in is lifted again.
    EXPECT_FALSE(lobby.screen(1)->isShown());
    EXPECT_FLOAT_EQ(lobby.room(1)->BlackCover->alpha(), 0.0f);
    // The leaver's own state is cleared too, so that an old mark cannot show up in the next room
    // it enters.
    EXPECT_TRUE(lobby.room(1)->readyPlayers.empty());
    EXPECT_FALSE(lobby.room(1)->isLocalReady());
}

TEST(WaitingRoom, ALateJoinerOfAStartedMatchGoesStraightToTheMap) {
    Lobby lobby(3);
    ASSERT_TRUE(lobby.net.CreateRoom(0, "arena", WaitingRoomOptions()) && lobby.Shown(0));
    ASSERT_TRUE(lobby.Enter(1));
    ASSERT_TRUE(lobby.Click(0, "Content/StartButton"));
    // AllInMap would wait for client 2 as well, which is not connected yet, so only the two scenes
    // are compared.
    ASSERT_TRUE(lobby.net.RunUntil([&] { return lobby.scene(0) == "Arena" && lobby.scene(1) == "Arena"; }, 5.0));
    lobby.net.StepSeconds(1.0);

    ASSERT_TRUE(lobby.net.Connect(2));
    // Joins without Enter, which would also wait for the waiting room's screen; this client is
    // expected to go to the map instead.
    ASSERT_TRUE(lobby.net.With(2, [&] { return lobby.net.roomClient(2).JoinRoom("arena").ok(); }));
    ASSERT_TRUE(lobby.AllInMap());
    EXPECT_NE(lobby.net.With(2, [] { return hv_GameManager::Instance(); }), nullptr);
}

TEST(WaitingRoom, TheStartButtonWaitsForTheModesRequiredPlayers) {
    Lobby lobby(3);
    // Each client has its own game data, so the requirement is set in every world, and before the
    // room exists. The first mode has to be the one the room is created with, TDM by default.
    for (size_t i = 0; i < 3; ++i)
        lobby.net.With(i, [] { hv_GameData::Instance()->gameModes[0].RequiredPlayersToStart = 3; });
    ASSERT_TRUE(lobby.net.CreateRoom(0, "arena", WaitingRoomOptions()) && lobby.Shown(0));
    ASSERT_TRUE(lobby.Enter(1));
    lobby.net.StepSeconds(0.3);
    // With a requirement the text counts towards it: 2 present, 3 needed, 8 at most. Without one
    // it reads like "3 PLAYERS (8 MAX)".
    EXPECT_EQ(lobby.Read(0, "Content/PlayerCountText"), "2 OF 3 PLAYERS (8 MAX)");
    EXPECT_FALSE(lobby.net.With(0, [] { return engine::UIQuery().IsInteractable("Content/StartButton"); }));
    // Click reports false for a button that is shown but not interactable, so the master cannot
    // start early.
    EXPECT_FALSE(lobby.Click(0, "Content/StartButton"));
    ASSERT_TRUE(lobby.Enter(2));
    lobby.net.StepSeconds(0.3);
    EXPECT_EQ(lobby.Read(0, "Content/PlayerCountText"), "3 OF 3 PLAYERS (8 MAX)");
    EXPECT_TRUE(lobby.net.With(0, [] { return engine::UIQuery().IsInteractable("Content/StartButton"); }));
}

TEST(WaitingRoom, NobodyMarksAnotherPlayerAndOnlyTheMastersListCounts) {
    Lobby lobby(3);
    ASSERT_TRUE(lobby.Gather());
    const realtime::RaiseEventOptions all = hv_NetworkEvents::EventsAll();
    // The cases share one room and run in order, so each expected list builds on the state the
    // case before it left behind. Moving or removing a case changes what the later ones must
    // expect.
    struct Case {
        const char* what;
        size_t sender;
        uint8_t code;
        realtime::Hashtable content;
        realtime::RaiseEventOptions options;
        // Compared without sorting, so the order counts too. Client 1 is actor 2, the one the
        // lists are sent to.
        std::vector<int32_t> readyOnClient1;
    };
    // Traced on client 1: actor 3 sends a mark naming actor 2 and the list becomes {3}. Its own
    // list {1, 2} is refused, since actor 3 is not the master. From the master, "3,,x,1,1" yields
    // 3 and a single 1. The last event carries no state and leaves {3, 1}.
    const std::vector<Case> cases = {
            {"a ready mark naming another actor marks its sender",
             2,
             PropertiesKeys::WaitingPlayerReadyEvent,
             MakeWaitingReadyContent(true, 2),
             all,
             {3}},
            {"a ready list from a player who is not the master",
             2,
             PropertiesKeys::WaitingInitialSyncEvent,
             MakeWaitingInitialSyncContent({1, 2}),
             realtime::RaiseEventOptions::ToActors({2}),
             {3}},
            {"the master's list: duplicates, blanks and junk skipped",
             0,
             PropertiesKeys::WaitingInitialSyncEvent,
             realtime::Hashtable{{std::string(PropertiesKeys::PlayerID), realtime::Value("3,,x,1,1")}},
             realtime::RaiseEventOptions::ToActors({2}),
             {3, 1}},
            {"a ready event without its state is ignored",
             0,
             PropertiesKeys::WaitingPlayerReadyEvent,
             realtime::Hashtable{{std::string(PropertiesKeys::PlayerID), realtime::Value(int32_t{1})}},
             all,
             {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raise(lobby, c.sender, c.code, c.content, c.options);
        lobby.net.StepSeconds(0.3);
        EXPECT_EQ(lobby.room(1)->readyPlayers, c.readyOnClient1);
    }
}

TEST(WaitingRoom, OnlyTheMasterStartsTheMatch) {
    Lobby lobby(3);
    ASSERT_TRUE(lobby.Gather());
    // Player2 writes the start into the room's table itself: nobody moves, and the master puts it back.
    lobby.net.With(1, [] { hv_WaitingRoom::Instance()->SetWaitingState(hv_WaitingRoom::WaitingState::Started); });
    // Long enough for a wrongly accepted start to show as a scene change, and for the master to
    // write the waiting state back.
    lobby.net.StepSeconds(3.0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lobby.scene(i), "MainMenu") << i;
        EXPECT_FALSE(lobby.room(i)->isLoadingMap()) << i;
        EXPECT_TRUE(lobby.net.roomClient(i).isMessageQueueRunning()) << i;
    }
    // Read on client 2, which neither wrote the start nor is the master, so the value has come
    // through the room.
    const realtime::Value* state =
            lobby.net.roomClient(2).currentRoom().customProperties().Find(PropertiesKeys::WaitingState);
    ASSERT_NE(state, nullptr);
    // A value that is not an integer turns into -1 and fails the comparison instead of passing as
    // a state.
    EXPECT_EQ(state->AsInt().value_or(-1), static_cast<int>(hv_WaitingRoom::WaitingState::Waiting));
    // The master's own start still moves everybody.
    ASSERT_TRUE(lobby.Click(0, "Content/StartButton"));
    EXPECT_TRUE(lobby.AllInMap());
}

TEST(WaitingRoom, TheMasterKicksFromItsRowsAndTheKickedPlayerIsBackInTheLobby) {
    Lobby lobby(2);
    ASSERT_TRUE(lobby.Gather());
    EXPECT_FALSE(lobby.Visible(1, "WaitingPlayer/KickButton")) << "only the master kicks";
    ASSERT_TRUE(lobby.Click(0, "WaitingPlayer/KickButton"));  // the first row with a kick button: Player2's
    ASSERT_TRUE(lobby.net.RunUntil([&] { return lobby.net.roomClient(1).inLobby(); }, 3.0));
    // The kick leaves a mark in the kicked client's preferences, which outlasts the room and can
    // be read once the player is back in the lobby.
    EXPECT_EQ(lobby.net.With(1, [] { return engine::PlayerPrefs::GetInt(PropertiesKeys::KickKey, 0); }), 1);
    // The master's row goes when the leave reaches it, which may be after the kicked client is
    // already in the lobby, hence the wait.
    EXPECT_TRUE(lobby.net.RunUntil([&] { return lobby.Rows(0).size() == 1; }, 2.0));
}

TEST(WaitingRoom, ARoomNamingAMapThatIsNotTheGamesIsLeftInsteadOfHanging) {
    Lobby lobby(2);
    // "MainMenu" is a registered scene but not a map, so checking merely that the scene exists
    // would let it through.
    ASSERT_TRUE(lobby.net.CreateRoom(0, "arena", WaitingRoomOptions("TDM", "MainMenu")) && lobby.Shown(0));
    ASSERT_TRUE(lobby.Enter(1));
    ASSERT_TRUE(lobby.Click(0, "Content/StartButton"));
    ASSERT_TRUE(lobby.net.RunUntil([&] { return lobby.net.roomClient(1).inLobby(); }, 5.0));
    // A queue left stopped after the refused load would keep this client from handling any further
    // messages.
    EXPECT_TRUE(lobby.net.roomClient(1).isMessageQueueRunning());
    EXPECT_EQ(lobby.scene(1), "MainMenu");
    EXPECT_TRUE(lobby.net.client(1).logHistory().Contains("is not one of this game's maps", engine::LogLevel::Error));
}

// The whole road of two players: the waiting room, the match with a chat on the way, and back to the lobby
// scene through the in-match menu.
TEST(WaitingRoom, TwoPlayersGoFromTheWaitingRoomIntoAMatchAndBackThroughTheMenu) {
    Lobby lobby(2);
    ASSERT_TRUE(lobby.Gather());
    ASSERT_TRUE(lobby.Click(1, "Content/ReadyButton"));
    lobby.net.StepSeconds(0.3);
    ASSERT_TRUE(lobby.Click(0, "Content/StartButton"));
    ASSERT_TRUE(lobby.AllInMap());
    auto spawned = [&](size_t i) {
        return lobby.net.With(i, [] { return hv_GameManager::Instance()->LocalPlayer() != nullptr; });
    };
    // AllInMap covers only the scene and the message queue; the chat and the menu below are used
    // once both players have spawned.
    ASSERT_TRUE(lobby.net.RunUntil([&] { return spawned(0) && spawned(1); }, 4.0));
    EXPECT_FALSE(lobby.Visible(1, "SideMenu")) << "spawned with the waiting room's side: no side to choose";

    // A team line stays on the sender's side (Team1 against Team2); a line to all reaches both.
    auto say = [&](size_t i, hv_ChatRoom::MessageTarget target, const std::string& text) {
        // The target is set before the text is submitted, as it decides who receives the line.
        // Type's last argument submits the field.
        lobby.net.With(i, [&] {
            hv_ChatRoom::Instance()->messageTarget = target;
            hv_ChatRoom::Instance()->SetChat();
            ASSERT_TRUE(engine::UIQuery().Type("ChatInputField", text, true));
        });
        lobby.net.StepSeconds(0.3);
    };
    // Needs at least one line in the client's chat, since back() has no value on an empty list.
    auto lastLine = [&](size_t i) {
        return lobby.net.With(i, [] { return hv_ChatRoom::Instance()->messages.back(); });
    };
    say(0, hv_ChatRoom::MessageTarget::Team, "flank");
    EXPECT_EQ(lastLine(0), "[TEAM] [Player1]:flank");
    EXPECT_NE(lastLine(1), "[TEAM] [Player1]:flank");
    say(1, hv_ChatRoom::MessageTarget::All, "gg");
    EXPECT_EQ(lastLine(0), "[ALL] [Player2]:gg");
    EXPECT_EQ(lastLine(1), "[ALL] [Player2]:gg");

    // The leave button belongs to the pause menu, so the menu is opened first.
    lobby.net.With(1, [] { hv_RoomMenu::Instance()->OnPause(); });
    ASSERT_TRUE(lobby.Click(1, "PauseMenu/LeaveButton"));
    ASSERT_TRUE(lobby.net.RunUntil([&] { return lobby.scene(1) == "MainMenu"; }, 3.0));
    EXPECT_FALSE(lobby.net.roomClient(1).inRoom());
    EXPECT_TRUE(lobby.net.RunUntil([&] { return lobby.net.roomClient(0).currentRoom().playerCount() == 1; }, 2.0));
    // The lobby scene was loaded anew, so the screen is looked up again; it has to exist but stay
    // hidden, since the client is in no room.
    ASSERT_NE(lobby.screen(1), nullptr);
    EXPECT_FALSE(lobby.screen(1)->isShown());
}
