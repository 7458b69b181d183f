// Property writes against a scripted server that decides the order of echoes: local apply, reconciliation,
// compare-and-set, refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedServer.h"

namespace realtime {
namespace {

using testing::ScriptedRig;

PlayerInfo Other(int32_t actor, const std::string& nick) {
    PlayerInfo info;
    info.actorNumber = actor;
    info.nickName = nick;
    return info;
}

class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.EnterRoom(1, {Other(2, "Bob")}, Hashtable{{"a", int32_t{0}}, {"keep", "k"}}));
        rig.recorder.Clear();
    }

    /// The last SetProperties the server received (after stepping until one with requestId arrives).
    SetProperties ReceivedWrite(uint32_t requestId) {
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

    void Echo(const SetProperties& write, int32_t sender = 1) {
        rig.server.Send(PropertiesChanged{write.targetActor, write.properties, sender, write.requestId});
    }

    std::optional<int32_t> RoomInt(const char* key) { return client().currentRoom().customProperties().GetAs<int32_t>(key); }
    RoomClient& client() { return *rig.client; }

    ScriptedRig rig;
};

TEST_F(PropertiesTest, OwnWriteReadsAtOnceAndReportsOnceAtTheEcho) {
    Result<uint32_t> id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}, {"f", 1.5f}, {"b", true}});
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(RoomInt("a"), 1);  // before any Service
    EXPECT_EQ(client().currentRoom().customProperties().GetAs<std::string>("keep"), "k");  // merged
    const SetProperties write = ReceivedWrite(*id);
    EXPECT_EQ(write.targetActor, 0);
    EXPECT_TRUE(write.expectedValues.empty());
    EXPECT_EQ(rig.recorder.Count("RoomProps"), 0u);  // no callback for the local apply

    Echo(write);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 1; }));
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
    rig.server.Send(PropertiesChanged{0, Hashtable{{"a", int32_t{2}}}, 2, 77});
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 1; }));
    EXPECT_EQ(RoomInt("a"), 1);
    Echo(write);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 2; }));
    EXPECT_EQ(RoomInt("a"), 1);

    // Server order the other way round: ours first, then Bob's; the end value is Bob's.
    const uint32_t id2 = client().SetRoomProperties(Hashtable{{"a", int32_t{3}}}).value();
    const SetProperties write2 = ReceivedWrite(id2);
    Echo(write2);
    rig.server.Send(PropertiesChanged{0, Hashtable{{"a", int32_t{4}}}, 2, 78});
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 4; }));
    EXPECT_EQ(RoomInt("a"), 4);
}

TEST_F(PropertiesTest, TwoReadAddWritesInOneFrameCompose) {
    const int32_t local = client().localPlayer().actorNumber;
    for (int i = 0; i < 2; ++i) {
        const int32_t kills = client().localPlayer().customProperties.GetAs<int32_t>("Kills").value_or(0);
        ASSERT_TRUE(client().SetLocalPlayerProperties(Hashtable{{"Kills", int32_t{kills + 1}}}).ok());
    }
    EXPECT_EQ(client().localPlayer().customProperties.GetAs<int32_t>("Kills"), 2);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.server.Received<SetProperties>().size() == 2; }));
    for (const SetProperties& write : rig.server.Received<SetProperties>()) {
        EXPECT_EQ(write.targetActor, local);
        Echo(write);
    }
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("PlayerProps") == 2; }));
    EXPECT_EQ(client().localPlayer().customProperties.GetAs<int32_t>("Kills"), 2);
}

TEST_F(PropertiesTest, CompareAndSetAppliesOnlyWithItsEcho) {
    const Hashtable expected{{"a", int32_t{0}}};
    const uint32_t id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}}, expected).value();
    EXPECT_EQ(RoomInt("a"), 0);
    const SetProperties write = ReceivedWrite(id);
    EXPECT_EQ(write.expectedValues, expected);
    Echo(write);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 1; }));
    EXPECT_EQ(RoomInt("a"), 1);
}

