// The lobby chat on the chat service: connected once the lobby is joined, greeting and showing its channel,
// other players' lines shown inert and bounded, and the slash commands.
#include "tests/game/lobby/LobbyFixture.h"

namespace lobbytest {
namespace {

class LobbyChat : public ::testing::Test {
protected:
    // Bob seeing Alice's greeting proves that both chats are connected and share the channel. If
    // an assertion fails here, googletest skips the test's body.
    void SetUp() override {
        ASSERT_TRUE(lobby.SignIn(0, "Alice"));
        ASSERT_TRUE(lobby.SignIn(1, "Bob"));
        ASSERT_TRUE(lobby.RunUntil([&] { return Shows(1, "Alice: says 'hi'."); }));
    }
    bool Shows(size_t i, const std::string& text) {
        return lobby.Read(i, "ChatMessages").find(text) != std::string::npos;
    }
    // Returns the text component's raw string, in which escaped tags can be told from live ones;
    // Shows goes through the UI query's reading of the text instead.
    std::string Markup(size_t i) {
        return lobby.net.With(i, [] { return engine::UIQuery().Get<engine::Text>("ChatMessages")->text(); });
    }
    // Hands the line straight to the chat and not to the input field, so line breaks and overlong
    // text reach it unaltered by the widget.
    void Send(size_t i, const std::string& line) {
        lobby.net.With(i, [&] { lobby.chat(i).SendChatMessage(line); });
    }

    Lobby lobby;
};

TEST_F(LobbyChat, ConnectsInTheLobbyAndGreetsItsChannel) {
    EXPECT_EQ(lobby.Read(0, "ChannelLabel"), "LOBBY");
    EXPECT_EQ(lobby.Read(1, "UserLabel"), "Connected as Bob");
    EXPECT_TRUE(lobby.net.With(0, [] { return engine::UIQuery().ReadToggle("ChannelLobby").value_or(false); }));
    ASSERT_TRUE(lobby.Type(0, "ChatInput", "hello there", true));
    ASSERT_TRUE(lobby.RunUntil([&] { return Shows(1, "Alice: hello there"); }));
    // Submitting a line also empties the field for the next one.
    EXPECT_EQ(lobby.Read(0, "ChatInput"), "");
}

TEST_F(LobbyChat, OtherPlayersTextIsShownInertAndBounded) {
    Send(0, "look <size=300>HUGE</size>");
    ASSERT_TRUE(lobby.RunUntil([&] { return Shows(1, "HUGE"); }));
    // Only the opening "<" is escaped, as "&lt;", and the ">" stays. That is enough to keep the
    // size tag from taking effect on Bob's side.
    EXPECT_NE(Markup(1).find("Alice: look &lt;size=300>HUGE&lt;/size>"), std::string::npos) << Markup(1);
    // A line break cannot forge a line of its own; a long line is cut.
    Send(0, "x\n[Server]: you are banned");
    // Of the 400 letters exactly 120 may appear: the wait needs a run of 120, and the last check
    // rules out 121.
    Send(0, std::string(400, 'y'));
    ASSERT_TRUE(lobby.RunUntil([&] { return Shows(1, std::string(120, 'y')); }));
    // The line break is dropped, not replaced, so the "[Server]" part stays on Alice's line right
    // behind her "x".
    EXPECT_TRUE(Shows(1, "Alice: x[Server]: you are banned"));
    EXPECT_FALSE(Shows(1, std::string(121, 'y')));
}

TEST_F(LobbyChat, CommandsWorkAndBadArgumentsAreRefused) {
    Send(0, "\\state abc");  // not a number: refused, nothing sent
    EXPECT_EQ(lobby.chat(0).client()->onlineStatus(), realtime::ChatUserStatus::Online);
    Send(0, "\\state 3, busy");
    EXPECT_EQ(lobby.chat(0).client()->onlineStatus(), 3);
    // If this went out as an empty message, Bob's channel would hold two messages and the wait for
    // exactly one would fail.
    Send(0, "\\msg Bob");  // no text: nothing
    Send(0, "\\msg Bob psst");
    ASSERT_TRUE(lobby.RunUntil([&] {
        const realtime::ChatChannel* channel = lobby.chat(1).client()->FindChannel("Bob:Alice");
        return channel && channel->messageCount() == 1;
    }));
    // Bob's conversation with Alice gets a button of its own, which shows it.
    ASSERT_TRUE(lobby.Click(1, "ChannelBob:Alice"));
    EXPECT_EQ(lobby.chat(1).selectedChannelName, "Bob:Alice");
    EXPECT_TRUE(Shows(1, "Alice: psst"));
    // A plain line goes to the selected channel, here the private one. Each side names that
    // channel with its own name first, so Alice finds it as "Alice:Bob", holding her "psst" and
    // this reply.
    Send(1, "back to you");
    ASSERT_TRUE(lobby.RunUntil([&] {
        const realtime::ChatChannel* channel = lobby.chat(0).client()->FindChannel("Alice:Bob");
        return channel && channel->messageCount() == 2;
    }));
    // Going back to a channel that is already there takes effect at once, whereas the new channel
    // "Other" is selected only after some frames, hence the wait below.
    Send(1, "\\j Lobby");
    EXPECT_EQ(lobby.chat(1).selectedChannelName, "Lobby");
    Send(1, "\\s Other");
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.chat(1).selectedChannelName == "Other"; }));
    Send(1, "\\help");
    EXPECT_TRUE(Shows(1, "-- HELP --"));
}

