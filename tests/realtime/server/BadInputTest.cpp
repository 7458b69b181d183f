// Hostile input: malformed, oversize and out-of-place frames, floods, silent peers and fuzzed frames.
#include <cstdio>

#include "ServerFixture.h"

namespace hvtest {
namespace {

using namespace realtime;

/// What a room looks like from outside, to show a refused frame changed nothing.
struct RoomSnapshot {
    Hashtable properties;
    // actors and playerProperties are filled in the same loop, so equal indexes belong to the same
    // player.
    std::vector<int32_t> actors;
    std::vector<Hashtable> playerProperties;
    // The cache is compared by its size, not by its contents.
    size_t cached = 0;
    int32_t master = 0;
    bool open = true;
    bool visible = true;

    // Takes values instead of keeping a reference to the room, so that a snapshot from before a
    // frame can be compared with one from after it.
    static RoomSnapshot Of(const Room& room) {
        RoomSnapshot s;
        s.properties = room.properties();
        for (const auto& [actor, player] : room.players()) {
            s.actors.push_back(actor);
            s.playerProperties.push_back(player.properties);
        }
        s.cached = room.cache().size();
        s.master = room.masterActor();
        s.open = room.isOpen();
        s.visible = room.isVisible();
        return s;
    }
    // Compares all members, so a member added to the struct takes part without further code,
    // provided Of() fills it.
    bool operator==(const RoomSnapshot&) const = default;
};

// Runs a server against raw protocol clients that can send frames a normal client would not. Tests
// that need special limits call Boot with their own config before they log anyone in, so that the
// clients meet the server with those limits.
class BadInput : public ServerFixture {
protected:
    // Puts Ann and Bob in "r1" with one property and one cached event, so a snapshot has something
    // to lose or gain. Ann creates the room and Bob joins second, which makes him actor 2. The
    // final ClearAll drops the messages of this setup, so that later counts start at zero.
    void InRoom() {
        a = &Login("Ann");
        b = &Login("Bob");
        RoomOptions options;
        options.customProperties.Set("k", Value(int32_t{1}));
        Create(*a, "r1", options);
        Join(*b, "r1");
        a->Send(RaiseEvent{
                1, Value(int32_t{1}), ReceiverGroup::Others, {}, true, 0, EventCaching::AddToRoomCache, {}, {}});
        Step();
        ClearAll();
    }
    // Both stay null until InRoom has run.
    RawProtocolClient* a = nullptr;
    RawProtocolClient* b = nullptr;
};

// Bob sends all the bad frames in one session, so the test config must allow that many malformed
// frames without dropping him. After each one the test checks his reply, Ann's silence, the room
// and the counters.
TEST_F(BadInput, MalformedFramesAreRefusedCountedAndChangeNothing) {
    InRoom();
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        ErrorCode reason;       // the codec's, at the head of the refusal's text
        MessageType operation;  // the type the refusal names
    };
    const std::vector<uint8_t> join = Encoded(JoinRoom{"r1", "", false, {}});
    // A well-formed request that would change "k" from 1 to 2. If the server applied a cut or
    // extended version of it, the snapshot comparison would show it.
    const std::vector<uint8_t> props = Encoded(SetProperties{1, 0, Hashtable{{"k", Value(int32_t{2})}}, {}, true});
    // Where the frame's type can be read, the refusal names it even though the rest does not
    // decode. Where there is no usable type, as in an empty frame or an unknown number, it names
    // OperationError instead.
    const std::vector<Case> cases = {
            {"empty frame", {}, ErrorCode::Truncated, MessageType::OperationError},
            {"truncated", Truncated(props, props.size() - 3), ErrorCode::Truncated, MessageType::SetProperties},
            {"trailing bytes", WithTrailingBytes(props), ErrorCode::TrailingBytes, MessageType::SetProperties},
            {"unknown type", UnknownTypeFrame(29), ErrorCode::UnknownMessageType, MessageType::OperationError},
            {"not an array", NotAnArrayFrame(), ErrorCode::Malformed, MessageType::OperationError},
            {"missing field", JoinRoomMissingField(), ErrorCode::FieldCountMismatch, MessageType::JoinRoom},
            {"wrong field type", SetPropertiesWithTextActor(), ErrorCode::WrongType, MessageType::SetProperties},
            {"enum out of range", RaiseEventWithReceivers(9), ErrorCode::OutOfRange, MessageType::RaiseEvent},
            {"invalid UTF-8", ConnectWithInvalidUtf8(), ErrorCode::InvalidUtf8, MessageType::Connect},
            {"too deep", DeeplyNestedRaiseEvent(40), ErrorCode::TooDeep, MessageType::RaiseEvent},
            {"lying length", LyingLengthFrame(), ErrorCode::Truncated, MessageType::JoinRoom},
            {"oversize", OversizeRaiseEvent(config.peer.maxFrameBytes + 100), ErrorCode::FrameTooLarge,
             MessageType::RaiseEvent},
    };
    ASSERT_FALSE(join.empty());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Snapshot and counters are taken anew for each case, so the differences below belong to
        // one frame only.
        const RoomSnapshot before = RoomSnapshot::Of(*RoomNamed("r1"));
        const ServerStats statsBefore = server->stats();
        ClearAll();
        b->SendRaw(k.frame);
        Step();
        ASSERT_EQ(b->Count<OperationError>(), 1u);
        const OperationError& error = *b->Last<OperationError>();
        EXPECT_EQ(error.code, ErrorCode::MalformedMessage);
        // The error code is the same for every case, so the text is what tells the cases apart: it
        // has to begin with the codec's reason.
        EXPECT_EQ(error.message.rfind(ToString(k.reason), 0), 0u) << error.message;
        EXPECT_EQ(error.operation, k.operation);
        EXPECT_TRUE(a->received().empty()) << "another client was affected";
        EXPECT_TRUE(RoomSnapshot::Of(*RoomNamed("r1")) == before);
        const ServerStats statsAfter = server->stats();
        // One bad frame raises three counters by exactly one: refusals by reply code, malformed
        // frames by codec reason, and the malformed total.
        EXPECT_EQ(statsAfter.traffic.refusedFor(ErrorCode::MalformedMessage),
                  statsBefore.traffic.refusedFor(ErrorCode::MalformedMessage) + 1);
        EXPECT_EQ(statsAfter.traffic.malformedFor(k.reason), statsBefore.traffic.malformedFor(k.reason) + 1);
        EXPECT_EQ(statsAfter.traffic.malformedFrames, statsBefore.traffic.malformedFrames + 1);
    }
    // The session survived all of it.
    b->Send(RaiseEvent{2, Value(int32_t{2}), ReceiverGroup::Others, {}, true, 0, EventCaching::DoNotCache, {}, {}});
    Step();
    EXPECT_EQ(a->Count<EventData>(), 1u);
}

