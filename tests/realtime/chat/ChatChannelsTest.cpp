// Public channels: subscribing, bounded history replay, publishing, unsubscribing.
#include <gtest/gtest.h>

#include "tests/realtime/chat/ChatHarness.h"

namespace hvtest {
namespace {

using namespace realtime;

// Builds the "sender: text" lines that the recorder's Texts is compared with. Both ends are
// included, so 6 to 8 gives three lines.
std::vector<std::string> Numbered(const std::string& sender, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(sender + ": line " + std::to_string(i));
    return out;
}

TEST(ChatChannels, SubscribeReplaysTheAskedNumberWithinTheHistoryCap) {
    ChatServerConfig config = ChatHarness::TestConfig();
    config.historyLength = 5;
    ChatHarness h(config);
    ChatUser& alice = h.ConnectedUser("alice");
    ASSERT_TRUE(alice->Subscribe({"lobby"}).ok());
    // The join has to reach the client before the loop publishes, because a publish to a channel
    // not yet joined is refused.
    h.Settle();
    for (int i = 1; i <= 8; ++i) ASSERT_TRUE(alice->PublishMessage("lobby", "line " + std::to_string(i)).ok());
    h.Settle();

    struct Case {
        int asked;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
            {0, {}},
            {3, Numbered("alice", 6, 8)},
            {5, Numbered("alice", 4, 8)},
            {100, Numbered("alice", 4, 8)},  // only the last historyLength are kept
            {-7, {}},                        // clamped by the client
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].asked);
        // A new user per row starts with an empty recorder, and the index keeps the ids distinct,
        // since an id already in use is refused.
        ChatUser& late = h.ConnectedUser("late" + std::to_string(i));
        ASSERT_TRUE(late->Subscribe({"lobby"}, cases[i].asked).ok());
        h.Settle();
        ASSERT_EQ(late.events.subscribed.size(), 1u);
        EXPECT_EQ(late.events.subscribed[0].first, std::vector<std::string>{"lobby"});
        EXPECT_EQ(late.events.subscribed[0].second, std::vector<bool>{true});
        EXPECT_EQ(late.events.Texts("lobby"), cases[i].expected);
        // The replay also fills the client's own copy of the channel, not just the callbacks.
        EXPECT_EQ(late->publicChannels().at("lobby").messageCount(), cases[i].expected.size());
    }
}

TEST(ChatChannels, LargeHistoryArrivesWholeAcrossSeveralFrames) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice");
    ASSERT_TRUE(alice->Subscribe({"big"}).ok());
    h.Settle();
    // 100 messages of 3000 bytes do not fit one 64 KiB frame.
    for (int i = 0; i < MaxChatHistory; ++i)
        ASSERT_TRUE(alice->PublishMessage("big", std::to_string(i) + std::string(3000, 'x')).ok());
    h.Settle();

    ChatUser& bob = h.ConnectedUser("bob");
    ASSERT_TRUE(bob->Subscribe({"big"}, MaxChatHistory).ok());
    h.Settle();
    ASSERT_EQ(bob.events.lines.size(), static_cast<size_t>(MaxChatHistory));
    // More than one callback shows that the replay was really split; 100 messages of 3000 bytes
    // are about 300,000 bytes, at least five frames.
    EXPECT_GT(bob.events.messageCallbacks, 1u);
    // The index at the front of each text makes a lost, repeated or reordered message show up,
    // also across a frame boundary.
    for (int i = 0; i < MaxChatHistory; ++i)
        EXPECT_EQ(bob.events.lines[i].message, Value(std::to_string(i) + std::string(3000, 'x'))) << i;
    EXPECT_EQ(h.server().stats().traffic.sendFailures, 0u);
}

TEST(ChatChannels, PublishReachesEverySubscriberInOneOrderWithTheStampedSender) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice");
    ChatUser& bob = h.ConnectedUser("bob");
    ChatUser& carol = h.ConnectedUser("carol");
    ASSERT_TRUE(alice->Subscribe({"lobby"}).ok());
    // Bob is in both channels and carol only in the other one, so carol's empty recorder at the
    // end shows that delivery goes by channel.
    ASSERT_TRUE(bob->Subscribe({"lobby", "other"}).ok());
    ASSERT_TRUE(carol->Subscribe({"other"}).ok());
    h.Settle();

    // Text goes through as data: markup, control characters and non-text values arrive exactly.
    const Value markup("<color=red>hi</color>\n\x01");
    // Mixes a string key with an integer key and includes a zero byte, which would cut the data
    // short if it were handled as a C string.
    const Value table(Hashtable{{"k", int32_t{7}}, {1, Bytes{0, 1, 2}}});
    ASSERT_TRUE(alice->PublishMessage("lobby", markup).ok());
    ASSERT_TRUE(bob->PublishMessage("lobby", "from bob").ok());
    ASSERT_TRUE(alice->PublishMessage("lobby", table).ok());
    h.Settle();

    for (ChatUser* user : {&alice, &bob}) {
        const auto& lines = user->events.lines;
        ASSERT_EQ(lines.size(), 3u);
        // Everyone sees the order the server took them in.
        EXPECT_EQ(lines[0].sender, "alice");
        EXPECT_EQ(lines[0].message, markup);
        EXPECT_EQ(lines[1].sender, "bob");
        EXPECT_EQ(lines[2].message, table);
        // PublishMessage takes no sender, so these names come from the session each message
        // arrived on.
        EXPECT_EQ((*user)->publicChannels().at("lobby").senders(), (std::vector<std::string>{"alice", "bob", "alice"}));
    }
    EXPECT_TRUE(carol.events.lines.empty());
    // Counts messages taken in, not deliveries: three publishes reached two subscribers each.
    EXPECT_EQ(h.server().stats().published, 3u);
}

