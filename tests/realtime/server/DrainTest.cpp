// A draining server (hv-server after SIGTERM) takes no new rooms while the rooms it holds play on to their end.
#include "ServerFixture.h"

namespace hvtest {
namespace {

using namespace realtime;

class Drain : public ServerFixture {};

TEST_F(Drain, RefusesEveryNewRoomButKeepsTheRunningOnesOpen) {
    auto& ann = Login("Ann");
    auto& bob = Login("Bob");
    auto& cid = Login("Cid");
    auto& dan = Login("Dan");
    ASSERT_NE(Create(ann, "running"), nullptr);
    server->StopTakingRooms();
    EXPECT_TRUE(server->isDraining());

    // Each way of making a room is refused with ServerFull.
    struct Case {
        AnyMessage request;
        MessageType operation;
    };
    const std::vector<Case> refused = {
            {CreateRoom{"fresh", {}, {}}, MessageType::CreateRoom},
            {CreateRoom{"", {}, {}}, MessageType::CreateRoom},
            {JoinOrCreateRoom{"fresh", {}, {}}, MessageType::JoinOrCreateRoom},
    };
    for (const Case& k : refused) {
        ClearAll();
        bob.Send(k.request);
        Step();
        ASSERT_NE(LastError(bob), nullptr) << ToString(k.operation);
        EXPECT_EQ(LastError(bob)->code, ErrorCode::ServerFull);
        EXPECT_EQ(LastError(bob)->operation, k.operation);
    }
    EXPECT_EQ(RoomNamed("fresh"), nullptr);
    EXPECT_EQ(server->roomCount(), 1u);

    // The running room still takes players, by name, by join-or-create and at random.
    EXPECT_NE(Join(bob, "running"), nullptr);
    cid.Send(JoinOrCreateRoom{"running", {}, {}});
    Step();
    EXPECT_EQ(cid.Count<RoomJoined>(), 1u);
    dan.Send(JoinRandomRoom{});
    Step();
    EXPECT_EQ(dan.Count<RoomJoined>(), 1u);
    EXPECT_EQ(RoomNamed("running")->activeCount(), 4u);

    // When its last player leaves, the room goes and the server is empty: the drain is over.
    for (RawProtocolClient* c : {&ann, &bob, &cid, &dan}) c->Send(LeaveRoom{});
    Step();
    Advance(1.0);
    EXPECT_EQ(server->roomCount(), 0u);
}

}  // namespace
}  // namespace hvtest
