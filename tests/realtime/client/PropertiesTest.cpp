// Property writes against a scripted server that decides the order of echoes: local apply, reconciliation,
// compare-and-set, refusals.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedServer.h"

namespace realtime {
namespace {

using testing::Other;
using testing::ScriptedRig;
using testing::ScriptedServer;


// Every test starts with the client in a room as actor 1, Bob as actor 2, and room properties a=0
// and keep="k". The scripted server answers only logins and pings by itself; a SetProperties is
// merely stored, so a write stays pending until the test sends its echo or a refusal. That is what
// lets a test look at the state between the local apply and the answer.
class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.EnterRoom(1, {Other(2, "Bob")}, Hashtable{{"a", int32_t{0}}, {"keep", "k"}}));
        // Joining records callbacks of its own. Clearing them here lets the tests count from zero.
        rig.recorder.Clear();
    }

    /// The last SetProperties the server received (after stepping until one with requestId arrives).
    SetProperties ReceivedWrite(uint32_t requestId) {
        // The search covers everything received since the rig was built, and RunUntil checks
        // before it steps, so a write that has already arrived is found without time moving on.
        // ASSERT cannot be used in a function that returns a value: on a timeout the test is
        // marked failed and a default-constructed message comes back.
        SetProperties found;
        EXPECT_TRUE(rig.RunUntil([&] {
            for (const SetProperties& w : rig.server.Received<SetProperties>())
                if (w.requestId == requestId) {
                    found = w;
                    return true;
                }
            return false;
        }));
        return found;
    }

    // Answers a write as a server that accepted it: same target, same properties, same request id.
    // The id ties the echo to the pending write, and the default sender 1 is the rig's own actor.
    // The expected values of a compare-and-set are not part of the echo.
    void Echo(const SetProperties& write, int32_t sender = 1) {
        rig.server.Send(PropertiesChanged{write.targetActor, write.properties, sender, write.requestId});
    }

    // Reads the client's view of the room, which includes its own plain writes still waiting for
    // an answer, not the last state the server confirmed. A missing key gives an empty optional,
    // which compares unequal to any number.
    std::optional<int32_t> RoomInt(const char* key) {
        return client().currentRoom().customProperties().GetAs<int32_t>(key);
    }
    RoomClient& client() { return *rig.client; }

    ScriptedRig rig;
};

// The write goes through three stages: visible locally without a callback, received by the server,
// then echoed with exactly one callback. A game that reacts in the callback therefore reacts once
// per write.
TEST_F(PropertiesTest, OwnWriteReadsAtOnceAndReportsOnceAtTheEcho) {
    Result<uint32_t> id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}, {"f", 1.5f}, {"b", true}});
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(RoomInt("a"), 1);                                                            // before any Service
    EXPECT_EQ(client().currentRoom().customProperties().GetAs<std::string>("keep"), "k");  // merged
    const SetProperties write = ReceivedWrite(*id);
    EXPECT_EQ(write.targetActor, 0);
    // Empty expected values mark the write as unconditional; a compare-and-set carries them along.
    EXPECT_TRUE(write.expectedValues.empty());
    EXPECT_EQ(rig.recorder.Count("RoomProps"), 0u);  // no callback for the local apply

    Echo(write);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 1; }));
    // RunUntil stops at the first callback, so a second one would go unseen. The extra run gives
    // it time to show up before the count is checked again.
    rig.RunFor(0.2);
    EXPECT_EQ(rig.recorder.Count("RoomProps"), 1u);
    const Hashtable& props = client().currentRoom().customProperties();
    EXPECT_EQ(props.GetAs<int32_t>("a"), 1);
    EXPECT_EQ(props.GetAs<float>("f"), 1.5f);  // a float32 stays a float32
    EXPECT_EQ(props.GetAs<bool>("b"), true);   // a bool stays a bool
}

