// Size and rate limits, malformed and out-of-place frames.
#include <gtest/gtest.h>

#include "tests/realtime/chat/ChatHarness.h"
#include "tests/support/net/HostileMessages.h"

namespace hvtest {
namespace {

using namespace realtime;

/// Two users subscribed to "lobby".
struct TwoInLobby {
    explicit TwoInLobby(ChatServerConfig config)
            : h(config), alice(h.ConnectedUser("alice")), bob(h.ConnectedUser("bob")) {
        EXPECT_TRUE(alice->Subscribe({"lobby"}).ok());
        EXPECT_TRUE(bob->Subscribe({"lobby"}).ok());
        // Both subscriptions must have reached the server before a test publishes, or the first
        // messages could miss a subscriber.
        h.Settle();
    }
    // Must stay declared before alice and bob: members are initialized in declaration order, and
    // both references come from this harness.
    ChatHarness h;
    ChatUser& alice;
    ChatUser& bob;
};

TEST(ChatLimits, OversizeMessagesAreRefusedAndOthersGoOn) {
    ChatServerConfig config = ChatHarness::TestConfig();
    config.maxMessageBytes = 256;
    TwoInLobby t(config);
    const std::string longText(300, 'x');
    // The 300 characters exceed the server's 256 bytes but not the client's own limit, so the
    // three calls return ok and the refusals arrive later as ChatError.
    ASSERT_TRUE(t.alice->PublishMessage("lobby", longText).ok());
    ASSERT_TRUE(t.alice->SendPrivateMessage("bob", longText).ok());
    ASSERT_TRUE(t.alice->SetOnlineStatus(ChatUserStatus::Online, longText).ok());
    ASSERT_TRUE(t.bob->PublishMessage("lobby", "short").ok());
    ASSERT_TRUE(t.alice->PublishMessage("lobby", std::string(200, 'y')).ok());
    t.h.Settle();

    ASSERT_EQ(t.alice.events.errors.size(), 3u);
    EXPECT_EQ(t.alice.events.errors[0].operation, MessageType::ChatPublish);
    EXPECT_EQ(t.alice.events.errors[1].operation, MessageType::ChatPrivateMessage);
    EXPECT_EQ(t.alice.events.errors[2].operation, MessageType::ChatSetStatus);
    EXPECT_EQ(t.alice.events.ErrorCount(ErrorCode::TooManyElements), 3u);
    // A publisher hears its own messages, so bob's list holds his line too. The 200 characters
    // still fit in 256 bytes.
    EXPECT_EQ(t.bob.events.Texts("lobby"), (std::vector<std::string>{"bob: short", "alice: " + std::string(200, 'y')}));
    EXPECT_TRUE(t.bob.events.privates.empty());
    EXPECT_EQ(t.h.server().stats().oversizeMessages, 3u);

    // Over the protocol's size the client refuses at once, and a hand-made frame is refused by the server.
    EXPECT_EQ(t.alice->PublishMessage("lobby", std::string(MaxChatMessageBytes + 1, 'z')).code(),
              ErrorCode::TooManyElements);
    RawProtocolClient& raw = t.h.AddRaw();
    raw.Send(ChatConnect{ProtocolVersion, "mallory", "m", "1.0"});
    raw.SendRaw(HostileFrame::Message(static_cast<uint8_t>(MessageType::ChatPublish), 2)
                        .Text("lobby")
                        .Text(std::string(MaxChatMessageBytes + 100, 'z'))
                        .bytes());
    t.h.Settle();
    const ChatError* error = raw.Last<ChatError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->operation, MessageType::ChatPublish);
    EXPECT_EQ(error->code, ErrorCode::TooManyElements);
    // Three from alice and one from the raw peer. The message alice's client refused is not
    // counted, since it never reached the server.
    EXPECT_EQ(t.h.server().stats().oversizeMessages, 4u);
    EXPECT_EQ(t.bob.events.lines.size(), 2u);
}

TEST(ChatLimits, MessagesBeyondTheRateAreRefusedAndOthersGoOn) {
    ChatServerConfig config = ChatHarness::TestConfig();
    config.messagesPerSecond = 2.0;
    config.messageBurst = 3.0;
    TwoInLobby t(config);
    // All five go out before the clock moves, so there is no refill between them: the burst of 3
    // lets m1 to m3 through, and m4 and m5 are refused.
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(t.alice->PublishMessage("lobby", "m" + std::to_string(i)).ok());
    // Gets through although alice has used up her budget, because each user has a separate one.
    ASSERT_TRUE(t.bob->PublishMessage("lobby", "bob's").ok());
    t.h.Settle();

    EXPECT_EQ(t.bob.events.Texts("lobby"),
              (std::vector<std::string>{"alice: m1", "alice: m2", "alice: m3", "bob: bob's"}));
    ASSERT_EQ(t.alice.events.errors.size(), 2u);
    EXPECT_EQ(t.alice.events.ErrorCount(ErrorCode::RateLimited), 2u);
    EXPECT_EQ(t.alice.events.errors[0].operation, MessageType::ChatPublish);
    EXPECT_EQ(t.h.server().stats().traffic.rateLimited, 2u);

    // The budget refills at the sustained rate; the session never ended.
    t.h.StepFor(1.0);
    // Settle and the extra second make about 1.2 s, which at 2 per second gives back about 2.4
    // messages, enough for this one.
    ASSERT_TRUE(t.alice->PublishMessage("lobby", "later").ok());
    t.h.Settle();
    EXPECT_EQ(t.bob.events.Texts("lobby").back(), "alice: later");
    EXPECT_TRUE(t.alice->isConnected());
}

TEST(ChatLimits, AFrameFloodIsRefusedThenDropped) {
    ChatServerConfig config = ChatHarness::TestConfig();
    config.peer.rateLimit.framesPerSecond = 10.0;
    config.peer.rateLimit.frameBurst = 10.0;
    config.peer.rateLimitDisconnectAfter = 20;
    ChatHarness h(config);
    ChatUser& bob = h.ConnectedUser("bob");
    RawProtocolClient& raw = h.AddRaw();
    // Sent without a step in between: a burst of 10 leaves about 30 of the 40 frames refused, well
    // past the 20 that end the connection.
    for (int i = 0; i < 40; ++i) raw.Send(ChatConnect{ProtocolVersion, "flood", "f", "1.0"});
    h.Settle();
    // The peer keeps what it received, so the notice can be read whether or not the connection has
    // closed yet; the StepUntil below waits for the close itself.
    const DisconnectNotice* notice = raw.Last<DisconnectNotice>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->cause, DisconnectCause::RateLimited);
    EXPECT_TRUE(h.StepUntil([&] { return raw.wasDisconnected(); }));
    EXPECT_EQ(h.server().stats().traffic.peersDropped, 1u);
    EXPECT_TRUE(bob->isConnected());
}

