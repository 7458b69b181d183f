// The in-match chat: lines to everybody and to the own side, what other players' text may do on screen, the
// input line's one close per submission, the kept lines and the fade.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/ui/Text.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/core/GameTexts.h"
#include "game/network/Extensions.h"
#include "game/ui/PlayerText.h"
#include "realtime/scene/NetworkView.h"
#include "tests/game/ui/InMatchFixture.h"

using namespace game;
using uitest::InMatch;

namespace {

/// Client `i` opens the input line for `target`, types `text` and presses Return in the field.
void Say(InMatch& m, size_t i, hv_ChatRoom::MessageTarget target, const std::string& text) {
    // The target is chosen before SetChat opens the line. SetChat is a toggle, so the line must be
    // closed when this is called.
    m.net.With(i, [&] {
        hv_ChatRoom* chat = hv_ChatRoom::Instance();
        chat->messageTarget = target;
        chat->SetChat();
        // A failed ASSERT leaves only this lambda, so the test carries on to its later checks.
        ASSERT_TRUE(engine::UIQuery().Type("ChatInputField", text, true));
    });
}

/// Counts the remote calls of one sender that reach a client (whatever the game then does with them).
struct CallCounter : realtime::ClientListener {
    // An actor number in the room, not a client index.
    int32_t sender = 0;
    int calls = 0;
    // Counts when the event arrives, before the chat can drop the line, so a line filtered only by
    // its receiver would still be counted.
    void OnEvent(const realtime::EventData& event) override {
        if (event.code == realtime::NetworkEventCodes::RemoteCall && event.senderActor == sender) ++calls;
    }
};

// Clients 0 and 2 share Team1 while client 1 is alone on Team2, so a team line has both a mate who
// must get it and an opponent who must not.
struct ThreeInTeams : ::testing::Test {
    InMatch m{{.clients = 3}};
    void SetUp() override {
        ASSERT_TRUE(m.StartAll(matchtest::MatchRoom("TDM", 600, 50)));
        m.SetSide(0, Team::Team1);
        m.SetSide(1, Team::Team2);
        m.SetSide(2, Team::Team1);
        // Gives the side changes time to reach the other clients before a test sends a team line.
        m.net.StepSeconds(0.3);
    }
};

}  // namespace

TEST_F(ThreeInTeams, TeamLinesReachOnlyTheSendersSideAndAllLinesEverybody) {
    const size_t before = m.chat(1)->messages.size();
    CallCounter opponent;
    // Actor numbers start at 1, so client 0, who says the line, is actor 1.
    opponent.sender = 1;
    m.net.roomClient(1).AddListener(&opponent);
    Say(m, 0, hv_ChatRoom::MessageTarget::Team, "push left");
    m.net.StepSeconds(0.3);
    // The counter lives on the stack and has to be taken off the client before it goes out of
    // scope.
    m.net.roomClient(1).RemoveListener(&opponent);
    EXPECT_EQ(m.LastLine(0), "[TEAM] [Player1]:push left");
    EXPECT_EQ(m.LastLine(2), "[TEAM] [Player1]:push left");
    EXPECT_EQ(m.chat(1)->messages.size(), before);
    EXPECT_EQ(opponent.calls, 0) << "the other side's client must not even receive the line";

    Say(m, 1, hv_ChatRoom::MessageTarget::All, "gl hf");
    m.net.StepSeconds(0.3);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m.LastLine(i), "[ALL] [Player2]:gl hf") << i;
    EXPECT_EQ(m.net.With(2, [] { return engine::UIQuery().ReadText("ChatText").value_or(""); }).find("gl hf") !=
                      std::string::npos,
              true);
}