// Sends well-formed messages at the wrong moment: first from a client that has not logged in, then
// from one outside any room, then from one already inside.
TEST_F(BadInput, OutOfPlaceRequestsAreRefusedWithTheirReason) {
    auto& fresh = NewClient();
    fresh.Send(JoinLobby{});
    fresh.Send(RaiseEvent{});
    Step();
    auto errors = fresh.All<OperationError>();
    // Replies come in the order of the requests, so errors[0] answers JoinLobby and errors[1]
    // answers RaiseEvent.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ErrorCode::NotAuthenticated);
    EXPECT_EQ(errors[0].operation, MessageType::JoinLobby);
    EXPECT_EQ(errors[1].code, ErrorCode::NotAuthenticated);

    InRoom();
    auto& outside = Login("Out");
    struct Case {
        RawProtocolClient* sender;
        AnyMessage message;
        ErrorCode code;
    };
    // The first six come from a logged-in client without a room, the next two from Bob, who has
    // one. The last four are refused as such: a second Connect, two messages that report room
    // state, and a chat message. The property changes use 9, which differs from the room's 1 and
    // would show in the snapshot.
    const std::vector<Case> cases = {
            {&outside, RaiseEvent{}, ErrorCode::NotInRoom},
            {&outside, SetProperties{1, 0, Hashtable{{"k", Value(int32_t{9})}}, {}, true}, ErrorCode::NotInRoom},
            {&outside, SetRoomFlags{1, false, false}, ErrorCode::NotInRoom},
            {&outside, SetMasterClient{1}, ErrorCode::NotInRoom},
            {&outside, LeaveRoom{}, ErrorCode::NotInRoom},
            {&outside, LeaveLobby{}, ErrorCode::NotInLobby},
            {b, JoinLobby{}, ErrorCode::AlreadyInRoom},
            {b, JoinRoom{"r1", "", false, {}}, ErrorCode::AlreadyInRoom},
            {b, Connect{ProtocolVersion, TestAppVersion, "Again", "", ""}, ErrorCode::InvalidOperation},
            {b, RoomJoined{"r1", 1, 1, {}, {}, {}, false, 0.0}, ErrorCode::InvalidOperation},
            {b, PropertiesChanged{0, Hashtable{{"k", Value(int32_t{9})}}, 1, 0}, ErrorCode::InvalidOperation},
            {b, ChatPublish{"general", Value("hi")}, ErrorCode::InvalidOperation},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(Describe(k.message));
        const RoomSnapshot before = RoomSnapshot::Of(*RoomNamed("r1"));
        ClearAll();
        k.sender->Send(k.message);
        Step();
        ASSERT_EQ(k.sender->Count<OperationError>(), 1u);
        EXPECT_EQ(k.sender->Last<OperationError>()->code, k.code);
        EXPECT_EQ(k.sender->Last<OperationError>()->operation, TypeOf(k.message));
        EXPECT_TRUE(a->received().empty());
        EXPECT_TRUE(RoomSnapshot::Of(*RoomNamed("r1")) == before);
    }
}