TEST(ChatChannels, PublishToAChannelNotSubscribedIsRefused) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice");
    ASSERT_TRUE(alice->Subscribe({"lobby"}).ok());
    h.Settle();

    // The client refuses at once; a bare peer gets the server's refusal.
    EXPECT_EQ(alice->PublishMessage("elsewhere", "x").code(), ErrorCode::NotSubscribed);
    // The raw peer skips the client's own check, so its publish gets as far as the server. It
    // connects but has not subscribed.
    RawProtocolClient& raw = h.AddRaw();
    raw.Send(ChatConnect{ProtocolVersion, "mallory", "m", "1.0"});
    raw.Send(ChatPublish{"lobby", Value("spoof")});
    h.Settle();
    // The refusal names the request it answers, so a peer with several requests under way can tell
    // which one failed.
    const ChatError* error = raw.Last<ChatError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->operation, MessageType::ChatPublish);
    EXPECT_EQ(error->code, ErrorCode::NotSubscribed);
    EXPECT_TRUE(alice.events.lines.empty());

    // Leaving a channel ends both its delivery and the right to publish there.
    ASSERT_TRUE(alice->Unsubscribe({"lobby"}).ok());
    // Asking for no history means the one ChatMessages counted below can only be the live publish.
    raw.Send(ChatSubscribe{{"lobby"}, 0});
    h.Settle();
    ASSERT_EQ(alice.events.unsubscribed.size(), 1u);
    EXPECT_EQ(alice.events.unsubscribed[0], std::vector<std::string>{"lobby"});
    EXPECT_FALSE(alice->publicChannels().count("lobby"));
    raw.Send(ChatPublish{"lobby", Value("now subscribed")});
    h.Settle();
    EXPECT_TRUE(alice.events.lines.empty());
    // The raw peer receives its own message back, since a publisher is a subscriber like the
    // others.
    EXPECT_EQ(raw.Count<ChatMessages>(), 1u);

    // Leaving a channel one is not in is answered with the names.
    ASSERT_TRUE(alice->Unsubscribe({"lobby"}).ok());
    h.Settle();
    EXPECT_EQ(alice.events.ErrorCount(ErrorCode::NotSubscribed), 1u);
    // The two are the raw peer's first publish and alice's second unsubscribe. Her publish to
    // "elsewhere" is not among them because the client refused it without sending.
    EXPECT_EQ(h.server().stats().traffic.refusedFor(ErrorCode::NotSubscribed), 2u);
}

TEST(ChatChannels, ChannelAndSubscriptionCapsRefuseOnlyTheChannelsBeyond) {
    ChatServerConfig config = ChatHarness::TestConfig();
    config.maxChannels = 3;
    config.maxChannelsPerUser = 2;
    ChatHarness h(config);
    ChatUser& alice = h.ConnectedUser("alice");
    ChatUser& bob = h.ConnectedUser("bob");
    // With two channels per user, "a" and "b" are granted and "c" is refused. The results keep the
    // order of the request, and the refusal does not undo the two joins before it.
    ASSERT_TRUE(alice->Subscribe({"a", "b", "c"}).ok());
    h.Settle();
    ASSERT_EQ(alice.events.subscribed.size(), 1u);
    EXPECT_EQ(alice.events.subscribed[0].second, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(alice.events.ErrorCount(ErrorCode::NotAllowed), 1u);

    // Bob is within his own limit of two, but "c" is the third channel on the server and "d" would
    // be the fourth, hence ServerFull instead of NotAllowed.
    ASSERT_TRUE(bob->Subscribe({"c", "d"}).ok());
    h.Settle();
    EXPECT_EQ(bob.events.subscribed.back().second, (std::vector<bool>{true, false}));
    EXPECT_EQ(bob.events.ErrorCount(ErrorCode::ServerFull), 1u);

    // An empty channel makes room: the one empty longest goes, its history with it.
    ASSERT_TRUE(alice->PublishMessage("a", "old").ok());
    // Alice was the only subscriber, so "a" is now empty yet still holds a message. Stored history
    // does not protect it from being dropped.
    ASSERT_TRUE(alice->Unsubscribe({"a"}).ok());
    h.Settle();
    // The request refused before now succeeds by replacing "a", so the channel count stays at its
    // cap of three.
    ASSERT_TRUE(bob->Subscribe({"d"}).ok());
    h.Settle();
    EXPECT_EQ(bob.events.subscribed.back().second, std::vector<bool>{true});
    EXPECT_EQ(h.server().FindChannel("1.0", "a"), nullptr);
    EXPECT_EQ(h.server().channelCount(), 3u);
    EXPECT_EQ(h.server().stats().subscriptions, 3u);  // alice: b; bob: c, d
}

TEST(ChatChannels, ApplicationVersionsNeverMeet) {
    ChatHarness h;
    ChatUser& alice = h.ConnectedUser("alice", "1.0");
    ChatUser& bob = h.ConnectedUser("bob", "2.0");
    ASSERT_TRUE(alice->Subscribe({"lobby"}).ok());
    ASSERT_TRUE(bob->Subscribe({"lobby"}).ok());
    h.Settle();
    ASSERT_TRUE(alice->PublishMessage("lobby", "one").ok());
    // The client accepts the call because it cannot know who is online; the server's answer,
    // UserNotFound, arrives later as an error callback. Bob is connected, but user ids are looked
    // up within one application version, just like channel names.
    ASSERT_TRUE(alice->SendPrivateMessage("bob", "psst").ok());
    h.Settle();
    EXPECT_TRUE(bob.events.lines.empty());
    EXPECT_TRUE(bob.events.privates.empty());
    EXPECT_EQ(alice.events.ErrorCount(ErrorCode::UserNotFound), 1u);
}

}  // namespace
}  // namespace hvtest