TEST_F(LobbyChat, DisconnectsWhenARoomIsEntered) {
    ASSERT_TRUE(lobby.Click(0, "CreateRoom/CreateButton"));
    // The chat must be down right after the click, before the room is even entered. Bob, who stays
    // in the lobby, keeps his connection.
    EXPECT_FALSE(lobby.chat(0).isConnectingOrConnected());
    ASSERT_TRUE(lobby.RunUntil([&] { return lobby.client(0).inRoom(); }));
    EXPECT_TRUE(lobby.chat(1).isConnected());
}

struct ChatSwitchCase {
    const char* name;
    bool useLobbyChat;  // the settings asset's switch
    bool service;       // a chat service is configured
    bool connects;
};

class ChatSwitch : public ::testing::TestWithParam<ChatSwitchCase> {};

TEST_P(ChatSwitch, TheChatRunsOnlyWithAServiceAndTheSwitchOn) {
    const ChatSwitchCase& c = GetParam();
    LobbySetup setup;
    // The case is captured by value, and the hook must be set before the Lobby is built, because
    // the fixture runs it while setting up each world.
    setup.extraSetup = [c](engine::World&, size_t) { game::hv_GameData::Instance()->UseLobbyChat = c.useLobbyChat; };
    Lobby lobby(setup);
    // An empty service replaces the fixture's own. This has to happen before SignIn loads the
    // lobby scene.
    if (!c.service)  // the fixture configures one in every world
        for (size_t i = 0; i < lobby.net.clientCount(); ++i) game::LobbyChatService::Configure(lobby.net.client(i), {});
    ASSERT_TRUE(lobby.SignIn(0, "Alice"));
    // Half a second gives the chat time to connect, so the cases that expect no connection do not
    // pass merely by looking too early.
    lobby.RunFor(0.5);
    EXPECT_EQ(lobby.chat(0).isConnected(), c.connects);
    EXPECT_EQ(lobby.chat(0).enabled(), c.connects);
    EXPECT_EQ(lobby.Visible(0, "LobbyChat"), c.connects);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(LobbyChat, ChatSwitch,
                         ::testing::Values(ChatSwitchCase{"On", true, true, true},
                                           ChatSwitchCase{"SwitchedOff", false, true, false},
                                           ChatSwitchCase{"NoService", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lobbytest
