// Several clients and the real room server over the loopback transport: properties, events and the cache,
// the paused queue, the clock, and a server that goes away.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/net/ClientCluster.h"

namespace realtime {
namespace {

using testing::ClientCluster;
using testing::ClusterConfig;

/// A cluster whose clients 0..count-1 (named A, B, C ...) are all in room "r", created by A.
class RoomFixture : public ::testing::Test {
protected:
    // Client 0 creates the room and the others join in index order, so client i becomes actor i +
    // 1. Several tests rely on this when they name actors by number.
    void Enter(size_t count, const RoomOptions& options = {}) {
        for (size_t i = 0; i < count; ++i) cluster.AddClient(std::string(1, static_cast<char>('A' + i)));
        ASSERT_TRUE(cluster.ConnectAll());
        ASSERT_TRUE(cluster.CreateRoom(0, "r", options));
        std::vector<size_t> all{0};
        for (size_t i = 1; i < count; ++i) {
            ASSERT_TRUE(cluster.JoinRoom(i, "r"));
            all.push_back(i);
        }
        // Without this wait, late enter notices could land in the recorders after they have been
        // cleared.
        ASSERT_TRUE(cluster.WaitForPlayers(all, static_cast<int>(count)));
        // Tests count callbacks from zero, without those from connecting and joining.
        for (size_t i = 0; i < count; ++i) cluster.recorder(i).Clear();
    }

    /// Joins a late client named nick and returns its index.
    size_t LateJoin(const std::string& nick) {
        // EXPECT is used here because ASSERT works only in functions that return void, and this
        // one returns an index.
        const size_t index = cluster.AddClient(nick);
        EXPECT_TRUE(cluster.Connect(index));
        EXPECT_TRUE(cluster.JoinRoom(index, "r"));
        // Time for cached events to come in, so that callers can check them right away.
        cluster.RunFor(0.2);
        return index;
    }

    RoomClient& c(size_t i) { return cluster.client(i); }
    // Empty when the room has no such key, which lets the tests tell "not arrived yet" from a
    // value of 0.
    std::optional<int32_t> RoomInt(size_t i, const char* key) {
        return c(i).currentRoom().customProperties().GetAs<int32_t>(key);
    }

