// Events: receivers, targets, sender stamping, order, the room cache and its clean-up.
#include <algorithm>

#include "ServerFixture.h"

namespace hvtest {
namespace {

using namespace realtime;

// Sends raised events through a server with raw protocol clients and checks who gets them, in what
// order, and what stays in the room's cache. The fixture puts Ann, Bob and Cid into room r1 as
// actors 1, 2 and 3, with Ann as master, and the tests rely on those numbers. A test queues
// requests with Send, lets Step carry them out, then reads the inboxes or the cache. A late
// joiner's inbox shows what the server replays. Tests that need other limits or room options boot
// again and must then call SetUpRoom before using the clients.
RaiseEvent Event(uint8_t code, Value content = {}, ReceiverGroup receivers = ReceiverGroup::Others,
                 EventCaching caching = EventCaching::DoNotCache) {
    RaiseEvent e;
    e.code = code;
    e.content = std::move(content);
    e.receivers = receivers;
    e.caching = caching;
    return e;
}

// Leaves the event's own code at its default, because the filter alone says what goes. A default
// CacheFilter sets no condition and so asks for the whole cache.
RaiseEvent CacheRemoval(CacheFilter filter) {
    RaiseEvent e;
    e.caching = EventCaching::RemoveFromRoomCache;
    e.filter = std::move(filter);
    return e;
}

// Keeps arrival order and duplicates, so one comparison with a list such as {10, 11, 12, 14}
// checks which events came, how often and in what order.
std::vector<uint8_t> Codes(const std::vector<EventData>& events) {
    std::vector<uint8_t> codes;
    for (const EventData& e : events) codes.push_back(e.code);
    return codes;
}

class Events : public ServerFixture {
protected:
    // The base set-up has to come first, since SetUpRoom logs clients in and needs a running
    // server.
    void SetUp() override {
        ServerFixture::SetUp();
        SetUpRoom({});
    }
    // The order of these calls makes Ann actor 1 and master, Bob 2 and Cid 3; moving a Join would
    // break the numbers written into the tests. Options are given at creation, so a test that
    // wants others calls this again on a newly booted server.
    void SetUpRoom(const RoomOptions& options) {
        a = &Login("Ann");
        b = &Login("Bob");
        c = &Login("Cid");
        Create(*a, "r1", options);
        Join(*b, "r1");
        Join(*c, "r1");
        // Without this Ann's inbox would still hold the joins of Bob and Cid, and the late-join
        // test, which expects one PlayerJoined, would count three.
        ClearAll();
    }
    /// A fresh client that joins r1; its inbox holds what the join brought.
    RawProtocolClient& LateJoiner(const std::string& nick) {
        // The first late joiner becomes actor 4, as the team test assumes. It stays in the room,
        // so later events can reach it too.
        auto& d = Login(nick);
        Join(d, "r1");
        return d;
    }