TEST_F(PropertiesTest, EchoesApplyInServerOrderWithOwnPendingWritesOnTop) {
    // Server order: Bob's write of a=2, then our a=1. Our write must read through Bob's echo, and the end
    // value is ours, as on the server.
    const uint32_t id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}}).value();
    const SetProperties write = ReceivedWrite(id);
    // Sent only after our write has reached the server, yet answered first, so this change arrives
    // while our write is still pending. Sender 2 and id 77 mark it as Bob's.
    rig.server.Send(PropertiesChanged{0, Hashtable{{"a", int32_t{2}}}, 2, 77});
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 1; }));
    // Bob's echo was reported, but a still reads 1: his 2 goes underneath and our pending 1 is
    // laid over it again. Showing 2 here would make the value flicker 1, 2, 1 although the server
    // ends on 1.
    EXPECT_EQ(RoomInt("a"), 1);
    Echo(write);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 2; }));
    EXPECT_EQ(RoomInt("a"), 1);

    // Server order the other way round: ours first, then Bob's; the end value is Bob's.
    const uint32_t id2 = client().SetRoomProperties(Hashtable{{"a", int32_t{3}}}).value();
    const SetProperties write2 = ReceivedWrite(id2);
    Echo(write2);
    rig.server.Send(PropertiesChanged{0, Hashtable{{"a", int32_t{4}}}, 2, 78});
    // The count runs on from the first half: two callbacks there, then one for our echo and one
    // for Bob's change, four in all.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 4; }));
    // Our write of 3 was settled by its echo before Bob's change came in, so nothing pending
    // covers his 4.
    EXPECT_EQ(RoomInt("a"), 4);
}

TEST_F(PropertiesTest, EachRoomWriteIsReportedWithTheWriterTheServerStamped) {
    // Keys only the master may set are acted on by their writer: the callback names it, for another client's
    // write and for the own echo alike.
    struct Writers : ClientListener {
        std::vector<int32_t> actors;
        void OnRoomPropertiesUpdateFrom(const Hashtable&, int32_t writerActor) override {
            actors.push_back(writerActor);
        }
    } writers;
    client().AddListener(&writers);
    const uint32_t id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}}).value();
    const SetProperties write = ReceivedWrite(id);
    // Bob's change is sent before our echo although we wrote first, so the expected writers are 2,
    // then 1: the order of the server, not of the calls.
    rig.server.Send(PropertiesChanged{0, Hashtable{{"a", int32_t{2}}}, 2, 77});
    Echo(write);
    ASSERT_TRUE(rig.RunUntil([&] { return writers.actors.size() == 2; }));
    EXPECT_EQ(writers.actors, (std::vector<int32_t>{2, 1}));
    client().RemoveListener(&writers);
}

// A counter raised twice without a Service call in between must not lose a step. The first pass
// finds no Kills, takes 0 and writes 1; the second reads that 1 back from the local table and
// writes 2. If writes became visible only with their echo, both passes would write 1.
TEST_F(PropertiesTest, TwoReadAddWritesInOneFrameCompose) {
    const int32_t local = client().localPlayer().actorNumber;
    for (int i = 0; i < 2; ++i) {
        const int32_t kills = client().localPlayer().customProperties.GetAs<int32_t>("Kills").value_or(0);
        ASSERT_TRUE(client().SetLocalPlayerProperties(Hashtable{{"Kills", int32_t{kills + 1}}}).ok());
    }
    EXPECT_EQ(client().localPlayer().customProperties.GetAs<int32_t>("Kills"), 2);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.server.Received<SetProperties>().size() == 2; }));
    // Both echoes go out before the client runs again. The first one carries Kills=1 while the
    // write of 2 is still pending, and must not pull the counter back for good.
    for (const SetProperties& write : rig.server.Received<SetProperties>()) {
        EXPECT_EQ(write.targetActor, local);
        Echo(write);
    }
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("PlayerProps") == 2; }));
    EXPECT_EQ(client().localPlayer().customProperties.GetAs<int32_t>("Kills"), 2);
}

// A compare-and-set may be refused because of a value this client has not seen yet, so it is not
// shown in advance. Here a goes from 0 to 1 only when the echo arrives.
TEST_F(PropertiesTest, CompareAndSetAppliesOnlyWithItsEcho) {
    const Hashtable expected{{"a", int32_t{0}}};
    const uint32_t id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}}, expected).value();
    // The expected 0 matches the local value, and still nothing is applied before the answer.
    EXPECT_EQ(RoomInt("a"), 0);
    const SetProperties write = ReceivedWrite(id);
    EXPECT_EQ(write.expectedValues, expected);
    Echo(write);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 1; }));
    EXPECT_EQ(RoomInt("a"), 1);
}