TEST(ChatLimits, MalformedAndOutOfPlaceFramesAreRefusedWithTheirReason) {
    ChatServerConfig config = ChatHarness::TestConfig();
    // Zero means no limit here: one peer sends five malformed frames below and must still have its
    // session at the end.
    config.peer.maxMalformedFrames = 0;
    // Error replies have a rate limit of their own. Every case waits for its reply, so the limit
    // is raised out of the way.
    config.peer.maxErrorRepliesPerSecond = 1000.0;
    TwoInLobby t(config);
    RawProtocolClient& early = t.h.AddRaw();
    // This peer is connected at the transport level but has sent no ChatConnect, so even a
    // well-formed publish is refused.
    early.Send(ChatPublish{"lobby", Value("before connecting")});
    t.h.Settle();
    ASSERT_NE(early.Last<ChatError>(), nullptr);
    EXPECT_EQ(early.Last<ChatError>()->code, ErrorCode::NotAuthenticated);

    RawProtocolClient& raw = t.h.AddRaw();
    raw.Send(ChatConnect{ProtocolVersion, "mallory", "m", "1.0"});
    raw.Send(ChatSubscribe{{"lobby"}, 0});
    t.h.Settle();
    raw.Clear();

    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        MessageType operation;
        ErrorCode code;
    };
    const auto publish = Encoded(ChatPublish{"lobby", Value("hello")});
    // The expected operation shows how far decoding got. Truncated and trailing frames still have
    // a readable type, so the error names ChatPublish; with an unknown type or no array there is
    // none to name, and ChatError stands in.
    const std::vector<Case> cases = {
            {"truncated", Truncated(publish, publish.size() - 2), MessageType::ChatPublish, ErrorCode::Truncated},
            {"trailing", WithTrailingBytes(publish), MessageType::ChatPublish, ErrorCode::TrailingBytes},
            {"unknown type", UnknownTypeFrame(), MessageType::ChatError, ErrorCode::UnknownMessageType},
            {"not an array", NotAnArrayFrame(), MessageType::ChatError, ErrorCode::Malformed},
            {"history out of range",
             HostileFrame::Message(static_cast<uint8_t>(MessageType::ChatSubscribe), 2)
                     .Array(1)
                     .Text("x")
                     .Int(MaxChatHistory + 1)
                     .bytes(),
             MessageType::ChatSubscribe, ErrorCode::OutOfRange},
            {"forged channel message", Encoded(ChatMessages{"lobby", {ChatEntry{"alice", Value("forged"), 99}}}),
             MessageType::ChatMessages, ErrorCode::InvalidOperation},
            {"room-service request", Encoded(Connect{ProtocolVersion, "1.0", "nick", "", ""}), MessageType::Connect,
             ErrorCode::InvalidOperation},
            {"second connect", Encoded(ChatConnect{ProtocolVersion, "alice", "a", "1.0"}), MessageType::ChatConnect,
             ErrorCode::InvalidOperation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raw.Clear();
        raw.SendRaw(c.frame);
        t.h.Settle();
        // Exactly one frame may come back: the error, with no second reply and no channel traffic
        // beside it.
        ASSERT_EQ(raw.received().size(), 1u);
        const ChatError* error = raw.Last<ChatError>();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->operation, c.operation);
        EXPECT_EQ(error->code, c.code);
    }
    // Only frames that fail to decode count: truncated, trailing, unknown type, not an array and
    // history out of range. The three InvalidOperation cases decode well and are merely out of
    // place, as was the early publish.
    EXPECT_EQ(t.h.server().stats().traffic.malformedFrames, 5u);
    EXPECT_TRUE(t.alice.events.lines.empty());  // the forged message went nowhere

    // The peer and everyone else go on.
    raw.Send(ChatPublish{"lobby", Value("still here")});
    t.h.Settle();
    EXPECT_EQ(t.alice.events.Texts("lobby"), std::vector<std::string>{"mallory: still here"});
}