    // Null until SetUpRoom runs. Each further run points these at new logins.
    RawProtocolClient* a = nullptr;
    RawProtocolClient* b = nullptr;
    RawProtocolClient* c = nullptr;
};

TEST_F(Events, ReceiverGroupsReachTheRightPlayers) {
    struct Case {
        ReceiverGroup receivers;
        RawProtocolClient* sender;
        // The complete set of receivers: a client that is not in it must get nothing.
        std::vector<RawProtocolClient*> reached;
    };
    // The master group is tried from two senders: Bob's event goes to Ann, and Ann's own event
    // comes back to her, whereas Others leaves the sender out.
    const std::vector<Case> cases = {
            {ReceiverGroup::Others, b, {a, c}},
            {ReceiverGroup::All, b, {a, b, c}},
            {ReceiverGroup::MasterClient, b, {a}},
            {ReceiverGroup::MasterClient, a, {a}},
    };
    for (const Case& k : cases) {
        ClearAll();
        k.sender->Send(Event(101, Value(int32_t{7}), k.receivers));
        Step();
        for (RawProtocolClient* client : {a, b, c}) {
            const bool expected = std::find(k.reached.begin(), k.reached.end(), client) != k.reached.end();
            EXPECT_EQ(client->Count<EventData>(), expected ? 1u : 0u) << ToString(k.receivers);
        }
    }
}

// A side-only event: the server picks the receivers from the sender's own "Team" property as it holds it,
// so a player of another side never gets the frame, whatever its client would do with it.
TEST_F(Events, SameTeamEventsReachOnlyTheSendersSide) {
    // Steps after each change, so that the server already holds the side when an event is raised.
    auto team = [&](RawProtocolClient& client, int32_t actor, Value side) {
        client.Send(SetProperties{1, actor, Hashtable{{std::string(TeamPropertyKey), std::move(side)}}, {}, true});
        Step();
    };
    auto& d = LateJoiner("Dan");
    team(*a, 1, Value("Team1"));
    team(*b, 2, Value("Team2"));
    team(*c, 3, Value("Team1"));
    team(d, 4, Value(int32_t{1}));  // another type than text: not the same side
    struct Case {
        RawProtocolClient* sender;
        int32_t actor;
        std::vector<RawProtocolClient*> reached;
    };
    // Actors 1 and 3 are on Team1, 2 is on Team2 and 4 has the integer 1. Ann's event therefore
    // reaches Ann and Cid, while Bob and Dan, alone on their sides, hear just themselves: the
    // sender counts as one of its own team.
    const std::vector<Case> cases = {{a, 1, {a, c}}, {c, 3, {a, c}}, {b, 2, {b}}, {&d, 4, {&d}}};
    for (const Case& k : cases) {
        ClearAll();
        k.sender->Send(Event(105, Value("push left"), ReceiverGroup::SameTeam));
        Step();
        for (RawProtocolClient* client : {a, b, c, &d}) {
            const bool expected = std::find(k.reached.begin(), k.reached.end(), client) != k.reached.end();
            ASSERT_EQ(client->Count<EventData>(), expected ? 1u : 0u) << "sender " << k.actor;
            if (expected) {
                EXPECT_EQ(client->Last<EventData>()->senderActor, k.actor);
            }
        }
    }

    // A sender without a side reaches only itself; a side-only event is never cached.
    b->Send(SetProperties{2, 2, Hashtable{{std::string(TeamPropertyKey), Value()}}, {}, true});
    // The null value takes Bob's side away, which must be applied before he raises the next
    // events.
    Step();
    ClearAll();
    b->Send(Event(105, Value("anyone?"), ReceiverGroup::SameTeam));
    b->Send(Event(105, Value("kept?"), ReceiverGroup::SameTeam, EventCaching::AddToRoomCache));
    Step();
    // One delivery from two requests: the plain event comes back to Bob, and the one that asked
    // for caching is refused outright instead of being sent on uncached.
    EXPECT_EQ(b->Count<EventData>(), 1u);
    for (RawProtocolClient* client : {a, c, &d}) EXPECT_EQ(client->Count<EventData>(), 0u);
    ASSERT_NE(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*b)->code, ErrorCode::InvalidOperation);
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 0u);
}

// A target list takes the place of the receiver group: the event says All, yet Ann and Bob get
// nothing.
TEST_F(Events, TargetedEventsReachOnlyTheirTargetsOnce) {
    RaiseEvent e = Event(103, Value("list"), ReceiverGroup::All);
    e.targetActors = {3, 3, 99};  // a duplicate and an actor who is not there
    b->Send(e);
    Step();
    EXPECT_EQ(a->Count<EventData>(), 0u);
    EXPECT_EQ(b->Count<EventData>(), 0u);
    ASSERT_EQ(c->Count<EventData>(), 1u);
    EXPECT_EQ(c->Last<EventData>()->senderActor, 2);
    EXPECT_EQ(c->Last<EventData>()->code, 103);
}

TEST_F(Events, TheServerStampsTheSenderWhateverTheClientClaims) {
    // The content claims actor 1 while the frame comes from Bob, actor 2. The stamp must say 2,
    // and the claim passes through unchanged as plain content.
    Hashtable content{{"senderActor", Value(int32_t{1})}, {"actor", Value(int32_t{1})}};
    b->Send(Event(106, Value(content), ReceiverGroup::All));
    Step();
    for (RawProtocolClient* client : {a, b, c}) {
        ASSERT_NE(client->Last<EventData>(), nullptr);
        EXPECT_EQ(client->Last<EventData>()->senderActor, 2);
        EXPECT_EQ(client->Last<EventData>()->content, Value(content));
        EXPECT_FALSE(client->Last<EventData>()->fromCache);
        EXPECT_GT(client->Last<EventData>()->serverTime, 0.0);
    }

    // A client sending a forwarded-event frame of its own, naming another sender, is refused.
    ClearAll();
    EventData forged;
    forged.code = 106;
    forged.senderActor = 1;
    b->Send(forged);
    Step();
    ASSERT_NE(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*b)->code, ErrorCode::InvalidOperation);
    // The refusal names the type of frame that was sent, which tells it apart from a failed
    // RaiseEvent.
    EXPECT_EQ(LastError(*b)->operation, MessageType::EventData);
    EXPECT_EQ(a->Count<EventData>(), 0u);
    EXPECT_EQ(c->Count<EventData>(), 0u);
}