// The write expects a=5 while the room holds 0. The scripted server does not compare anything
// itself; the test sends the refusal that a comparing server would give.
TEST_F(PropertiesTest, RefusedCompareAndSetChangesNothingAndIsReported) {
    const uint32_t id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}}, Hashtable{{"a", int32_t{5}}}).value();
    ReceivedWrite(id);
    // The request id in the error leads the client to the write that failed. Without it the
    // failure could not be reported with that write's expected values.
    rig.server.Send(OperationError{MessageType::SetProperties, ErrorCode::CompareAndSetFailed, "mismatch", id});
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.recorder.writeFailures.empty(); }));
    const PropertyWriteFailure& failure = rig.recorder.writeFailures.front();
    EXPECT_EQ(failure.requestId, id);
    EXPECT_EQ(failure.code, ErrorCode::CompareAndSetFailed);
    EXPECT_EQ(failure.message, "mismatch");
    // False tells the game that the value was never shown, so it has nothing of its own to undo.
    EXPECT_FALSE(failure.wasAppliedLocally);
    EXPECT_EQ(failure.expectedValues, (Hashtable{{"a", int32_t{5}}}));
    EXPECT_EQ(RoomInt("a"), 0);
    // The refusal also goes to the general error callback, and no other recorded line follows it.
    EXPECT_EQ(rig.recorder.lines.back(), "OperationError SetProperties CompareAndSetFailed");
}

// The counterpart to the refused compare-and-set: a plain write is shown at once, so a refusal has
// to restore what the server holds. Here a reads 1 until the error arrives and 0 afterwards.
TEST_F(PropertiesTest, RefusedPlainWriteIsTakenBack) {
    const uint32_t id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}}).value();
    EXPECT_EQ(RoomInt("a"), 1);
    ReceivedWrite(id);
    rig.server.Send(OperationError{MessageType::SetProperties, ErrorCode::NotAllowed, "kept by the server", id});
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.recorder.writeFailures.empty(); }));
    EXPECT_TRUE(rig.recorder.writeFailures.front().wasAppliedLocally);
    EXPECT_EQ(RoomInt("a"), 0);
}

// An answer to a later write is taken as proof that the earlier one will get none. Otherwise x
// would stay on top of the server's state as a pending write and hide it for as long as the room
// lasts.
TEST_F(PropertiesTest, AWriteLeftUnansweredIsTakenBackWhenALaterOneIsAnswered) {
    const uint32_t first = client().SetRoomProperties(Hashtable{{"x", int32_t{1}}}).value();
    const uint32_t second = client().SetRoomProperties(Hashtable{{"y", int32_t{2}}}).value();
    ReceivedWrite(first);
    Echo(ReceivedWrite(second));  // the server never answered the first one
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 1; }));
    // Only the first write may fail. The second was echoed and must count as applied.
    ASSERT_EQ(rig.recorder.writeFailures.size(), 1u);
    EXPECT_EQ(rig.recorder.writeFailures[0].requestId, first);
    // No server error came for this write, so there is no reason to pass on and the code is
    // Unknown.
    EXPECT_EQ(rig.recorder.writeFailures[0].code, ErrorCode::Unknown);
    // The room never had x, so taking the write back removes the key altogether instead of leaving
    // some default value.
    EXPECT_FALSE(client().currentRoom().customProperties().Contains("x"));
    EXPECT_EQ(RoomInt("y"), 2);
}

TEST_F(PropertiesTest, AnotherPlayersTableIsWritableAndUnknownActorsAreRefused) {
    // Like a write to the room or to the own table, a write to another player's table is visible
    // locally before any answer.
    const uint32_t id = client().SetPlayerProperties(2, Hashtable{{"Team", "All"}}).value();
    EXPECT_EQ(client().GetPlayer(2)->customProperties.GetAs<std::string>("Team"), "All");
    EXPECT_EQ(ReceivedWrite(id).targetActor, 2);

    const uint64_t refusedBefore = client().stats().refusedSends;
    // Target 0 stands for the room in a SetProperties, so it cannot name a player. This call and
    // the empty table below are turned down by the client itself: the error is in the return
    // value, and each adds one to refusedSends.
    EXPECT_EQ(client().SetPlayerProperties(0, Hashtable{{"Team", "All"}}).code(), ErrorCode::ActorNotFound);
    EXPECT_EQ(client().SetRoomProperties(Hashtable{}).code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(client().stats().refusedSends, refusedBefore + 2);

    // An actor this client does not know of is the server's to refuse; the refusal is reported as any other.
    const Result<uint32_t> unknown = client().SetPlayerProperties(9, Hashtable{{"Team", "All"}});
    // The call succeeds although nobody here has actor number 9. Success only means the write was
    // accepted for sending; the outcome comes later through the failure callback.
    ASSERT_TRUE(unknown.ok());
    const SetProperties write = ReceivedWrite(*unknown);
    EXPECT_EQ(write.targetActor, 9);
    OperationError refusal;
    refusal.operation = MessageType::SetProperties;
    refusal.code = ErrorCode::ActorNotFound;
    refusal.requestId = write.requestId;
    rig.server.Send(refusal);
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.recorder.writeFailures.empty(); }));
    // The last entry is read, not the first: the write to Bob above was never answered either, so
    // a failure for it may be listed too.
    EXPECT_EQ(rig.recorder.writeFailures.back().requestId, *unknown);
    EXPECT_EQ(rig.recorder.writeFailures.back().code, ErrorCode::ActorNotFound);
    EXPECT_EQ(rig.recorder.writeFailures.back().targetActor, 9);
}