// Checks the frame limit from three sides: how many frames get through, how many refusals are
// answered, and whether another client notices.
TEST_F(BadInput, FloodsAreRefusedPastTheRateAndAcceptedAgainLater) {
    ServerConfig c = TestConfig();
    c.peer.rateLimit.framesPerSecond = 10;
    c.peer.rateLimit.frameBurst = 20;
    Boot(c);
    auto& flooder = Login("Flo");
    auto& calm = Login("Cal");
    const uint64_t before = server->stats().traffic.rateLimited;
    // All 50 arrive together against a burst of 20. The login has used one, so 19 are answered and
    // 50 - 19 = 31 are refused.
    for (int i = 0; i < 50; ++i) flooder.Send(Ping{static_cast<double>(i)});
    calm.Send(Ping{1.0});
    // A single step keeps the refill out of the count; at 10 frames a second, 0.1 s would already
    // let another ping through.
    Step(1);
    // The login used one message of the burst.
    EXPECT_EQ(flooder.Count<Pong>(), 19u);
    EXPECT_EQ(server->stats().traffic.rateLimited - before, 31u);
    EXPECT_EQ(server->stats().traffic.refusedFor(ErrorCode::RateLimited), 31u);
    ASSERT_NE(LastError(flooder), nullptr);
    EXPECT_EQ(LastError(flooder)->code, ErrorCode::RateLimited);
    EXPECT_EQ(LastError(flooder)->operation, MessageType::Ping);
    // Refusals are answered within a budget, not one reply per flooded frame.
    EXPECT_LE(flooder.Count<OperationError>(), static_cast<size_t>(config.peer.maxErrorRepliesPerSecond));
    EXPECT_EQ(calm.Count<Pong>(), 1u) << "a flood must not cost other peers";

    flooder.Clear();
    // One second at 10 frames a second refills enough for the next ping. The Clear before it keeps
    // the old refusals out of the final count.
    Advance(1.0);
    flooder.Send(Ping{99.0});
    Step();
    EXPECT_EQ(flooder.Count<Pong>(), 1u);
    EXPECT_EQ(flooder.Count<OperationError>(), 0u);
}

TEST_F(BadInput, ByteRateIsLimitedToo) {
    ServerConfig c = TestConfig();
    c.peer.rateLimit.bytesPerSecond = 4096;
    // The burst equals the largest frame, so a single frame of the maximum size can still fit when
    // the allowance is full.
    c.peer.rateLimit.byteBurst = c.peer.maxFrameBytes;
    Boot(c);
    auto& flooder = Login("Flo");
    RaiseEvent big;
    big.content = Value(Bytes(20000, 1));
    // Three frames of 20000 bytes need a little over 60000 and fit into the burst; a fourth would
    // need over 80000. The refill of 4096 bytes a second is too slow to matter within one step.
    for (int i = 0; i < 5; ++i) flooder.Send(big);
    Step(1);
    // 64 KiB of burst hold three such frames (login included); the other two are refused.
    EXPECT_EQ(server->stats().traffic.rateLimited, 2u);
}