TEST_F(Events, OneSendersTrafficKeepsItsOrderAcrossEventsAndProperties) {
    // Bob queues 40 events and, at 0, 5 and so on up to 35, a property change: 8 changes, 48
    // entries, one Step. The list starts with event 0, property 0, event 1.
    std::vector<std::string> sent;
    for (int32_t i = 0; i < 40; ++i) {
        b->Send(Event(1, Value(i), ReceiverGroup::Others));
        sent.push_back("event " + std::to_string(i));
        if (i % 5 == 0) {
            b->Send(SetProperties{static_cast<uint32_t>(i), 2, Hashtable{{"i", Value(i)}}, {}, true});
            sent.push_back("property " + std::to_string(i));
        }
    }
    Step();
    std::vector<std::string> seen;
    // Walks the whole inbox because the order between the two message types is the point. Looking
    // at each type by itself would miss a property change that overtook an event.
    for (const AnyMessage& m : a->received()) {
        if (const auto* e = std::get_if<EventData>(&m))
            seen.push_back("event " + std::to_string(*e->content.Get<int32_t>()));
        if (const auto* p = std::get_if<PropertiesChanged>(&m))
            seen.push_back("property " + std::to_string(*p->properties.GetAs<int32_t>("i")));
    }
    EXPECT_EQ(seen, sent);
}

TEST_F(Events, UnreliableEventsAreForwardedAndNeverCached) {
    RaiseEvent e = Event(5, Value(int32_t{1}));
    e.reliable = false;
    e.channel = 2;
    b->Send(e);
    Step();
    ASSERT_NE(a->Last<EventData>(), nullptr);
    EXPECT_EQ(a->Last<EventData>()->channel, 2);

    // The same event, still unreliable, now asks for caching, and the next request combines
    // caching with a target list. Each is refused by itself, hence two errors.
    e.caching = EventCaching::AddToRoomCache;
    b->Send(e);
    RaiseEvent targeted = Event(5, {}, ReceiverGroup::Others, EventCaching::AddToRoomCache);
    targeted.targetActors = {1};
    b->Send(targeted);
    Step();
    const auto errors = b->All<OperationError>();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ErrorCode::InvalidOperation);
    EXPECT_EQ(errors[1].code, ErrorCode::InvalidOperation);
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 0u);
    // Still the one event from the first send: a refused caching request does not reach the others
    // uncached either.
    EXPECT_EQ(a->Count<EventData>(), 1u);
}