// Against the real server: a write to an actor who is not in the room comes back refused.
TEST(ServerRefusals, AWriteToAnUnknownActorIsReportedAsFailed) {
    testing::ClientCluster cluster;
    const size_t a = cluster.AddClient("A");
    ASSERT_TRUE(cluster.Connect(a));
    ASSERT_TRUE(cluster.CreateRoom(a, "refusals"));
    const Result<uint32_t> id = cluster.client(a).SetPlayerProperties(9, Hashtable{{"Team", "All"}});
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(cluster.RunUntil([&] { return !cluster.recorder(a).writeFailures.empty(); }));
    EXPECT_EQ(cluster.recorder(a).writeFailures[0].requestId, *id);
    EXPECT_EQ(cluster.recorder(a).writeFailures[0].code, ErrorCode::ActorNotFound);
}

TEST(LocalPlayerProperties, WrittenOutsideRoomsArePublishedAtTheNextJoin) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.Connect());
    RoomClient& client = *rig.client;
    // With no room there is nobody to send the write to, so it is only kept locally. The call
    // still succeeds, and the id 0 says that no answer will follow.
    EXPECT_EQ(client.SetLocalPlayerProperties(Hashtable{{"Team", "None"}}).value(), 0u);
    // A compare-and-set needs a server to compare against, so outside a room it is refused. The
    // table must keep "None", as checked below.
    EXPECT_EQ(client.SetLocalPlayerProperties(Hashtable{{"Team", "A"}}, Hashtable{{"Team", "None"}}).code(),
              ErrorCode::InvalidOperation);
    EXPECT_EQ(client.localPlayer().actorNumber, 0);
    EXPECT_EQ(client.localPlayer().customProperties.GetAs<std::string>("Team"), "None");

    std::optional<std::string> teamAtJoin;
    // Reads the table from inside the JoinedRoom callback, to show that the value survived the
    // join at the very moment the game first hears of the room, not just some time later.
    rig.recorder.onLine = [&](const std::string& line) {
        if (line == "JoinedRoom") teamAtJoin = client.localPlayer().customProperties.GetAs<std::string>("Team");
    };
    ASSERT_TRUE(rig.EnterRoom(4));
    EXPECT_EQ(teamAtJoin, "None");
    // EnterRoom's scripted answer lists the local player without any properties. The client thus
    // sees that the server lacks its table and writes it after the join, now addressed to its new
    // actor number 4.
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.server.Received<SetProperties>().empty(); }));
    const SetProperties published = rig.server.Received<SetProperties>().front();
    EXPECT_EQ(published.targetActor, 4);
    EXPECT_EQ(published.properties, (Hashtable{{"Team", "None"}}));
}

