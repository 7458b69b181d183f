// Two players' whole road through the game: the lobby with its chat, the waiting room, a match with its chat,
// and back to the lobby through the in-match menu, where the room list and the lobby chat work again.
#include "game/lobby/WaitingRoomUI.h"
#include "game/match/GameManager.h"
#include "game/network/Extensions.h"
#include "game/ui/ChatRoom.h"
#include "game/ui/RoomMenu.h"
#include "tests/game/lobby/LobbyFixture.h"

namespace lobbytest {
namespace {

using game::hv_ChatRoom;

class LobbyToMatch : public ::testing::Test {
protected:
    static LobbySetup MatchMaps() {
        LobbySetup setup;
        setup.matchMaps = true;
        return setup;
    }

    bool LobbyChatShows(size_t i, const std::string& text) {
        return lobby.Read(i, "ChatMessages").find(text) != std::string::npos;
    }
    bool InLobbyChannel(size_t i) {
        return lobby.chat(i).isConnected() && lobby.chat(i).selectedChannelName == "Lobby";
    }
    bool WaitingRoomShown(size_t i) {
        return lobby.RunUntil([&] {
            return lobby.net.With(i, [] {
                const game::hv_WaitingRoomUI* screen = game::hv_WaitingRoomUI::Instance();
                return screen && screen->isShown();
            });
        });
    }
    std::string Scene(size_t i) { return lobby.net.client(i).scenes().activeScene().name(); }
    bool InMatch(size_t i) {
        return Scene(i) == "Arena" && lobby.client(i).isMessageQueueRunning() &&
               lobby.net.With(i, [] { return game::hv_GameManager::Instance()->LocalPlayer() != nullptr; });
    }
    game::Team Side(size_t i) {
        return lobby.net.With(i, [] { return game::hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()); });
    }
    void MatchChat(size_t i, hv_ChatRoom::MessageTarget target, const std::string& text) {
        lobby.net.With(i, [&] {
            hv_ChatRoom::Instance()->messageTarget = target;
            hv_ChatRoom::Instance()->SetChat();
            ASSERT_TRUE(engine::UIQuery().Type("ChatInputField", text, true));
        });
        lobby.RunFor(0.3);
    }
    std::vector<std::string> MatchLines(size_t i) {
        return lobby.net.With(i, [] { return hv_ChatRoom::Instance()->messages; });
    }
    bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    /// Client i leaves the match through the menu and waits until its lobby shows again.
    bool LeaveThroughTheMenu(size_t i) {
        lobby.net.With(i, [] { game::hv_RoomMenu::Instance()->OnPause(); });
        if (!lobby.Click(i, "PauseMenu/LeaveButton")) return false;
        return lobby.RunUntil([&] {
            return Scene(i) == "MainMenu" && lobby.client(i).inLobby() && lobby.Visible(i, "RoomListWindow") &&
                   !lobby.Visible(i, "Black");
        });
    }

    Lobby lobby{MatchMaps()};
};

TEST_F(LobbyToMatch, TwoPlayersGoThroughTheWaitingRoomIntoAMatchAndBackToTheLobby) {
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(lobby.Type(0, "ChatInput", "anyone for a match?", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return LobbyChatShows(1, "Alice: anyone for a match?"); }));