    // GoogleTest builds a new fixture for each test, so no room or server state carries over.
    ClientCluster cluster;
};

// Goes through three kinds of write: a plain one, two that compete under a condition, and one to
// another player's table. They differ in when the writer itself sees the value.
TEST_F(RoomFixture, PropertiesApplyLocallyAtOnceAndEchoOncePerWriteEverywhere) {
    RoomOptions options;
    options.customProperties = Hashtable{{"teamScore", int32_t{0}}};
    Enter(3, options);
    ASSERT_TRUE(c(0).SetRoomProperties(Hashtable{{"score", int32_t{1}}, {"flag", true}, {"f", 0.25f}}).ok());
    // The writer reads its value before anything has been sent around, while client 1 still has
    // none.
    EXPECT_EQ(RoomInt(0, "score"), 1);
    EXPECT_FALSE(RoomInt(1, "score").has_value());
    // Three keys in one call give one callback per client, and the writer gets its echo too.
    ASSERT_TRUE(cluster.RunUntil([&] {
        return cluster.recorder(0).Count("RoomProps") == 1 && cluster.recorder(1).Count("RoomProps") == 1 &&
               cluster.recorder(2).Count("RoomProps") == 1;
    }));
    for (size_t i = 0; i < 3; ++i) {
        const Hashtable& props = c(i).currentRoom().customProperties();
        EXPECT_EQ(props.GetAs<int32_t>("score"), 1);
        EXPECT_EQ(props.GetAs<bool>("flag"), true);
        EXPECT_EQ(props.GetAs<float>("f"), 0.25f);
        EXPECT_EQ(props.GetAs<int32_t>("teamScore"), 0);  // merged, not replaced
    }

    // Two compare-and-set increments race in one frame: exactly one wins, the loser changes nothing.
    for (size_t i : {1u, 2u})
        ASSERT_TRUE(c(i).SetRoomProperties(Hashtable{{"teamScore", int32_t{1}}}, Hashtable{{"teamScore", int32_t{0}}})
                            .ok());
    cluster.RunFor(0.5);
    // Both expect 0 and write 1. Whichever reaches the server first turns the value into 1, so the
    // other no longer finds its 0 and is refused. The test does not fix who wins.
    const size_t losses = cluster.recorder(1).writeFailures.size() + cluster.recorder(2).writeFailures.size();
    EXPECT_EQ(losses, 1u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(RoomInt(i, "teamScore"), 1) << i;
        // The value alone proves little, since both clients wanted 1; a second callback would
        // reveal it if both writes had gone through.
        EXPECT_EQ(cluster.recorder(i).Count("RoomProps"), 2u) << i;  // one more, for the winner only
    }
    // Exactly one of the two recorders has a failure, so if client 1 has none, it is client 2.
    const size_t loser = cluster.recorder(1).writeFailures.empty() ? 2 : 1;
    EXPECT_EQ(cluster.recorder(loser).writeFailures[0].code, ErrorCode::CompareAndSetFailed);
    // A conditional write is not shown locally in advance, so the loser has nothing to take back.
    EXPECT_FALSE(cluster.recorder(loser).writeFailures[0].wasAppliedLocally);

    // Another player's table: the master rewrites B's team; B reads it after the echo.
    const int32_t actorB = c(1).localPlayer().actorNumber;
    ASSERT_TRUE(c(0).SetPlayerProperties(actorB, Hashtable{{"Team", "All"}}).ok());
    // The writer sees the change at once in its own copy of B's table, just as with room
    // properties.
    EXPECT_EQ(c(0).GetPlayer(actorB)->customProperties.GetAs<std::string>("Team"), "All");
    ASSERT_TRUE(cluster.RunUntil([&] { return cluster.recorder(1).Count("PlayerProps") == 1; }));
    EXPECT_EQ(c(1).localPlayer().customProperties.GetAs<std::string>("Team"), "All");
    // The callback names the actor, 2 for B, and carries only the changed key.
    EXPECT_EQ(cluster.recorder(1).lines.back(), "PlayerProps 2 {\"Team\": \"All\"}");
}

// Builds a cache from two senders, then lets clients join at different moments: with the cache
// full, after A has left, and after a removal by filter. Each joiner's event codes show what the
// cache held at that time.
TEST_F(RoomFixture, CachedEventsReachLateJoinersAfterTheRoomStateInOrder) {
    Enter(2);
    RaiseEventOptions cached;
    cached.caching = EventCaching::AddToRoomCache;
    for (uint8_t code : {1, 2, 3}) ASSERT_TRUE(c(0).RaiseEvent(code, Hashtable{{"n", int32_t{code}}}, cached).ok());
    ASSERT_TRUE(c(0).RaiseEvent(9, Value()).ok());  // not cached
    // Waiting for all four fixes the order in the cache: events 1 to 3 from A are stored before B
    // raises 4.
    ASSERT_TRUE(cluster.RunUntil([&] { return cluster.recorder(1).events.size() == 4; }));
    ASSERT_TRUE(c(1).RaiseEvent(4, Value(int32_t{4}), cached).ok());
    // A has received one event although it raised four itself, because by default the sender does
    // not get its own.
    ASSERT_TRUE(cluster.RunUntil([&] { return cluster.recorder(0).events.size() == 1; }));
    RaiseEventOptions global;
    global.caching = EventCaching::AddToRoomCacheGlobal;
    ASSERT_TRUE(c(0).RaiseEvent(5, Value(int32_t{5}), global).ok());
    cluster.RunFor(0.2);

    // The late joiner reads the room at OnJoinedRoom, before any cached event.
    const size_t late = cluster.AddClient("Late");
    int playersAtJoin = 0;
    // A start value the check cannot mistake for success: the 0 expected later proves that the
    // hook ran.
    size_t eventsAtJoin = 99;
    // The hook runs while the line is being recorded, so it sees the client exactly as a listener
    // does in OnJoinedRoom.
    cluster.recorder(late).onLine = [&](const std::string& line) {
        if (line != "JoinedRoom") return;
        playersAtJoin = cluster.client(late).currentRoom().playerCount();
        eventsAtJoin = cluster.recorder(late).events.size();
    };
    ASSERT_TRUE(cluster.Connect(late));
    ASSERT_TRUE(cluster.JoinRoom(late, "r"));
    cluster.RunFor(0.3);
    EXPECT_EQ(playersAtJoin, 3);
    EXPECT_EQ(eventsAtJoin, 0u);
    // Event 9 was never cached and is missing; the others come in the order they were raised,
    // across both senders.
    EXPECT_EQ(cluster.recorder(late).EventCodes(), (std::vector<int>{1, 2, 3, 4, 5}));
    std::vector<int32_t> senders;
    for (const EventData& event : cluster.recorder(late).events) {
        senders.push_back(event.senderActor);
        EXPECT_TRUE(event.fromCache);
    }
    // Cached events keep their original sender: the 2 belongs to event 4 from B.
    EXPECT_EQ(senders, (std::vector<int32_t>{1, 1, 1, 2, 1}));
    EXPECT_EQ(cluster.recorder(late).events[1].content, (Value(Hashtable{{"n", int32_t{2}}})));

    // A's own cached events leave with A (the room cleans up); the global one stays.
    ASSERT_TRUE(c(0).LeaveRoom().ok());
    // B seeing two players, itself and Late, means that the server has handled A's leaving, and
    // with it the cleanup, before the next client joins.
    ASSERT_TRUE(cluster.RunUntil([&] { return c(1).currentRoom().playerCount() == 2; }));
    // A joiner that pauses its queue in OnJoinedRoom (to load the map) gets the cache only after resuming.
    const size_t later = cluster.AddClient("Later");
    cluster.recorder(later).onLine = [&](const std::string& line) {
        if (line == "JoinedRoom") cluster.client(later).SetMessageQueueRunning(false);
    };
    ASSERT_TRUE(cluster.Connect(later));
    ASSERT_TRUE(cluster.JoinRoom(later, "r"));
    cluster.RunFor(1.0);
    EXPECT_TRUE(cluster.recorder(later).events.empty());
    // The two are event 4 from B and the global event 5; events 1 to 3 went with A.
    EXPECT_EQ(cluster.client(later).heldMessageCount(), 2u);
    cluster.client(later).SetMessageQueueRunning(true);
    // Switching the queue on delivers nothing by itself; the held events are handed out in the
    // next step.
    cluster.Step();
    EXPECT_EQ(cluster.recorder(later).EventCodes(), (std::vector<int>{4, 5}));

    // B takes its own event out of the cache by filter.
    RaiseEventOptions remove;
    remove.caching = EventCaching::RemoveFromRoomCache;
    remove.filter.code = 4;
    // The filter selects what is removed, not the event code 0 passed here. Event 5 is still there
    // for the next joiner.
    ASSERT_TRUE(c(1).RaiseEvent(0, Value(), remove).ok());
    cluster.RunFor(0.2);
    const size_t last = LateJoin("Last");
    EXPECT_EQ(cluster.recorder(last).EventCodes(), std::vector<int>{5});
}

// Five events go out with different receivers, and each client's full list of codes is compared,
// so a delivery too many fails as surely as one too few.
TEST_F(RoomFixture, ReceiversAndTargetsGetExactlyTheirEvents) {
    Enter(3);
    RaiseEventOptions toC;
    toC.targetActors = {3};
    ASSERT_TRUE(c(0).RaiseEvent(20, Value("only C"), toC).ok());
    // The master is A, which created the room.
    ASSERT_TRUE(c(1).RaiseEvent(21, Value(), RaiseEventOptions::To(ReceiverGroup::MasterClient)).ok());
    ASSERT_TRUE(c(0).RaiseEvent(22, Value(), RaiseEventOptions::To(ReceiverGroup::All)).ok());
    EXPECT_TRUE(cluster.recorder(0).events.empty());  // All goes through the server: nothing at send time
    ASSERT_TRUE(c(1).RaiseEvent(23, Value(), RaiseEventOptions::To(ReceiverGroup::Others)).ok());
    RaiseEventOptions fast;
    fast.reliable = false;
    fast.channel = 2;
    ASSERT_TRUE(c(2).RaiseEvent(24, Value(1.5f), fast).ok());
    cluster.RunFor(0.5);

    // A misses 20, which was addressed to actor 3, but gets 22 although it is the sender, since
    // All includes it. B misses its own 23 and C its own 24.
    EXPECT_EQ(cluster.recorder(0).EventCodes(), (std::vector<int>{21, 22, 23, 24}));
    EXPECT_EQ(cluster.recorder(1).EventCodes(), (std::vector<int>{22, 24}));
    EXPECT_EQ(cluster.recorder(2).EventCodes(), (std::vector<int>{20, 22, 23}));
    for (size_t i = 0; i < 3; ++i)
        for (const EventData& event : cluster.recorder(i).events) {
            // A, actor 1, raised 20 and 22, C, actor 3, raised 24, and B, actor 2, raised 21 and
            // 23.
            const int32_t expectedSender = event.code == 20 || event.code == 22 ? 1 : event.code == 24 ? 3 : 2;
            EXPECT_EQ(event.senderActor, expectedSender) << int(event.code);
            EXPECT_GT(event.serverTime, 0.0);
            EXPECT_FALSE(event.fromCache);
        }
    const auto fastEvent = std::find_if(cluster.recorder(0).events.begin(), cluster.recorder(0).events.end(),
                                        [](const EventData& e) { return e.code == 24; });
    // The receiver sees the channel number the sender had set in its options.
    EXPECT_EQ(fastEvent->channel, 2);
    EXPECT_EQ(fastEvent->content, Value(1.5f));
}

TEST_F(RoomFixture, PausedClientHoldsEverythingInOrderAndSurvivesPastTheTimeout) {
    Enter(2);
    RoomClient& paused = c(1);
    paused.SetMessageQueueRunning(false);
    // The count from before the pause, so that only pings sent while paused are compared.
    const uint64_t pingsBefore = paused.stats().pingsSent;
    ASSERT_TRUE(c(0).SetRoomProperties(Hashtable{{"WaitingState", int32_t{2}}}).ok());
    for (uint8_t code : {30, 31, 32}) ASSERT_TRUE(c(0).RaiseEvent(code, Value()).ok());
    // Two and a half times the timeout: a client that fell silent while paused would have been
    // dropped well before the end.
    const double pause = 2.5 * paused.settings().serverTimeoutSeconds;
    cluster.RunFor(pause);

    EXPECT_EQ(paused.state(), ConnectionState::Joined);
    EXPECT_TRUE(cluster.recorder(1).lines.empty());
    EXPECT_FALSE(paused.currentRoom().customProperties().Contains("WaitingState"));
    // One property change and three events. Properties are held back as well, so the room does not
    // run ahead of the events that follow.
    EXPECT_EQ(paused.heldMessageCount(), 4u);
    // Pings must go on at their normal pace while the queue is stopped. The quotient is cut to a
    // whole number and lowered by one as slack: a pause of 25 with an interval of 1 would ask for
    // at least 24.
    EXPECT_GE(paused.stats().pingsSent - pingsBefore,
              static_cast<uint64_t>(pause / paused.settings().pingIntervalSeconds) - 1);
    EXPECT_EQ(cluster.server().stats().traffic.peersTimedOut, 0u);

    paused.SetMessageQueueRunning(true);
    // Still empty: turning the queue on calls no listener from inside the setter.
    EXPECT_TRUE(cluster.recorder(1).lines.empty());
    cluster.Step();
    EXPECT_EQ(cluster.recorder(1).lines, (std::vector<std::string>{"RoomProps {\"WaitingState\": 2}", "Event 30 from 1",
                                                                   "Event 31 from 1", "Event 32 from 1"}));
    EXPECT_EQ(RoomInt(1, "WaitingState"), 2);
}

// The fixed seed makes the simulated network behave the same on each run, so the narrow bounds
// below can hold.
TEST(ClusterClock, ServerTimeConvergesUnderLatency) {
    ClusterConfig config;
    config.conditions.seed = 3;
    config.conditions.latencySeconds = 0.04;
    config.conditions.jitterSeconds = 0.01;
    ClientCluster cluster(config);
    const size_t a = cluster.AddClient("A");
    ASSERT_TRUE(cluster.Connect(a));
    cluster.RunFor(5.0);
    const double truth = cluster.server().serverTime();
    EXPECT_NEAR(cluster.client(a).serverTime(), truth, 0.02);
    // In milliseconds: 0.04 seconds each way makes about 80, and the upper bound leaves room for
    // jitter and the steps of the cluster.
    EXPECT_GE(cluster.client(a).ping(), 75);
    EXPECT_LE(cluster.client(a).ping(), 130);
    EXPECT_GT(cluster.client(a).stats().pongsReceived, 5u);
}

// A shutdown is announced to the clients, while a frozen server just falls silent and they have to
// find out through their own timeout. Both ways end in the same state and differ in the cause.
TEST(ClusterServerLoss, ClientsEndWithACauseWhateverWayTheServerGoes) {
    struct Case {
        bool shutdown;
        ClientDisconnectCause cause;
    };
    for (const Case& way :
         {Case{true, ClientDisconnectCause::ServerShutdown}, Case{false, ClientDisconnectCause::Timeout}}) {
        // Built anew for each way, since the server does not come back after either.
        ClientCluster cluster;
        const size_t a = cluster.AddClient("A"), b = cluster.AddClient("B");
        ASSERT_TRUE(cluster.ConnectAll());
        ASSERT_TRUE(cluster.CreateRoom(a, "r"));
        ASSERT_TRUE(cluster.JoinRoom(b, "r"));
        if (way.shutdown)
            cluster.ShutdownServer();
        else
            cluster.FreezeServer();
        ASSERT_TRUE(cluster.RunUntil([&] {
            return cluster.client(a).state() == ConnectionState::Disconnected &&
                   cluster.client(b).state() == ConnectionState::Disconnected;
        }));
        for (size_t i : {a, b}) {
            EXPECT_EQ(cluster.client(i).disconnectCause(), way.cause) << way.shutdown;
            // Comparing the whole list also checks that the disconnect was reported just once.
            EXPECT_EQ(cluster.recorder(i).disconnects, std::vector<ClientDisconnectCause>{way.cause});
            EXPECT_FALSE(cluster.client(i).currentRoom().isValid());
            // Refused by the client itself, because it is no longer in a room.
            EXPECT_EQ(cluster.client(i).RaiseEvent(1, Value()).code(), ErrorCode::NotInRoom);
        }
        // Trying again finds nobody there.
        ASSERT_TRUE(cluster.client(a).ConnectUsingSettings().ok());
        ASSERT_TRUE(cluster.RunUntil([&] { return cluster.client(a).state() == ConnectionState::Disconnected; }));
        // The same dead server now gives ConnectFailed instead of the earlier cause, since this
        // attempt never got a connection; it also shows that the old cause is replaced.
        EXPECT_EQ(cluster.client(a).disconnectCause(), ClientDisconnectCause::ConnectFailed);
    }
}

}  // namespace
}  // namespace realtime
