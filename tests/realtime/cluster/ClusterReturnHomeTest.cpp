// A lobby server and a room server on a real redis-server: a player sent to a room on the room server comes
// back to the lobby it came from once it leaves. Skipped (with the reason) where redis-server is missing.
#include <gtest/gtest.h>

#include "tests/realtime/cluster/ClusterRig.h"

namespace realtime {
namespace {

using cluster_testing::ClusterRig;
using cluster_testing::Players;

class ClusterReturnHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        struct stat info {};
        ASSERT_EQ(::stat(cluster_testing::HvServerBinary().c_str(), &info), 0) << "hv-server is not built";
        std::string problem;
        if (!rig.StartDirectory(problem)) GTEST_SKIP() << "cluster tests skipped: " << problem;
        lobby = rig.StartServer("lobby");
        rig.StartServer("room");
    }

    /// A player of the lobby server, in its lobby.
    RoomClient& InLobby(const std::string& nick) {
        RoomClient& client = players.Add(nick, *rig.servers[lobby]);
        EXPECT_TRUE(players.Connect(client)) << nick << " cannot reach the lobby server";
        EXPECT_TRUE(client.JoinLobby().ok());
        EXPECT_TRUE(players.RunUntil([&] { return client.inLobby(); })) << nick << " is not in the lobby";
        return client;
    }

    /// Creates `room` through the lobby, which places it on the room server (once it has read the directory).
    bool CreateThroughLobby(RoomClient& client, const std::string& room) {
        return players.RunUntil([&] {
            if (client.inLobby()) (void)client.CreateRoom(room);
            return client.inRoom();
        });
    }

    ClusterRig rig;
    Players players;
    size_t lobby = 0;
};

TEST_F(ClusterReturnHomeTest, APlayerLeavingARoomServersRoomIsBackInItsLobbyAndPlaysOn) {
    RoomClient& ann = InLobby("Ann");
    ASSERT_TRUE(CreateThroughLobby(ann, "first"));
    RoomClient& bob = InLobby("Bob");
    ASSERT_TRUE(CreateThroughLobby(bob, "second"));

    ASSERT_TRUE(ann.LeaveRoom().ok());
    ASSERT_TRUE(players.RunUntil([&] { return ann.inLobby() && players.Lists(ann, "second"); }))
            << "Ann is " << ToString(ann.state()) << " and sees " << ann.roomList().size() << " rooms";
    EXPECT_TRUE(ann.RequestLobbyStats().ok());

    // A join through the lobby again: redirected to the room server, played with Bob.
    ASSERT_TRUE(ann.JoinRoom("second").ok());
    ASSERT_TRUE(players.RunUntil([&] { return ann.inRoom() && bob.currentRoom().playerCount() == 2; }))
            << "Ann is " << ToString(ann.state());
    EXPECT_EQ(ann.currentRoom().name(), "second");

    // And a create after leaving that one.
    ASSERT_TRUE(ann.LeaveRoom().ok());
    ASSERT_TRUE(players.RunUntil([&] { return ann.inLobby(); }));
    ASSERT_TRUE(ann.CreateRoom("third").ok());
    ASSERT_TRUE(players.RunUntil([&] { return ann.inRoom(); })) << "Ann is " << ToString(ann.state());
    EXPECT_EQ(ann.currentRoom().name(), "third");

    // The game saw its rooms and its lobby, nothing of the moves between servers.
    const auto& saw = players.saw(ann);
    EXPECT_TRUE(saw.disconnects.empty());
    EXPECT_EQ(saw.Count("ConnectedToMaster"), 1u);
    EXPECT_EQ(saw.Count("LeftRoom"), 2u);
    EXPECT_EQ(saw.Count("JoinedRoom"), 3u);
}

}  // namespace
}  // namespace realtime