    // Alice's room: the waiting room takes the screen from the lobby's windows.
    ASSERT_TRUE(lobby.Type(0, "CreateRoom/RoomNameField", "Night"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    ASSERT_TRUE(WaitingRoomShown(0));
    EXPECT_FALSE(lobby.Visible(0, "RoomListWindow"));
    EXPECT_FALSE(lobby.chat(0).isConnectingOrConnected());
    ASSERT_TRUE(lobby.RunUntil([&] { return !lobby.Visible(0, "Black"); }, 2.0));

    ASSERT_TRUE(lobby.WaitForRow(1, "Night"));
    ASSERT_TRUE(lobby.Click(1, "RoomList/RoomRow/JoinButton"));
    ASSERT_TRUE(WaitingRoomShown(1));
    ASSERT_TRUE(lobby.RunUntil([&] { return !lobby.Visible(1, "Black"); }, 2.0));
    EXPECT_FALSE(lobby.Visible(1, "StartButton")) << "only the master starts";
    ASSERT_TRUE(lobby.Click(1, "ReadyButton"));
    lobby.RunFor(0.3);
    ASSERT_TRUE(lobby.Click(0, "StartButton"));
    ASSERT_TRUE(lobby.RunUntil([&] { return InMatch(0) && InMatch(1); }));

    // In the match: a team line stays on the sender's side, a line to all reaches both.
    ASSERT_NE(Side(0), Side(1));
    MatchChat(0, hv_ChatRoom::MessageTarget::Team, "flank left");
    MatchChat(1, hv_ChatRoom::MessageTarget::All, "gl hf");
    EXPECT_TRUE(Contains(MatchLines(0), "[TEAM] [Alice]:flank left"));
    EXPECT_FALSE(Contains(MatchLines(1), "[TEAM] [Alice]:flank left"));
    EXPECT_TRUE(Contains(MatchLines(0), "[ALL] [Bob]:gl hf"));
    EXPECT_TRUE(Contains(MatchLines(1), "[ALL] [Bob]:gl hf"));

    // Bob leaves through the menu: his lobby is back, with Alice's room still listed and his chat connected.
    ASSERT_TRUE(LeaveThroughTheMenu(1));
    EXPECT_FALSE(lobby.Visible(1, "PlayerNameWindow"));
    EXPECT_EQ(lobby.client(1).nickName(), "Bob");
    ASSERT_TRUE(lobby.WaitForRow(1, "Night"));
    EXPECT_EQ(lobby.Read(1, "RoomList/RoomRow/Players"), "1/6");
    ASSERT_TRUE(lobby.RunUntil([&] { return InLobbyChannel(1); }));

    // Alice follows; her room is gone from Bob's list and the two chat in the lobby again.
    ASSERT_TRUE(LeaveThroughTheMenu(0));
    ASSERT_TRUE(lobby.RunUntil([&] { return !lobby.Visible(1, "RoomList/RoomRow"); }));
    ASSERT_TRUE(lobby.RunUntil([&] { return InLobbyChannel(0); }));
    ASSERT_TRUE(lobby.Type(0, "ChatInput", "gg", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return LobbyChatShows(1, "Alice: gg"); }));

    // And the list works as before: a new room of Alice's is offered to Bob.
    ASSERT_TRUE(lobby.Type(0, "CreateRoom/RoomNameField", "Rematch"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    ASSERT_TRUE(lobby.WaitForRow(1, "Rematch"));
}

struct BackCase {
    const char* name;
    bool kicked;  // the master kicks Bob from his row; otherwise Bob leaves with the leave button
};

class BackFromTheWaitingRoom : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackFromTheWaitingRoom, TheLobbyShowsAgainWithItsNoticesAndItsList) {
    const BackCase& c = GetParam();
    Lobby lobby;
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    ASSERT_TRUE(lobby.SignIn(1, "Bob"));
    ASSERT_TRUE(lobby.Type(0, "CreateRoom/RoomNameField", "Night"));
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    ASSERT_TRUE(lobby.WaitForRow(1, "Night"));
    ASSERT_TRUE(lobby.Click(1, "RoomList/RoomRow/JoinButton"));
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.Visible(1, "ReadyButton") && !lobby.Visible(1, "Black"); }));
    EXPECT_FALSE(lobby.Visible(1, "RoomListWindow"));
    if (c.kicked) {
        ASSERT_TRUE(lobby.Click(0, "WaitingPlayer/KickButton"));
    } else {
        ASSERT_TRUE(lobby.Click(1, "LeaveButton"));
        ASSERT_TRUE(lobby.Click(1, "ConfirmLeave"));
    }
    ASSERT_TRUE(lobby.RunUntil([&] {
        return lobby.client(1).inLobby() && lobby.Visible(1, "RoomListWindow") && !lobby.Visible(1, "Black");
    }));
    EXPECT_FALSE(lobby.Visible(1, "ReadyButton"));
    EXPECT_EQ(lobby.Visible(1, "KickedPopUp"), c.kicked);
    ASSERT_TRUE(lobby.WaitForRow(1, "Night"));
    EXPECT_EQ(lobby.Read(1, "RoomList/RoomRow/Players"), "1/6");
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.chat(1).isConnected(); }));
}
INSTANTIATE_TEST_SUITE_P(LobbyToMatch, BackFromTheWaitingRoom,
                         ::testing::Values(BackCase{"Left", false}, BackCase{"Kicked", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lobbytest
