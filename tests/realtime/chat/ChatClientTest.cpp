// The chat client: states and callbacks, listeners, identity, and losing the server.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/realtime/chat/ChatHarness.h"

namespace hvtest {
namespace {

using namespace realtime;

TEST(ChatClient, ReportsStatesInOrderAndReconnectsAfresh) {
    ChatHarness h;
    ChatUser& alice = h.AddUser("alice");
    EXPECT_EQ(alice->state(), ChatState::Uninitialized);
    EXPECT_EQ(alice->Subscribe({"lobby"}).code(), ErrorCode::NotConnected);
    ASSERT_TRUE(alice->Connect().ok());
    EXPECT_EQ(alice->Connect().code(), ErrorCode::InvalidOperation);
    EXPECT_TRUE(alice.events.states.empty());  // callbacks only come from Service
    ASSERT_TRUE(h.StepUntil([&] { return alice->isConnected(); }));
    EXPECT_EQ(alice.events.states, (std::vector<ChatState>{ChatState::Connecting, ChatState::Connected}));
    EXPECT_EQ(alice.events.connected, 1);

    ASSERT_TRUE(alice->Subscribe({"lobby"}, 10).ok());
    EXPECT_EQ(alice->PublishMessage("lobby", "early").code(), ErrorCode::NotSubscribed);  // not joined yet
    h.Settle();
    ASSERT_TRUE(alice->PublishMessage("lobby", "kept").ok());
    h.Settle();
    // Disconnect only starts the closing; the final state and its callback come while the harness
    // steps.
    alice->Disconnect();
    EXPECT_EQ(alice->state(), ChatState::Disconnecting);
    h.Settle();
    EXPECT_EQ(alice.events.states, (std::vector<ChatState>{ChatState::Connecting, ChatState::Connected,
                                                           ChatState::Disconnecting, ChatState::Disconnected}));
    EXPECT_EQ(alice.events.disconnects, std::vector<ClientDisconnectCause>{ClientDisconnectCause::ClientRequest});
    EXPECT_EQ(alice->disconnectCause(), ClientDisconnectCause::ClientRequest);
    EXPECT_EQ(alice->publicChannels().at("lobby").messageCount(), 1u);  // still readable after the end
    EXPECT_EQ(h.server().stats().users, 0u);
    // The channel outlives its last subscriber, so the lookup still finds it, now with nobody in
    // it.
    EXPECT_EQ(h.server().FindChannel("1.0", "lobby")->subscribers().size(), 0u);

    ASSERT_TRUE(alice->Connect().ok());
    // The old channels are cleared by Connect itself, before the new connection is up. Code that
    // wants the old messages must read them before reconnecting.
    EXPECT_TRUE(alice->publicChannels().empty());
    ASSERT_TRUE(h.StepUntil([&] { return alice->isConnected(); }));
    // The recorder is not reset between sessions, so this counts both connections.
    EXPECT_EQ(alice.events.connected, 2);
}

TEST(ChatClient, ListenersMayBeAddedAndRemovedInsideCallbacks) {
    ChatHarness h;
    ChatUser& alice = h.AddUser("alice");
    ChatRecorder removed, added;
    // Changes the listener list from inside a callback in three ways: it drops a listener whose
    // turn is still to come, adds a new one, and removes itself while it is running.
    struct Remover : ChatListener {
        ChatClient* client = nullptr;
        ChatListener* toRemove = nullptr;
        ChatListener* toAdd = nullptr;
        int calls = 0;
        void OnConnected() override {
            ++calls;
            client->RemoveListener(toRemove);
            client->AddListener(toAdd);
            client->RemoveListener(this);
        }
    } remover;
    remover.client = alice.client.get();
    remover.toRemove = &removed;
    remover.toAdd = &added;
    alice->AddListener(&remover);
    // Registered after the remover on purpose: the remover has to run first for this listener to
    // be taken out before its turn.
    alice->AddListener(&removed);
    alice->AddListener(&remover);  // a second add changes nothing
    ASSERT_TRUE(alice->Connect().ok());
    ASSERT_TRUE(h.StepUntil([&] { return alice->isConnected(); }));
    h.Settle();

    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(removed.connected, 0);  // removed before its turn
    EXPECT_EQ(added.connected, 0);    // added during the dispatch: from the next callback on
    EXPECT_EQ(alice.events.connected, 1);
    alice->Disconnect();
    h.Settle();
    // The added listener missed OnConnected but gets the disconnect, which shows it was really
    // registered.
    EXPECT_EQ(added.disconnects.size(), 1u);
    EXPECT_TRUE(removed.disconnects.empty());
}

TEST(ChatClient, ASecondSessionWithATakenUserIdIsRefused) {
    ChatHarness h;
    ChatUser& first = h.ConnectedUser("alex");
    ASSERT_TRUE(first->Subscribe({"lobby"}).ok());
    h.Settle();
    ChatUser& second = h.AddUser("alex");
    ASSERT_TRUE(second->Connect().ok());
    // The refusal ends the attempt in Disconnected with a cause; OnConnected is not called on the
    // way.
    ASSERT_TRUE(h.StepUntil([&] { return second->state() == ChatState::Disconnected; }));
    EXPECT_EQ(second->disconnectCause(), ClientDisconnectCause::UserIdTaken);
    EXPECT_EQ(second.events.connected, 0);
    EXPECT_EQ(h.server().stats().traffic.refusedFor(ErrorCode::UserIdTaken), 1u);

    // The first session keeps its identity.
    ASSERT_TRUE(first->PublishMessage("lobby", "still me").ok());
    h.Settle();
    EXPECT_EQ(first.events.Texts("lobby"), std::vector<std::string>{"alex: still me"});
}

TEST(ChatClient, SurvivesTheServerGoingAway) {
    // Shutdown and Destroyed differ in the flag passed to DestroyServer, yet the client reports
    // the same cause for both. Hung keeps the server in place but paused, so only the lack of
    // replies can tell the client.
    enum class Loss { Shutdown, Destroyed, Hung };
    struct Case {
        const char* name;
        Loss loss;
        ClientDisconnectCause cause;
    };
    const std::vector<Case> cases = {
            {"shutdown", Loss::Shutdown, ClientDisconnectCause::ServerShutdown},
            {"destroyed", Loss::Destroyed, ClientDisconnectCause::ServerShutdown},
            {"hung", Loss::Hung, ClientDisconnectCause::Timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatHarness h;
        ChatUser& alice = h.ConnectedUser("alice");
        ASSERT_TRUE(alice->Subscribe({"lobby"}).ok());
        h.Settle();
        ASSERT_TRUE(alice->PublishMessage("lobby", "before").ok());
        h.Settle();

        if (c.loss == Loss::Hung)
            h.setServerPaused(true);
        else
            h.DestroyServer(c.loss == Loss::Shutdown);
        // The long limit is for the hung row, where the client has to wait out its own timeout
        // before it gives up.
        ASSERT_TRUE(h.StepUntil([&] { return alice->state() == ChatState::Disconnected; }, 30.0));
        EXPECT_EQ(alice->disconnectCause(), c.cause);
        EXPECT_EQ(alice.events.disconnects, std::vector<ClientDisconnectCause>{c.cause});
        // Losing the server does not clear the channel; as after a requested disconnect, its
        // messages stay readable until the next Connect.
        EXPECT_EQ(alice->publicChannels().at("lobby").messageCount(), 1u);
        EXPECT_EQ(alice->PublishMessage("lobby", "lost").code(), ErrorCode::NotConnected);

        // A server is back: the same client connects again and chats.
        if (c.loss == Loss::Hung) h.DestroyServer(false);
        // The paused server has been destroyed by now, so each row reconnects to a new server that
        // knows nothing of the earlier session.
        h.StartServer();
        ASSERT_TRUE(alice->Connect().ok());
        ASSERT_TRUE(h.StepUntil([&] { return alice->isConnected(); }))
                << ToString(alice->state()) << " " << ToString(alice->disconnectCause()) << " users "
                << h.server().stats().users;
        // Subscriptions do not carry over to a new connection, so the client has to join again
        // before it may publish.
        ASSERT_TRUE(alice->Subscribe({"lobby"}).ok());
        h.Settle();
        ASSERT_TRUE(alice->PublishMessage("lobby", "after").ok());
        h.Settle();
        // Only the last line is checked because the recorder still holds "before" from the first
        // session.
        EXPECT_EQ(alice.events.Texts("lobby").back(), "alice: after");
    }
}

TEST(ChatClientParts, ChannelKeepsTheNewestMessagesAndDropsServerCopies) {
    ChatChannel channel("lobby", false, 3);
    // The last argument is the message's id from the server, and the return value tells whether
    // the message was new.
    EXPECT_TRUE(channel.AddFromServer("a", Value("1"), 1));
    EXPECT_TRUE(channel.AddFromServer("b", Value("2"), 2));
    EXPECT_FALSE(channel.AddFromServer("b", Value("2"), 2));  // a copy
    EXPECT_FALSE(channel.AddFromServer("a", Value("1"), 1));
    // A local line has no server id, but it takes one of the three places like the others.
    channel.Add("Bot", Value("local"));
    // The fourth message pushes out the oldest, so "a" is gone and "b", "Bot" and "c" remain. The
    // integer 3 appears as plain text in the joined string.
    EXPECT_TRUE(channel.AddFromServer("c", Value(int32_t{3}), 3));
    EXPECT_EQ(channel.senders(), (std::vector<std::string>{"b", "Bot", "c"}));
    EXPECT_EQ(channel.ToStringMessages(), "b: 2\nBot: local\nc: 3\n");
    channel.ClearMessages();
    EXPECT_EQ(channel.messageCount(), 0u);
    // The text is new but id 3 has been seen, so it is dropped: copies are told by id, not by
    // content, and clearing the messages does not forget the ids.
    EXPECT_FALSE(channel.AddFromServer("c", Value("old"), 3));
}

TEST(ChatClientParts, ConfigsNameTheirBadFields) {
    EXPECT_TRUE(ChatServerConfig{}.Validate().empty());
    struct Case {
        const char* field;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(ChatServerConfig&);
    };
    // Each row spoils one field of an otherwise default configuration. The NaN row matters because
    // every ordered comparison with NaN is false, so a check written only as "too small" or "too
    // large" would let it through.
    const std::vector<Case> cases = {
            {"historyLength", [](ChatServerConfig& c) { c.historyLength = MaxChatHistory + 1; }},
            {"historyLength", [](ChatServerConfig& c) { c.historyLength = 0; }},
            {"maxMessageBytes", [](ChatServerConfig& c) { c.maxMessageBytes = MaxChatMessageBytes + 1; }},
            {"maxFriends", [](ChatServerConfig& c) { c.maxFriends = MaxStatusFriends + 1; }},
            {"messagesPerSecond", [](ChatServerConfig& c) { c.messagesPerSecond = 0.0; }},
            {"messageBurst", [](ChatServerConfig& c) { c.messageBurst = std::nan(""); }},
            {"peer.maxFrameBytes", [](ChatServerConfig& c) { c.peer.maxFrameBytes = 2048; }},
            {"port", [](ChatServerConfig& c) { c.port = 0; }},
            {"peer.logLevel", [](ChatServerConfig& c) { c.peer.logLevel = "loud"; }},
    };
    for (const Case& c : cases) {
        ChatServerConfig config;
        c.spoil(config);
        const auto problems = config.Validate();
        // Exactly one problem: a bad field must not set off complaints about others. This relies
        // on the defaults being valid, as checked at the top.
        ASSERT_EQ(problems.size(), 1u) << c.field;
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with the field's name.
        EXPECT_EQ(problems[0].rfind(c.field, 0), 0u) << problems[0];
    }

    ChatClientSettings settings;
    EXPECT_FALSE(settings.Validate().empty());  // no user id and no nick name
    settings.nickName = "Alex";
    EXPECT_TRUE(settings.Validate().empty());
    // Without a user id the nick name serves as the identity, which is why either one is enough
    // for valid settings.
    EXPECT_EQ(settings.effectiveUserId(), "Alex");
}

}  // namespace
}  // namespace hvtest