TEST(ChatLimits, RandomAndSpoiledFramesNeverBreakTheServer) {
    ChatServerConfig config = ChatHarness::TestConfig();
    // With a limit in force the bad frames would soon end this session, and the rest of the loop
    // would test nothing.
    config.peer.maxMalformedFrames = 0;
    TwoInLobby t(config);
    RawProtocolClient& raw = t.h.AddRaw();
    raw.Send(ChatConnect{ProtocolVersion, "mallory", "m", "1.0"});
    // Starting points for mutation. Slightly damaged frames get further into the decoder than
    // noise does, and these cover nested tables, byte arrays and friend lists.
    const std::vector<std::vector<uint8_t>> valid = {
            Encoded(ChatSubscribe{{"lobby", "x"}, 5}),
            Encoded(ChatPublish{"lobby", Value(Hashtable{{"a", Value(ValueArray{Value(1.5f), Value("t")})}})}),
            Encoded(ChatPrivateMessage{"alice", Value(Bytes{1, 2, 3}), false}),
            Encoded(ChatSetStatus{2, Value("hi"), std::vector<std::string>{"alice", "bob"}}),
            Encoded(ChatUnsubscribe{{"x"}}),
    };
    const uint64_t seed = FuzzSeed(20240601);
    // A failure prints the seed, so the same sequence of frames can be produced again.
    SCOPED_TRACE(testing::Message() << "HV_FUZZ_SEED=" << seed);
    HostileRandom random(seed);
    for (int i = 0; i < 400; ++i) {
        // About one frame in four is pure noise of 1 to 64 bytes; the others are mutated copies of
        // the valid ones.
        std::vector<uint8_t> frame = random.Below(4) == 0 ? RandomBytes(random, 1 + random.Below(64))
                                                          : Mutated(valid[random.Below(valid.size())], random);
        // Mutation can leave nothing of a frame; one byte takes its place so that each round sends
        // something.
        if (frame.empty()) frame.push_back(0xC1);  // never used by msgpack
        (void)raw.transport().Send(ControlChannel, DeliveryKind::Reliable, frame);
        // Twenty frames per 0.02 s step are 1000 per second, below the 5000 of TestConfig, so the
        // frame limit does not turn them away before they are decoded.
        if (i % 20 == 0) t.h.Step();
    }
    t.h.Settle();
    EXPECT_TRUE(t.h.server().isRunning());
    ASSERT_TRUE(t.bob->PublishMessage("lobby", "after the storm").ok());
    t.h.Settle();
    // Only the last line is compared, because a mutated publish can still be valid and reach the
    // lobby earlier.
    EXPECT_EQ(t.alice.events.Texts("lobby").back(), "bob: after the storm");
}

TEST(ChatLimits, RepeatedMalformedFramesOrASilentLoginEndTheSession) {
    ChatServerConfig config = ChatHarness::TestConfig();
    config.peer.maxMalformedFrames = 3;
    config.peer.loginTimeoutSeconds = 1.0;
    ChatHarness h(config);
    RawProtocolClient& garbage = h.AddRaw();
    RawProtocolClient& silent = h.AddRaw();
    for (int i = 0; i < 3; ++i) garbage.SendRaw(NotAnArrayFrame());
    // Takes the silent peer past its 1 s login limit. The garbage peer has not logged in either,
    // but its third bad frame ends its session well before that, hence the different causes.
    h.StepFor(1.5);
    ASSERT_NE(garbage.Last<DisconnectNotice>(), nullptr);
    EXPECT_EQ(garbage.Last<DisconnectNotice>()->cause, DisconnectCause::ProtocolViolation);
    ASSERT_NE(silent.Last<DisconnectNotice>(), nullptr);
    EXPECT_EQ(silent.Last<DisconnectNotice>()->cause, DisconnectCause::Timeout);
    EXPECT_TRUE(h.StepUntil([&] { return garbage.wasDisconnected() && silent.wasDisconnected(); }));
    EXPECT_EQ(h.server().stats().connectedPeers, 0u);
}

}  // namespace
}  // namespace hvtest