TEST_F(PropertiesTest, RefusedCompareAndSetChangesNothingAndIsReported) {
    const uint32_t id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}}, Hashtable{{"a", int32_t{5}}}).value();
    ReceivedWrite(id);
    rig.server.Send(OperationError{MessageType::SetProperties, ErrorCode::CompareAndSetFailed, "mismatch", id});
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.recorder.writeFailures.empty(); }));
    const PropertyWriteFailure& failure = rig.recorder.writeFailures.front();
    EXPECT_EQ(failure.requestId, id);
    EXPECT_EQ(failure.code, ErrorCode::CompareAndSetFailed);
    EXPECT_EQ(failure.message, "mismatch");
    EXPECT_FALSE(failure.wasAppliedLocally);
    EXPECT_EQ(failure.expectedValues, (Hashtable{{"a", int32_t{5}}}));
    EXPECT_EQ(RoomInt("a"), 0);
    EXPECT_EQ(rig.recorder.lines.back(), "OperationError SetProperties CompareAndSetFailed");
}

TEST_F(PropertiesTest, RefusedPlainWriteIsTakenBack) {
    const uint32_t id = client().SetRoomProperties(Hashtable{{"a", int32_t{1}}}).value();
    EXPECT_EQ(RoomInt("a"), 1);
    ReceivedWrite(id);
    rig.server.Send(OperationError{MessageType::SetProperties, ErrorCode::NotAllowed, "kept by the server", id});
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.recorder.writeFailures.empty(); }));
    EXPECT_TRUE(rig.recorder.writeFailures.front().wasAppliedLocally);
    EXPECT_EQ(RoomInt("a"), 0);
}

TEST_F(PropertiesTest, AWriteLeftUnansweredIsTakenBackWhenALaterOneIsAnswered) {
    const uint32_t first = client().SetRoomProperties(Hashtable{{"x", int32_t{1}}}).value();
    const uint32_t second = client().SetRoomProperties(Hashtable{{"y", int32_t{2}}}).value();
    ReceivedWrite(first);
    Echo(ReceivedWrite(second));  // the server never answered the first one
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recorder.Count("RoomProps") == 1; }));
    ASSERT_EQ(rig.recorder.writeFailures.size(), 1u);
    EXPECT_EQ(rig.recorder.writeFailures[0].requestId, first);
    EXPECT_EQ(rig.recorder.writeFailures[0].code, ErrorCode::Unknown);
    EXPECT_FALSE(client().currentRoom().customProperties().Contains("x"));
    EXPECT_EQ(RoomInt("y"), 2);
}

TEST_F(PropertiesTest, AnotherPlayersTableIsWritableAndUnknownActorsAreRefused) {
    const uint32_t id = client().SetPlayerProperties(2, Hashtable{{"Team", "All"}}).value();
    EXPECT_EQ(client().GetPlayer(2)->customProperties.GetAs<std::string>("Team"), "All");
    EXPECT_EQ(ReceivedWrite(id).targetActor, 2);

    const uint64_t refusedBefore = client().stats().refusedSends;
    EXPECT_EQ(client().SetPlayerProperties(9, Hashtable{{"Team", "All"}}).code(), ErrorCode::ActorNotFound);
    EXPECT_EQ(client().SetPlayerProperties(0, Hashtable{{"Team", "All"}}).code(), ErrorCode::ActorNotFound);
    EXPECT_EQ(client().SetRoomProperties(Hashtable{}).code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(client().stats().refusedSends, refusedBefore + 3);
}

TEST(LocalPlayerProperties, WrittenOutsideRoomsArePublishedAtTheNextJoin) {
    ScriptedRig rig;
    ASSERT_TRUE(rig.Connect());
    RoomClient& client = *rig.client;
    EXPECT_EQ(client.SetLocalPlayerProperties(Hashtable{{"Team", "None"}}).value(), 0u);
    EXPECT_EQ(client.SetLocalPlayerProperties(Hashtable{{"Team", "A"}}, Hashtable{{"Team", "None"}}).code(),
              ErrorCode::InvalidOperation);
    EXPECT_EQ(client.localPlayer().actorNumber, 0);
    EXPECT_EQ(client.localPlayer().customProperties.GetAs<std::string>("Team"), "None");

    std::optional<std::string> teamAtJoin;
    rig.recorder.onLine = [&](const std::string& line) {
        if (line == "JoinedRoom") teamAtJoin = client.localPlayer().customProperties.GetAs<std::string>("Team");
    };
    ASSERT_TRUE(rig.EnterRoom(4));
    EXPECT_EQ(teamAtJoin, "None");
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.server.Received<SetProperties>().empty(); }));
    const SetProperties published = rig.server.Received<SetProperties>().front();
    EXPECT_EQ(published.targetActor, 4);
    EXPECT_EQ(published.properties, (Hashtable{{"Team", "None"}}));
}

} // namespace
} // namespace realtime