TEST_F(ThreeInTeams, OtherPlayersLinesAreShownInertOnOneLineAndBounded) {
    struct Case {
        const char* what;
        std::string sent;
        // Here 0 addresses everybody, 1 the own side, and 7 matches no target.
        int32_t mt;
        std::string shown;  // "" : dropped
    };
    // An opening bracket is escaped so that a tag stays plain text, and a line break becomes a
    // space so that one message cannot look like two. The length limit counts the message alone:
    // 500 letters are cut to MaxChatLineLength and the prefix is added on top.
    const std::vector<Case> cases = {
            {"markup stays text", "<size=300>big</size>", 0, "[ALL] [Player2]:&lt;size=300>big&lt;/size>"},
            {"no forged second line", "hi\n[ALL] [Server]: you are kicked", 0,
             "[ALL] [Player2]:hi [ALL] [Server]: you are kicked"},
            {"an unknown target is dropped", "which?", 7, ""},
            {"a side line from the other side is dropped where it arrives", "psst", 1, ""},
            {"bounded", std::string(500, 'a'), 0, "[ALL] [Player2]:" + std::string(MaxChatLineLength, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole list is compared, not its size: once the list is full, a new line pushes out
        // an old one and the size stays the same.
        const std::vector<std::string> before = m.chat(0)->messages;
        // Sent by hand, as a modified client would (to everybody, whatever the target says).
        m.net.With(1, [&] {
            realtime::NetworkView::Find(ChatRoomViewID)->RPC("Chat", realtime::RpcTarget::All, c.sent, c.mt);
        });
        m.net.StepSeconds(0.3);
        if (c.shown.empty())
            EXPECT_EQ(m.chat(0)->messages, before);
        else
            EXPECT_EQ(m.LastLine(0), c.shown);
    }
}

TEST_F(ThreeInTeams, OneReturnSendsOnceClosesTheLineAndFreesTheInput) {
    const size_t before = m.chat(2)->messages.size();
    // The spaces around the word are trimmed before sending, as the expected line shows.
    Say(m, 0, hv_ChatRoom::MessageTarget::All, "  ready  ");
    m.net.StepSeconds(0.3);
    EXPECT_FALSE(m.chat(0)->isOpen());
    EXPECT_FALSE(m.net.With(0, [] { return hv_GameData::Instance()->isChating; }));
    EXPECT_FALSE(m.net.With(0, [] { return hv_Game::Input::isBlocked(); }));
    EXPECT_FALSE(m.Visible(0, "ChatInput"));
    ASSERT_EQ(m.chat(2)->messages.size(), before + 1);
    EXPECT_EQ(m.LastLine(2), "[ALL] [Player1]:ready");

    // Closing by the per-frame toggle sends the typed text once; an empty line sends nothing.
    m.net.With(0, [&] {
        hv_ChatRoom* chat = hv_ChatRoom::Instance();
        // The first call opens the line, the second closes it and sends "again", and the third
        // opens it once more so that a Return on blank text can close it without sending.
        chat->SetChat();
        EXPECT_TRUE(hv_Game::Input::isBlocked());
        ASSERT_TRUE(engine::UIQuery().Type("ChatInputField", "again"));
        chat->SetChat();
        chat->SetChat();
        ASSERT_TRUE(engine::UIQuery().Type("ChatInputField", "   ", true));
    });
    m.net.StepSeconds(0.3);
    EXPECT_FALSE(m.chat(0)->isOpen());
    // One line from Say and one from the toggle; the blank one adds nothing.
    ASSERT_EQ(m.chat(2)->messages.size(), before + 2);
    EXPECT_EQ(m.LastLine(2), "[ALL] [Player1]:again");
}

TEST(ChatRoom, KeepsTheLastSevenLinesAndFadesOutAfterSilence) {
    InMatch m({.clients = 1});
    ASSERT_TRUE(m.StartAll(matchtest::MatchRoom("FFA", 600, 50)));
    m.net.Step(2);
    hv_ChatRoom* chat = m.chat(0);
    ASSERT_EQ(chat->messages, std::vector<std::string>{std::string(hv_GameTexts::OpenChatStart)});
    m.net.With(0, [&] {
        for (int i = 1; i <= 7; ++i) chat->AddLine("line " + std::to_string(i));
    });
    ASSERT_EQ(chat->messages.size(), 7u);
    EXPECT_EQ(chat->messages.front(), "line 1");
    EXPECT_EQ(chat->ChatText->text().substr(0, 7), "line 1\n");
    m.net.StepSeconds(1.0);
    EXPECT_GT(chat->ChatText->effectiveAlpha(), 0.9f);
    // With the second before and the step after, eight seconds pass without a new line, enough for
    // the text to stay a while and then fade fully.
    m.net.StepSeconds(4.5);
    m.net.StepSeconds(2.5);
    EXPECT_LT(chat->ChatText->effectiveAlpha(), 0.01f);
}

TEST_F(ThreeInTeams, AMasterSwitchIsAnnouncedInTheChat) {
    m.net.Disconnect(0);
    // Once client 0 has left, the room needs a new master, and client 1 is expected to take over.
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.roomClient(1).isMasterClient(); }, 3.0));
    m.net.Step(2);
    EXPECT_EQ(m.LastLine(2), "We have a new masterclient: Player2");
}

TEST_F(ThreeInTeams, TheKeysOpenTheLineAndWhileTypingTheMenuKeysRest) {
    auto keys = std::make_shared<engine::ScriptedInputSource>();
    // The source is added in client 2's world, so the key strokes reach that client alone.
    m.net.With(2, [&] { engine::Input::AddSource(keys); });
    keys->Tap(engine::KeyCode::Y);
    m.net.Step(2);
    ASSERT_TRUE(m.chat(2)->isOpen());
    EXPECT_EQ(m.chat(2)->messageTarget, hv_ChatRoom::MessageTarget::Team);
    ASSERT_TRUE(m.net.With(2, [] { return engine::UIQuery().Type("ChatInputField", "n"); }));
    // Held down for two frames instead of tapped, so the menu has every chance to react to it if
    // typing did not hold it back.
    keys->Press(engine::KeyCode::N);  // the scoreboard key, typed as a letter
    m.net.Step(2);
    EXPECT_FALSE(m.menu(2)->isPaused());
    keys->Release(engine::KeyCode::N);
    // Return comes through the key source this time, not through the flag of Type, so closing and
    // sending are tested from the key press onwards.
    keys->Tap(engine::KeyCode::Return);
    m.net.StepSeconds(0.3);
    EXPECT_FALSE(m.chat(2)->isOpen());
    EXPECT_EQ(m.LastLine(0), "[TEAM] [Player3]:n");
    EXPECT_EQ(m.LastLine(2), "[TEAM] [Player3]:n");
    EXPECT_NE(m.LastLine(1), "[TEAM] [Player3]:n");
}