// Covers two separate limits with two clients: refused frames for the flooder and undecodable
// frames for the garbler. Each ends with its own cause.
TEST_F(BadInput, PersistentAbuseDisconnects) {
    ServerConfig c = TestConfig();
    c.peer.rateLimit.framesPerSecond = 10;
    c.peer.rateLimit.frameBurst = 10;
    c.peer.rateLimitDisconnectAfter = 20;
    c.peer.maxMalformedFrames = 5;
    Boot(c);
    auto& flooder = Login("Flo");
    // The login and nine pings use up the burst of 10, leaving about 30 refusals, which is past
    // the limit of 20.
    for (int i = 0; i < 40; ++i) flooder.Send(Ping{0.0});
    Step();
    ASSERT_NE(flooder.Last<DisconnectNotice>(), nullptr);
    EXPECT_EQ(flooder.Last<DisconnectNotice>()->cause, DisconnectCause::RateLimited);
    EXPECT_TRUE(flooder.wasDisconnected());

    auto& garbler = Login("Gar");
    // Five frames reach the malformed limit exactly. With the login they make six, below the burst
    // of 10, so the rate limit does not step in and change the cause.
    for (int i = 0; i < 5; ++i) garbler.SendRaw(UnknownTypeFrame());
    Step();
    ASSERT_NE(garbler.Last<DisconnectNotice>(), nullptr);
    EXPECT_EQ(garbler.Last<DisconnectNotice>()->cause, DisconnectCause::ProtocolViolation);
    EXPECT_EQ(server->stats().traffic.peersDropped, 2u);
}

// Two clients exceed the rate, one without pause and one in bursts, and only the first may be
// disconnected.
TEST_F(BadInput, ASessionThatStaysOverItsRateIsEnded) {
    ServerConfig c = TestConfig();
    c.peer.rateLimit.framesPerSecond = 10;
    c.peer.rateLimit.frameBurst = 10;
    Boot(c);
    // Ten frames a second get through, so the refusals never come many in a row; the flood still ends it.
    auto& flooder = Login("Flo");
    // Bursts over the rate with quiet seconds between them are not a flood.
    auto& bursty = Login("Bur");
    const double floodTime = config.peer.floodDisconnectSeconds;
    // The extra second bounds the loop: if the server never ended the session, the loop would
    // still stop and the notice check below would fail.
    const double until = now + floodTime + 1.0;
    int round = 0;
    while (now < until && !flooder.wasDisconnected()) {
        flooder.Send(Ping{now});
        // Out of every 300 rounds the client sends in the first 100 and is quiet for 200. The
        // counter advances in each round, whether or not a ping is sent.
        if (round++ % 300 < 100) bursty.Send(Ping{now});
        Step(1);
    }
    Step();
    ASSERT_NE(flooder.Last<DisconnectNotice>(), nullptr);
    EXPECT_EQ(flooder.Last<DisconnectNotice>()->cause, DisconnectCause::RateLimited);
    EXPECT_TRUE(flooder.wasDisconnected());
    EXPECT_GE(now, floodTime);
    EXPECT_FALSE(bursty.wasDisconnected());
    // One drop in total, so the bursty client was not counted either.
    EXPECT_EQ(server->stats().traffic.peersDropped, 1u);
}

// The client connects but sends no Connect message. With a limit of 2 s it is still there after
// 1.5 s and gone after 2.5 s.
TEST_F(BadInput, PeersThatNeverLogInAreSentAway) {
    ServerConfig c = TestConfig();
    c.peer.loginTimeoutSeconds = 2.0;
    Boot(c);
    auto& silent = NewClient();
    Advance(1.5);
    EXPECT_FALSE(silent.wasDisconnected());
    Advance(1.0);
    ASSERT_NE(silent.Last<DisconnectNotice>(), nullptr);
    EXPECT_EQ(silent.Last<DisconnectNotice>()->cause, DisconnectCause::Timeout);
    EXPECT_TRUE(silent.wasDisconnected());
    EXPECT_EQ(server->stats().traffic.peersTimedOut, 1u);
}

TEST_F(BadInput, SilentPeersTimeOutAndLeaveTheirRoom) {
    InRoom();
    // Bob stops polling: the transport times him out and the room hears he left.
    const double timeout = config.peer.peerTimeoutSeconds;
    const double until = now + timeout + 1.0;
    // Time and polling are driven by hand so that Bob can be left out. Ann is polled every 0.05 s,
    // which keeps her connection alive while his runs out.
    while (now < until) {
        now += 0.05;
        server->Poll(now);
        a->Poll(now);
    }
    ASSERT_NE(a->Last<PlayerLeft>(), nullptr);
    // Bob was the second to enter the room, hence actor 2.
    EXPECT_EQ(a->Last<PlayerLeft>()->actorNumber, 2);
    EXPECT_EQ(RoomNamed("r1")->activeCount(), 1u);
    EXPECT_GE(server->stats().traffic.peersTimedOut, 1u);
}