TEST_F(Events, LateJoinerGetsRoomStateThenTheCacheInOrderThenLiveTraffic) {
    // Codes 10 to 12 are cached and 13 is not, so someone who joins afterwards gets 10, 11 and 12
    // but has missed 13.
    a->Send(Event(10, Value(int32_t{1}), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    b->Send(Event(11, Value(int32_t{2}), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    Step();
    a->Send(Event(12, Value(int32_t{3}), ReceiverGroup::Others, EventCaching::AddToRoomCacheGlobal));
    a->Send(Event(13, Value(int32_t{4}), ReceiverGroup::Others, EventCaching::DoNotCache));
    Step();

    auto& d = LateJoiner("Dee");
    // Raised after the join, so it follows the replay as live traffic, without the cache mark.
    c->Send(Event(14, Value(int32_t{5}), ReceiverGroup::Others));
    Step();
    const auto types = d.Types();
    ASSERT_GE(types.size(), 5u);
    EXPECT_EQ(types[0], MessageType::RoomJoined);
    const auto events = d.All<EventData>();
    ASSERT_EQ(Codes(events), (std::vector<uint8_t>{10, 11, 12, 14}));
    EXPECT_TRUE(events[0].fromCache && events[1].fromCache && events[2].fromCache);
    EXPECT_FALSE(events[3].fromCache);
    // A replayed event keeps the actor who raised it. That holds for 12 as well, which was cached
    // globally and still names actor 1.
    EXPECT_EQ(events[0].senderActor, 1);
    EXPECT_EQ(events[1].senderActor, 2);
    EXPECT_EQ(events[2].senderActor, 1);
    EXPECT_LE(events[0].serverTime, events[2].serverTime);
    // The others hear of the joiner once; the joiner gets no PlayerJoined of itself.
    EXPECT_EQ(a->Count<PlayerJoined>(), 1u);
    EXPECT_EQ(d.Count<PlayerJoined>(), 0u);
}

TEST_F(Events, ContentOfEveryKindArrivesAsRaisedLiveAndFromTheCache) {
    // The server forwards content as it came in the request; the cache keeps it built.
    const Value content(Hashtable{
            {"b", Value(uint8_t{200})},
            {"s", Value(int16_t{-7})},
            {"l", Value(int64_t{1} << 40)},
            {"f", Value(0.1f)},
            {"d", Value(-2.5)},
            {"t", Value("naïve")},
            {"raw", Value(Bytes{0, 1, 255})},
            {"v", Value(Vector3{1.0f, -2.0f, 3.5f})},
            {"q", Value(Quaternion{0.0f, 0.6f, 0.0f, 0.8f})},
            {"ints", Value(std::vector<int32_t>{1, -1})},
            {"floats", Value(std::vector<float>{0.5f})},
            {"texts", Value(std::vector<std::string>{"x", ""})},
            {int64_t{7}, Value(ValueArray{Value(), Value(true), Value(Hashtable{})})},
    });
    // The same content takes two routes: 30 is reliable and cached, 31 is unreliable and not
    // cached. The sender is among the receivers and must get both back equal to what it raised.
    a->Send(Event(30, content, ReceiverGroup::All, EventCaching::AddToRoomCache));
    RaiseEvent live = Event(31, content, ReceiverGroup::All);
    live.reliable = false;
    a->Send(live);
    Step();
    for (RawProtocolClient* client : {a, b, c}) {
        const auto events = client->All<EventData>();
        ASSERT_EQ(Codes(events), (std::vector<uint8_t>{30, 31}));
        EXPECT_EQ(events[0].content, content);
        EXPECT_EQ(events[1].content, content);
    }
    // The cache holds just 30, so the joiner's copy below has to come from the stored entry.
    ASSERT_EQ(RoomNamed("r1")->cache().size(), 1u);
    auto& d = LateJoiner("Dee");
    Step();
    const auto replayed = d.All<EventData>();
    ASSERT_EQ(Codes(replayed), (std::vector<uint8_t>{30}));
    EXPECT_TRUE(replayed[0].fromCache);
    EXPECT_EQ(replayed[0].content, content);
}

TEST_F(Events, ALeaversCachedEventsGoWhenTheRoomCleansUp) {
    b->Send(Event(20, Value("bob's object"), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    b->Send(Event(21, Value("room object"), ReceiverGroup::Others, EventCaching::AddToRoomCacheGlobal));
    a->Send(Event(22, Value("ann's object"), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    Step();
    b->Send(LeaveRoom{});
    Step();
    auto& d = LateJoiner("Dee");
    // Bob's 20 goes with him. His 21 was cached globally and stays, as does Ann's 22, and the two
    // keep their order.
    EXPECT_EQ(Codes(d.All<EventData>()), (std::vector<uint8_t>{21, 22}));
}

TEST_F(Events, WithoutCleanUpALeaversCachedEventsStay) {
    // SetUp has already made r1 with the default options, under which a leaver's entries go, so
    // this test needs a new server and room.
    ServerFixture::Boot(TestConfig());
    RoomOptions options;
    options.cleanupCacheOnLeave = false;
    SetUpRoom(options);
    b->Send(Event(20, Value("bob's object"), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    Step();
    b->Send(LeaveRoom{});
    Step();
    auto& d = LateJoiner("Dee");
    EXPECT_EQ(Codes(d.All<EventData>()), (std::vector<uint8_t>{20}));

    // Until someone asks for the departed actors' entries to go.
    a->Send([] {
        // No filter is needed, as entries are picked by whether their actor has left. Bob's 20 is
        // the sole entry, so the cache ends up empty.
        RaiseEvent e;
        e.caching = EventCaching::RemoveFromCacheForActorsLeft;
        return e;
    }());
    Step();
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 0u);
}

TEST_F(Events, CacheRemovalByCodeSenderAndContent) {
    struct Case {
        const char* name;
        CacheFilter filter;
        std::vector<uint8_t> left;  // codes a joiner still gets
    };
    // Conditions left unset match anything; those that are set must hold together. When the
    // removal arrives the cache holds, in order, 30 from Ann with view 1001, 31 from Bob with view
    // 1001, 30 from Bob with view 2002, and the global 32 with a plain integer.
    CacheFilter byCode;
    byCode.code = 31;
    CacheFilter bySender;
    bySender.senderActor = 2;
    CacheFilter byView;
    byView.contentMatch.Set("view", Value(int32_t{1001}));
    CacheFilter byCodeAndView;
    byCodeAndView.code = 30;
    byCodeAndView.contentMatch.Set("view", Value(int32_t{1001}));
    CacheFilter byRoom;  // sender 0 with a code: the room's entries are matched by owner too
    byRoom.code = 32;
    // Code 31 drops the second entry, sender 2 the second and third, and view 1001 the first two;
    // 32 survives the view filter because its content is not a table. Code 30 together with view
    // 1001 drops just the first.
    const std::vector<Case> cases = {
            {"code", byCode, {30, 30, 32}},
            {"sender", bySender, {30, 32}},
            {"view", byView, {30, 32}},
            {"code and view", byCodeAndView, {31, 30, 32}},
            {"room entry by code", byRoom, {30, 31, 30}},
            {"everything", CacheFilter{}, {}},
    };
    int round = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A removal changes the cache, so each case starts with a new server and fills r1 again.
        ServerFixture::Boot(TestConfig());
        SetUpRoom({});
        a->Send(Event(30, Value(Hashtable{{"view", Value(int32_t{1001})}}), ReceiverGroup::Others,
                      EventCaching::AddToRoomCache));
        b->Send(Event(31, Value(Hashtable{{"view", Value(int32_t{1001})}}), ReceiverGroup::Others,
                      EventCaching::AddToRoomCache));
        Step();
        b->Send(Event(30, Value(Hashtable{{"view", Value(int32_t{2002})}}), ReceiverGroup::Others,
                      EventCaching::AddToRoomCache));
        c->Send(Event(32, Value(int32_t{0}), ReceiverGroup::Others, EventCaching::AddToRoomCacheGlobal));
        Step();
        a->Send(CacheRemoval(k.filter));  // the master may remove anyone's entries
        Step();
        // Removals are not forwarded.
        EXPECT_EQ(a->Count<EventData>(), 3u);
        auto& d = LateJoiner("Dee" + std::to_string(round++));
        EXPECT_EQ(Codes(d.All<EventData>()), k.left);
    }
}

TEST_F(Events, CachedEventsAreRemovedOnlyByTheirSenderOrTheMaster) {
    b->Send(Event(50, Value(int32_t{0}), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    c->Send(Event(51, Value(int32_t{0}), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    c->Send(Event(52, Value(int32_t{0}), ReceiverGroup::Others, EventCaching::AddToRoomCacheGlobal));
    Step();
    ClearAll();
    // Bob asks for everything to go: only his own entry does, and he is told why the rest stayed.
    b->Send(CacheRemoval(CacheFilter{}));
    Step();
    ASSERT_NE(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*b)->code, ErrorCode::NotAllowed);
    EXPECT_EQ(LastError(*b)->operation, MessageType::RaiseEvent);
    EXPECT_EQ(Codes(LateJoiner("Dee").All<EventData>()), (std::vector<uint8_t>{51, 52}));

    // Cid may remove his own global entry; the master may remove anyone's.
    c->Send(CacheRemoval([] {
        // A global entry still remembers who raised it, so Cid may remove 52 although it would
        // outlast him in a room that cleans up.
        CacheFilter f;
        f.code = 52;
        return f;
    }()));
    Step();
    EXPECT_EQ(LastError(*c), nullptr);
    // What is left is 51, raised by Cid, so the filter that brought Bob an error works here on
    // another player's entry.
    a->Send(CacheRemoval(CacheFilter{}));
    Step();
    EXPECT_EQ(LastError(*a), nullptr);
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 0u);
}

TEST_F(Events, OnlyTheMasterRemovesTheCachedEventsOfDepartedActors) {
    ServerFixture::Boot(TestConfig());
    RoomOptions options;
    // With clean-up off, Cid's entry outlives him; otherwise there would be nothing left to sweep.
    options.cleanupCacheOnLeave = false;
    SetUpRoom(options);
    c->Send(Event(60, Value(int32_t{0}), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    Step();
    c->Send(LeaveRoom{});
    Step();
    RaiseEvent sweep;
    sweep.caching = EventCaching::RemoveFromCacheForActorsLeft;
    b->Send(sweep);
    Step();
    ASSERT_NE(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*b)->code, ErrorCode::NotAllowed);
    // The refusal leaves the entry in place, so the drop to 0 below is the work of Ann's identical
    // request.
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 1u);
    a->Send(sweep);
    Step();
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 0u);
}

TEST_F(Events, AnEventWhoseForwardedFormWouldNotFitAFrameIsRefused) {
    // The largest event that fits a frame: its forwarded form, with the stamped sender and time, does not.
    const CodecLimits limits = config.peer.codecLimits();
    RaiseEvent big = Event(70, {}, ReceiverGroup::Others, EventCaching::AddToRoomCache);
    // A byte string holds at most maxBytesLength: two of them fill the frame.
    const size_t first = limits.maxBytesLength;
    // Starts from a size that cannot fit, since the two strings alone would take up the frame, and
    // shrinks byte by byte. The first length that fits is therefore the largest.
    size_t length = config.peer.maxFrameBytes - first;
    for (;; --length) {
        big.content = Value(ValueArray{Value(Bytes(first, 7)), Value(Bytes(length, 7))});
        if (MeasureMessage(AnyMessage(big), limits)) break;
    }
    // Stands for what the server would send on for Bob: the same code and content plus sender 2
    // and a time. The assertion keeps the test from passing for nothing if these additions ever
    // stop crossing the limit.
    const EventData forwarded{big.code, big.content, 2, 1.0, false, 0, {}};
    ASSERT_FALSE(MeasureMessage(AnyMessage(forwarded), limits)) << "the case needs a forwarded form over the limit";

    for (EventCaching caching : {EventCaching::AddToRoomCache, EventCaching::DoNotCache}) {
        SCOPED_TRACE(ToString(caching));
        ClearAll();
        big.caching = caching;
        b->Send(big);
        Step();
        ASSERT_NE(LastError(*b), nullptr);
        EXPECT_EQ(LastError(*b)->code, ErrorCode::FrameTooLarge);
        EXPECT_EQ(a->Count<EventData>(), 0u);
        EXPECT_EQ(RoomNamed("r1")->cache().size(), 0u);
    }
    // No send failure is counted, so the event was turned down as a request and not when the
    // server tried to send it.
    EXPECT_EQ(server->stats().traffic.sendFailures, 0u);
}

TEST_F(Events, AMemberHoldsOnlyItsShareOfTheCacheAndTheMasterKeepsItsReserve) {
    ServerConfig small = TestConfig();
    // A share of 0.25 gives a member 8 * 0.25 = 2 entries, and the reserve keeps another 2 for the
    // master, so the members together may fill 6.
    small.maxCachedEventsPerRoom = 8;
    small.memberCacheShare = 0.25;
    small.masterReserveShare = 0.25;
    ServerFixture::Boot(small);
    SetUpRoom({});
    // Each member holds two entries at most; together the members leave the master's quarter free.
    for (int i = 0; i < 3; ++i)
        b->Send(Event(80, Value(int32_t{i}), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    Step();
    ASSERT_NE(LastError(*b), nullptr);
    EXPECT_EQ(LastError(*b)->code, ErrorCode::QueueFull);
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 2u);
    for (int i = 0; i < 2; ++i)
        c->Send(Event(81, Value(int32_t{i}), ReceiverGroup::Others, EventCaching::AddToRoomCacheGlobal));
    Step();
    EXPECT_EQ(LastError(*c), nullptr);
    // Ann adds four, twice a member's share, so that share does not bind the master. With Bob's
    // and Cid's entries this makes 2 + 2 + 4 = 8, a full cache and no error.
    for (int i = 0; i < 4; ++i)
        a->Send(Event(82, Value(int32_t{i}), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    Step();
    EXPECT_EQ(LastError(*a), nullptr) << "the master can still instantiate";
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 8u);
}

TEST_F(Events, AFullCacheRefusesNewEntriesAndForwardsNothing) {
    ServerConfig small = TestConfig();
    small.maxCachedEventsPerRoom = 2;
    ServerFixture::Boot(small);
    SetUpRoom({});
    for (int i = 0; i < 3; ++i)
        a->Send(Event(40, Value(int32_t{i}), ReceiverGroup::Others, EventCaching::AddToRoomCache));
    Step();
    ASSERT_NE(LastError(*a), nullptr);
    EXPECT_EQ(LastError(*a)->code, ErrorCode::QueueFull);
    // The third event finds both places taken. Bob gets 2 and not 3, because an event that should
    // be cached but cannot be is not forwarded.
    EXPECT_EQ(b->Count<EventData>(), 2u);
    EXPECT_EQ(RoomNamed("r1")->cache().size(), 2u);
}

}  // namespace
}  // namespace hvtest