// The local player's table set outside rooms travels with every kind of join, so the server has it in place
// before anyone sees the player; a server that applied it is not written to again after the join.
TEST(LocalPlayerProperties, JoinRequestsCarryThemAndNothingIsWrittenAfterTheJoin) {
    // One way of joining, with the means to read the player table out of the matching request. An
    // empty optional from carried means that the request has not arrived yet, which keeps it apart
    // from a request carrying an empty table.
    struct Case {
        const char* what;
        std::function<Result<void>(RoomClient&)> join;
        std::function<std::optional<Hashtable>(const ScriptedServer&)> carried;
    };
    auto last = [](auto messages) -> std::optional<Hashtable> {
        if (messages.empty()) return std::nullopt;
        return messages.back().playerProperties;
    };
    const std::vector<Case> cases = {
            {"CreateRoom", [](RoomClient& c) { return c.CreateRoom("r"); },
             [&](const ScriptedServer& s) { return last(s.Received<CreateRoom>()); }},
            {"JoinRoom", [](RoomClient& c) { return c.JoinRoom("r"); },
             [&](const ScriptedServer& s) { return last(s.Received<JoinRoom>()); }},
            {"JoinRandomRoom", [](RoomClient& c) { return c.JoinRandomRoom(); },
             [&](const ScriptedServer& s) { return last(s.Received<JoinRandomRoom>()); }},
            {"JoinOrCreateRoom", [](RoomClient& c) { return c.JoinOrCreateRoom("r"); },
             [&](const ScriptedServer& s) { return last(s.Received<JoinOrCreateRoom>()); }},
    };
    const Hashtable mine{{"Team", "Team1"}, {"Kills", int32_t{0}}};
    for (const Case& c : cases) {
        // A fresh rig for each case, so requests and writes received in an earlier case cannot
        // satisfy or spoil the checks.
        ScriptedRig rig;
        ASSERT_TRUE(rig.Connect()) << c.what;
        RoomClient& client = *rig.client;
        ASSERT_TRUE(client.SetLocalPlayerProperties(mine).ok()) << c.what;
        ASSERT_TRUE(c.join(client).ok()) << c.what;
        ASSERT_TRUE(rig.RunUntil([&] { return c.carried(rig.server).has_value(); })) << c.what;
        EXPECT_EQ(*c.carried(rig.server), mine) << c.what;

        RoomJoined joined;  // as a server that applied them answers
        joined.roomName = "r";
        joined.actorNumber = 3;
        joined.masterActorNumber = 3;
        PlayerInfo self;
        self.actorNumber = 3;
        self.nickName = client.nickName();
        // This line decides the test: the answer shows the table already in place, so the client
        // has nothing left to publish. With the table missing here, a write after the join would
        // be expected.
        self.properties = mine;
        joined.players.push_back(self);
        rig.server.Send(joined);
        ASSERT_TRUE(rig.RunUntil([&] { return client.inRoom(); })) << c.what;
        // An absence can only be checked after giving an unwanted write the time to reach the
        // server.
        rig.RunFor(0.3);
        EXPECT_TRUE(rig.server.Received<SetProperties>().empty()) << c.what << ": written again after the join";
        EXPECT_EQ(client.localPlayer().customProperties, mine) << c.what;
    }
}

// Two clients writing the same keys and values each know their own echo by its request id: the marker key
// writers once added to tell them apart is not needed.
TEST(PropertyEcho, EachWriterKnowsItsOwnEchoByRequestId) {
    struct AppliedRecorder : ClientListener {
        std::vector<uint32_t> applied;
        void OnPropertiesWriteApplied(uint32_t requestId, int32_t targetActor) override {
            // Target 0 is the room, and this test writes nothing but room properties.
            EXPECT_EQ(targetActor, 0);
            applied.push_back(requestId);
        }
    };
    testing::ClientCluster cluster;
    const size_t a = cluster.AddClient("A");
    const size_t b = cluster.AddClient("B");
    ASSERT_TRUE(cluster.ConnectAll());
    ASSERT_TRUE(cluster.CreateRoom(a, "echo"));
    ASSERT_TRUE(cluster.JoinRoom(b, "echo"));
    AppliedRecorder appliedA, appliedB;
    cluster.client(a).AddListener(&appliedA);
    cluster.client(b).AddListener(&appliedB);
    cluster.recorder(a).Clear();
    cluster.recorder(b).Clear();

    const Hashtable same{{"rTs1", int32_t{5}}};
    // Both writes are made before the cluster runs again, so each client has its own write pending
    // when the other's identical one arrives. Comparing keys and values could not tell the two
    // apart.
    const Result<uint32_t> idA = cluster.client(a).SetRoomProperties(same);
    const Result<uint32_t> idB = cluster.client(b).SetRoomProperties(same);
    ASSERT_TRUE(idA.ok());
    ASSERT_TRUE(idB.ok());
    // The sum alone would also be reached if one client claimed both echoes; the two lists
    // compared below rule that out.
    ASSERT_TRUE(cluster.RunUntil([&] { return appliedA.applied.size() + appliedB.applied.size() == 2; }));
    // Allows a wrong extra report to appear, and lets both changes reach both clients before the
    // recorded lines are counted.
    cluster.RunFor(0.2);
    EXPECT_EQ(appliedA.applied, std::vector<uint32_t>{*idA});
    EXPECT_EQ(appliedB.applied, std::vector<uint32_t>{*idB});
    // Each sees both writes, with nothing but the keys written.
    for (size_t i : {a, b}) {
        EXPECT_EQ(cluster.recorder(i).Count("RoomProps"), 2u);
        for (const std::string& line : cluster.recorder(i).lines) {
            // rfind with position 0 only tests whether the line starts with the text. The
            // comparison below is with the whole line, so any additional key in the table would
            // fail it.
            if (line.rfind("RoomProps", 0) == 0) {
                EXPECT_EQ(line, "RoomProps " + same.ToString());
            }
        }
    }
    cluster.client(a).RemoveListener(&appliedA);
    cluster.client(b).RemoveListener(&appliedB);
}

}  // namespace
}  // namespace realtime