// Sends thousands of random and mutated frames from a client in the same room as Ann and Bob, then
// checks that the server runs, that both can decode all they received, and that normal play and
// new rooms still work.
TEST_F(BadInput, RandomAndSpoiledFramesNeverBreakTheServer) {
    ServerConfig c = TestConfig();
    c.peer.maxMalformedFrames = 0;  // keep the fuzzing peer connected
    // Limits far above the 3000 frames sent, so that the frames reach the codec and the room logic
    // instead of being refused for their rate.
    c.peer.rateLimit.framesPerSecond = 1e6;
    c.peer.rateLimit.frameBurst = 1e6;
    c.peer.rateLimit.bytesPerSecond = 1e9;
    c.peer.rateLimit.byteBurst = 1e9;
    Boot(c);
    const uint64_t seed = FuzzSeed(0x5EED5EEDull);
    // Printed before the fuzzing starts, so the seed is in the output even if the run crashes.
    std::printf("fuzz seed %llu (replay with HV_FUZZ_SEED=%llu)\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(seed));
    HostileRandom random(seed);

    InRoom();
    auto& fuzzer = Login("Fuzz");
    // Inside the room, a spoiled frame that still decodes can act on shared state and reach the
    // honest players.
    Join(fuzzer, "r1");
    RaiseEvent cached{7,
                      Value(Hashtable{{"view", Value(int32_t{1})}}),
                      ReceiverGroup::All,
                      {},
                      true,
                      0,
                      EventCaching::AddToRoomCache,
                      {},
                      {}};
    // Valid frames of different request types to mutate. Starting from valid ones gets many past
    // the codec, which purely random bytes would seldom do.
    const std::vector<std::vector<uint8_t>> corpus = {
            Encoded(Connect{ProtocolVersion, TestAppVersion, "Fuzz", "", "eu"}),
            Encoded(CreateRoom{"f", {}, {}}),
            Encoded(JoinRoom{"r1", "pw", true, {}}),
            Encoded(JoinRandomRoom{Hashtable{{"k", Value(int32_t{1})}}, 4, MatchmakingMode::RandomMatching, {}}),
            Encoded(SetProperties{1, 1, Hashtable{{"k", Value(2.5f)}, {"v", Value(Vector3{1, 2, 3})}}, Hashtable{},
                                  true}),
            Encoded(SetRoomFlags{1, true, std::nullopt}),
            Encoded(cached),
            Encoded(RaiseEvent{9,
                               Value(std::vector<int32_t>{1, 2}),
                               ReceiverGroup::Others,
                               {1, 2},
                               false,
                               3,
                               EventCaching::DoNotCache,
                               {},
                               {}}),
            Encoded(FindFriends{{"a", "b"}}),
            Encoded(JoinLobby{"x"}),
            Encoded(Ping{1.0}),
    };
    for (int i = 0; i < 3000; ++i) {
        // About one frame in four is random, 0 to 63 bytes long and so sometimes empty; the others
        // are a corpus entry with changes.
        std::vector<uint8_t> frame = random.Below(4) == 0 ? RandomBytes(random, random.Below(64))
                                                          : Mutated(corpus[random.Below(corpus.size())], random);
        fuzzer.SendRaw(frame);
        // Stepping every 50 frames lets the server work through the input in batches, so later
        // frames meet the state that earlier ones left behind.
        if (i % 50 == 0) Step(1);
    }
    Step();
    const ServerStats stats = server->stats();
    std::printf("after fuzzing: %s\n", stats.ToString().c_str());
    // Both kinds were exercised: frames the codec refused and spoiled frames that still decoded.
    EXPECT_GT(stats.traffic.malformedFrames, 500u);
    // messagesIn includes the malformed frames, so the difference is the number that decoded.
    // Without this check, a mutator that ruined every frame would leave the room logic untested.
    EXPECT_GT(stats.traffic.messagesIn - stats.traffic.malformedFrames, 500u);
    EXPECT_TRUE(server->isRunning());
    // Whatever the server passed on from the fuzzer had to be well formed again for the other
    // clients.
    EXPECT_EQ(a->undecodableFrames(), 0u);
    EXPECT_EQ(b->undecodableFrames(), 0u);

    // The honest players still play, and a newcomer still gets in.
    ClearAll();
    b->Send(RaiseEvent{3, Value(int32_t{3}), ReceiverGroup::Others, {}, true, 0, EventCaching::DoNotCache, {}, {}});
    Step();
    EXPECT_GE(a->Count<EventData>(), 1u);
    auto& late = Login("Late");
    auto& later = Login("Later");
    // Uses a new room, since mutated room flags or properties that decoded may have left "r1"
    // closed or changed.
    ASSERT_NE(Create(late, "after"), nullptr) << "seed " << seed;
    ASSERT_NE(Join(later, "after"), nullptr) << "seed " << seed;
}

}  // namespace
}  // namespace hvtest
