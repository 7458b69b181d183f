// The paused message queue against a scripted server: held in order, applied on delivery, keep-alives on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedServer.h"

namespace realtime {
namespace {

using testing::Other;
using testing::ScriptedRig;

// Checks what happens to incoming messages while the game has paused the client's queue. The
// scripted server keeps sending, the client holds the messages in order without applying them, and
// the first Step after resuming applies and reports them. Pings continue during the pause, so the
// session outlives the server time-out. A lost connection joins the queue like a message, behind
// what is already held. Events built here come from actor 2 unless told otherwise and carry their
// code as content.
EventData Event(uint8_t code, int32_t sender = 2) {
    EventData event;
    event.code = code;
    event.content = Hashtable{{"n", int32_t{code}}};
    event.senderActor = sender;
    event.serverTime = 1.0;
    return event;
}


TEST(PausedQueue, HoldsInOrderAndAppliesStateOnlyOnDelivery) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.EnterRoom(1, {Other(2, "Bob")}));
    rig.recorder.Clear();
    RoomClient& client = *rig.client;

    client.SetMessageQueueRunning(false);
    rig.server.Send(PropertiesChanged{0, Hashtable{{"a", int32_t{1}}}, 2, 9});
    rig.server.Send(Event(5));
    rig.server.Send(PlayerJoined{Other(3, "Cid")});
    // Actor 3 sends this right after joining, so delivery out of order would report an event from
    // a player the game does not know yet.
    rig.server.Send(Event(6, 3));
    rig.server.Send(MasterClientSwitched{3, 1});
    rig.RunFor(1.0);

    EXPECT_TRUE(rig.recorder.lines.empty());
    EXPECT_EQ(client.heldMessageCount(), 5u);
    EXPECT_EQ(client.stats().heldMessages, 5u);
    EXPECT_FALSE(client.currentRoom().customProperties().Contains("a"));  // not applied while held
    EXPECT_FALSE(client.GetPlayer(3).has_value());
    EXPECT_TRUE(client.isMasterClient());

    client.SetMessageQueueRunning(true);
    EXPECT_TRUE(rig.recorder.lines.empty());  // nothing inside the resume call
    EXPECT_EQ(client.heldMessageCount(), 5u);
    rig.Step();
    EXPECT_EQ(rig.recorder.lines, (std::vector<std::string>{"RoomProps {\"a\": 1}", "Event 5 from 2", "PlayerEntered 3",
                                                            "Event 6 from 3", "MasterSwitched 3"}));
    EXPECT_EQ(client.currentRoom().customProperties().GetAs<int32_t>("a"), 1);
    // The local player, Bob and now Cid.
    EXPECT_EQ(client.currentRoom().playerCount(), 3);
    EXPECT_FALSE(client.isMasterClient());
    EXPECT_EQ(client.heldMessageCount(), 0u);
}

TEST(PausedQueue, KeepAlivesGoOnPastTheServerTimeout) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.EnterRoom());
    rig.recorder.Clear();
    RoomClient& client = *rig.client;
    client.SetMessageQueueRunning(false);
    const size_t pingsBefore = rig.server.CountReceived(MessageType::Ping);
    const double pause = 3.0 * client.settings().serverTimeoutSeconds;
    for (int second = 0; second < static_cast<int>(pause); ++second) {
        // The code rises by one each second from 10, so a lost or swapped event would show in the
        // comparison at the end.
        rig.server.Send(Event(static_cast<uint8_t>(10 + second)));
        rig.RunFor(1.0);
    }
    EXPECT_EQ(client.state(), ConnectionState::Joined);
    EXPECT_TRUE(rig.recorder.lines.empty());
    // Pings go out every 0.5 s; a pause of 30 s, for example, must show at least 59, one fewer
    // than the full 60 to allow for timing.
    EXPECT_GE(rig.server.CountReceived(MessageType::Ping) - pingsBefore, static_cast<size_t>(pause / 0.5) - 1);
    // One event was sent per second and nothing else is held, so Pongs bypass the paused queue.
    EXPECT_EQ(client.heldMessageCount(), static_cast<size_t>(pause));

    client.SetMessageQueueRunning(true);
    rig.Step();
    std::vector<int> expected;
    for (int second = 0; second < static_cast<int>(pause); ++second) expected.push_back(10 + second);
    EXPECT_EQ(rig.recorder.EventCodes(), expected);
    EXPECT_EQ(rig.recorder.Count("Disconnected"), 0u);
}

TEST(PausedQueue, PauseInsideACallbackHoldsTheRestOfTheBatch) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.EnterRoom());
    rig.recorder.Clear();
    RoomClient& client = *rig.client;
    rig.recorder.onLine = [&](const std::string& line) {
        if (line == "Event 5 from 2") client.SetMessageQueueRunning(false);
    };
    rig.server.Send(Event(5));
    rig.server.Send(Event(6));
    rig.server.Send(Event(7));
    // All three events arrive in this one step. The callback for 5 pauses the queue, so 6 and 7
    // must be held even though their delivery was already under way.
    rig.Step();
    ASSERT_EQ(rig.recorder.EventCodes(), std::vector<int>{5});
    EXPECT_EQ(client.heldMessageCount(), 2u);
    rig.RunFor(0.5);
    EXPECT_EQ(rig.recorder.EventCodes(), std::vector<int>{5});
    client.SetMessageQueueRunning(true);
    rig.Step();
    EXPECT_EQ(rig.recorder.EventCodes(), (std::vector<int>{5, 6, 7}));
}

TEST(PausedQueue, ConnectionLossWaitsBehindTheHeldMessages) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.EnterRoom());
    rig.recorder.Clear();
    RoomClient& client = *rig.client;
    client.SetMessageQueueRunning(false);
    rig.server.Send(Event(9));
    // Lets the event be held before the link closes, which fixes the order expected after
    // resuming.
    rig.Step();
    rig.server.transport->Disconnect(rig.server.peer);
    rig.RunFor(1.0);
    EXPECT_EQ(client.state(), ConnectionState::Joined);  // the game has not been told yet
    // The event and the connection loss itself.
    EXPECT_EQ(client.heldMessageCount(), 2u);
    EXPECT_EQ(client.RaiseEvent(1, Value()).code(), ErrorCode::NotConnected);  // but nothing goes out any more
    client.SetMessageQueueRunning(true);
    rig.Step();
    EXPECT_EQ(rig.recorder.lines, (std::vector<std::string>{"Event 9 from 2", "Disconnected Kicked"}));
    EXPECT_EQ(client.state(), ConnectionState::Disconnected);
    EXPECT_FALSE(client.currentRoom().isValid());
}

}  // namespace
}  // namespace realtime
