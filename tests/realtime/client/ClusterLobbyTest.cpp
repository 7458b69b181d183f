// Several clients and the real room server over the loopback transport: lobby, room list, matchmaking,
// membership, master switch, passwords and names, friends.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/net/ClientCluster.h"

namespace realtime {
namespace {

using testing::ClientCluster;

// Runs several clients against a room server inside one ClientCluster and checks what they see of
// lobbies, rooms and each other. A request returns at once and tells only whether the client
// accepted it; the answer arrives while the cluster is stepped, which is why requests are followed
// by RunUntil. Each client has a recorder that logs its callbacks as text lines, and the tests
// compare their order and number. Clients have to be connected before they can enter a lobby or a
// room.
const RoomListing* FindListing(const RoomClient& client, const std::string& name) {
    for (const RoomListing& listing : client.roomList())
        if (listing.name == name) return &listing;
    // Null means that the room is not listed, and the tests wait on it both for a room to appear
    // and for one to vanish.
    return nullptr;
}

// Keeps the order in which players() returns them and does not sort, so comparing the result also
// checks the order by actor number.
std::vector<int32_t> ActorsOf(const RoomClient& client) {
    std::vector<int32_t> actors;
    for (const Player& player : client.currentRoom().players()) actors.push_back(player.actorNumber);
    return actors;
}

TEST(ClusterLobby, RoomListFollowsCreationChangesAndRemoval) {
    ClientCluster cluster;
    const size_t host = cluster.AddClient("Host");
    const size_t watcher = cluster.AddClient("Watcher");
    ASSERT_TRUE(cluster.ConnectToLobby(watcher));
    // The list is compared whole, so an extra or missing callback fails too. Joining brings a
    // first list update even though there is no room yet, hence the 0.
    EXPECT_EQ(cluster.recorder(watcher).lines,
              (std::vector<std::string>{"Connected", "ConnectedToMaster", "JoinedLobby", "RoomListUpdate 0"}));
    ASSERT_TRUE(cluster.ConnectToLobby(host));

    RoomOptions options;
    options.maxPlayers = 4;
    options.customProperties = Hashtable{{"rGm", "TDM"}, {"hidden", int32_t{1}}};
    // Of the two custom properties only the key named here may show up in the lobby; "hidden"
    // stays inside the room.
    options.listedPropertyKeys = {"rGm"};
    ASSERT_TRUE(cluster.CreateRoom(host, "arena-1", options));
    const auto& hostLines = cluster.recorder(host).lines;
    // The host was in the lobby, and creating a room takes it out of there first. JoinedRoom comes
    // last, after CreatedRoom, so code reacting to it finds the creation already reported.
    EXPECT_LT(cluster.recorder(host).IndexOf("LeftLobby"), cluster.recorder(host).IndexOf("CreatedRoom"));
    EXPECT_EQ(hostLines.back(), "JoinedRoom");
    EXPECT_EQ(cluster.client(host).state(), ConnectionState::Joined);

    RoomClient& w = cluster.client(watcher);
    ASSERT_TRUE(cluster.RunUntil([&] { return FindListing(w, "arena-1") != nullptr; }));
    // A copy, because FindListing points into the client's own list, which later updates change.
    const RoomListing listed = *FindListing(w, "arena-1");
    EXPECT_EQ(listed.playerCount, 1);
    EXPECT_EQ(listed.maxPlayers, 4);
    EXPECT_TRUE(listed.isOpen);
    EXPECT_TRUE(listed.isVisible);
    EXPECT_FALSE(listed.hasPassword);
    EXPECT_EQ(listed.listedProperties.GetAs<std::string>("rGm"), "TDM");
    EXPECT_FALSE(listed.listedProperties.Contains("hidden"));

    // A listed key changes: a delta, not a new list.
    ASSERT_TRUE(cluster.client(host).SetRoomProperties(Hashtable{{"rGm", "FFA"}}).ok());
    // The client's own list has to take over the new value, so the lambda looks the entry up again
    // on each try.
    ASSERT_TRUE(cluster.RunUntil([&] {
        const RoomListing* l = FindListing(w, "arena-1");
        return l && l->listedProperties.GetAs<std::string>("rGm") == std::string("FFA");
    }));
    ASSERT_TRUE(cluster.client(host).SetRoomOpen(false).ok());
    // A closed room stays in the list with its flag changed; it is hiding the room, further down,
    // that takes it out.
    ASSERT_TRUE(cluster.RunUntil([&] { return !FindListing(w, "arena-1")->isOpen; }));
    EXPECT_FALSE(cluster.client(host).currentRoom().isOpen());
    EXPECT_TRUE(cluster.recorder(host).Has("RoomFlags open=false visible=true"));

    ASSERT_TRUE(cluster.client(host).SetRoomVisible(false).ok());
    ASSERT_TRUE(cluster.RunUntil([&] { return FindListing(w, "arena-1") == nullptr; }));
    // The update holds just the one entry that changed, marked as removed. A listener that keeps
    // its own list therefore has to handle removedFromList and must not take an update for the
    // full list.
    const auto& last = cluster.recorder(watcher).roomListUpdates.back();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].name, "arena-1");
    EXPECT_TRUE(last[0].removedFromList);

    ASSERT_TRUE(w.RequestLobbyStats().ok());
    ASSERT_TRUE(cluster.RunUntil([&] { return cluster.recorder(watcher).Count("LobbyStats") > 0; }));
    // The room is hidden by now but still counts. Two clients are online: the host in its room and
    // the watcher in the lobby.
    EXPECT_EQ(w.lobbyStats().roomCount, 1);
    EXPECT_EQ(w.lobbyStats().playersOnline, 2);
    EXPECT_EQ(w.lobbyStats().playersInRooms, 1);
    EXPECT_EQ(w.lobbyStats().playersInLobby, 1);

    ASSERT_TRUE(w.LeaveLobby().ok());
    ASSERT_TRUE(cluster.RunUntil([&] { return w.state() == ConnectionState::ConnectedToMaster; }));
    // The list is emptied on leaving, so no outdated rooms can be read outside the lobby.
    EXPECT_TRUE(w.roomList().empty());
    EXPECT_EQ(cluster.recorder(watcher).lines.back(), "LeftLobby");
}

// Three clients enter one after another and get actor numbers 1, 2 and 3. When the first leaves,
// the next lowest number becomes master, and later that master passes the role on by request.
TEST(ClusterRooms, PlayersInActorOrderAndMasterSwitchSeenByEveryone) {
    ClientCluster cluster;
    const size_t a = cluster.AddClient("A"), b = cluster.AddClient("B"), c = cluster.AddClient("C");
    ASSERT_TRUE(cluster.ConnectAll());
    ASSERT_TRUE(cluster.CreateRoom(a, "r"));
    ASSERT_TRUE(cluster.JoinRoom(b, "r"));
    ASSERT_TRUE(cluster.JoinRoom(c, "r"));
    // JoinRoom waits for the joining client; this waits until all three see three players, so the
    // checks below do not race the enter notices.
    ASSERT_TRUE(cluster.WaitForPlayers({a, b, c}, 3));
    for (size_t i : {a, b, c}) {
        RoomClient& client = cluster.client(i);
        EXPECT_EQ(ActorsOf(client), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(client.currentRoom().masterClientActorNumber(), 1);
        // Holds only because the clients join in the order of their indices: index 0 becomes actor
        // 1, and so on.
        EXPECT_EQ(client.localPlayer().actorNumber, static_cast<int32_t>(i + 1));
        EXPECT_EQ(client.isMasterClient(), i == a);
        EXPECT_EQ(client.currentRoom().players()[1].nickName, "B");
        EXPECT_EQ(client.currentRoom().name(), "r");
    }
    // A was there when B and C came, B saw only C, and C saw nobody come. The players already
    // present are part of the joined room and are not announced one by one.
    EXPECT_EQ(cluster.recorder(a).Count("PlayerEntered"), 2u);
    EXPECT_EQ(cluster.recorder(b).Count("PlayerEntered"), 1u);  // C only: never oneself
    EXPECT_EQ(cluster.recorder(c).Count("PlayerEntered"), 0u);
    EXPECT_EQ(cluster.recorder(a).Count("CreatedRoom"), 1u);
    EXPECT_EQ(cluster.recorder(b).Count("CreatedRoom"), 0u);

    // Keeps a view across the leave to show that it turns invalid and reports 0 players instead of
    // showing the old room.
    RoomView roomOfA = cluster.client(a).currentRoom();
    ASSERT_TRUE(cluster.client(a).LeaveRoom().ok());
    // The state changes inside the call, before the server has answered.
    EXPECT_EQ(cluster.client(a).state(), ConnectionState::Leaving);
    ASSERT_TRUE(cluster.RunUntil([&] {
        return cluster.client(a).state() == ConnectionState::ConnectedToMaster &&
               cluster.client(b).currentRoom().masterClientActorNumber() == 2 &&
               cluster.client(c).currentRoom().masterClientActorNumber() == 2;
    }));
    EXPECT_FALSE(roomOfA.isValid());
    EXPECT_EQ(roomOfA.playerCount(), 0);
    for (size_t i : {b, c}) {
        EXPECT_TRUE(cluster.recorder(i).Has("PlayerLeft 1"));
        EXPECT_TRUE(cluster.recorder(i).Has("MasterSwitched 2"));
        // A listener told about the new master already knows that the old one has left.
        EXPECT_LT(cluster.recorder(i).IndexOf("PlayerLeft 1"), cluster.recorder(i).IndexOf("MasterSwitched 2"));
        // Numbers are not handed out anew when somebody leaves: B and C remain 2 and 3.
        EXPECT_EQ(ActorsOf(cluster.client(i)), (std::vector<int32_t>{2, 3}));
        EXPECT_FALSE(cluster.client(i).GetPlayer(1).has_value());
    }
    EXPECT_TRUE(cluster.client(b).isMasterClient());

    // Only the master hands the role on.
    EXPECT_EQ(cluster.client(c).SetMasterClient(3).code(), ErrorCode::NotAllowed);
    ASSERT_TRUE(cluster.client(b).SetMasterClient(3).ok());
    ASSERT_TRUE(cluster.RunUntil([&] {
        // Waits for the old and the new master to be told, since the role changes with the
        // server's notice.
        return cluster.recorder(b).Has("MasterSwitched 3") && cluster.recorder(c).Has("MasterSwitched 3");
    }));
    EXPECT_TRUE(cluster.client(c).isMasterClient());
    EXPECT_FALSE(cluster.client(b).isMasterClient());
}

// Four rooms need four hosts, each staying in its own. Two of them match the TDM filter but are
// locked or closed, so a wrong pick would show up by name.
TEST(ClusterRooms, JoinRandomHonoursFiltersAndSkipsPasswordAndClosedRooms) {
    ClientCluster cluster;
    const size_t host1 = cluster.AddClient("H1"), host2 = cluster.AddClient("H2"), host3 = cluster.AddClient("H3"),
                 host4 = cluster.AddClient("H4"), joiner = cluster.AddClient("J");
    ASSERT_TRUE(cluster.ConnectAll());
    auto options = [](const char* mode, int32_t maxPlayers) {
        RoomOptions o;
        o.maxPlayers = maxPlayers;
        o.customProperties = Hashtable{{"rGm", mode}};
        return o;
    };
    RoomOptions locked = options("TDM", 4);
    locked.password = "pw";
    RoomOptions closed = options("TDM", 4);
    closed.isOpen = false;
    ASSERT_TRUE(cluster.CreateRoom(host1, "locked", locked));
    ASSERT_TRUE(cluster.CreateRoom(host2, "closed", closed));
    ASSERT_TRUE(cluster.CreateRoom(host3, "tdm", options("TDM", 4)));
    ASSERT_TRUE(cluster.CreateRoom(host4, "ffa", options("FFA", 8)));

    RoomClient& j = cluster.client(joiner);
    // Returns the name of the room entered, or a marker in angle brackets that tells a local
    // refusal, an unanswered join and a server without a match apart. After a success it leaves
    // again, so that each call starts from ConnectedToMaster.
    auto joinRandom = [&](const Hashtable& expected, int32_t maxPlayers) -> std::string {
        // The recorder keeps counting across calls, so a new failure shows only against the count
        // from before.
        const size_t failuresBefore = cluster.recorder(joiner).Count("JoinRandomFailed");
        if (!j.JoinRandomRoom(expected, maxPlayers)) return "<refused>";
        if (!cluster.RunUntil([&] { return j.state() != ConnectionState::Joining; })) return "<stuck>";
        if (cluster.recorder(joiner).Count("JoinRandomFailed") > failuresBefore) return "<none>";
        // Copied before leaving, because the room is gone afterwards.
        const std::string name = j.currentRoom().name();
        EXPECT_TRUE(j.LeaveRoom().ok());
        EXPECT_TRUE(cluster.RunUntil([&] { return j.state() == ConnectionState::ConnectedToMaster; }));
        return name;
    };
    // A size of 0 sets no condition: the room made for 4 players matches.
    EXPECT_EQ(joinRandom(Hashtable{{"rGm", "TDM"}}, 0), "tdm");
    EXPECT_EQ(joinRandom(Hashtable{{"rGm", "FFA"}}, 8), "ffa");
    // The only FFA room was made for 8, so asking for 4 finds nothing.
    EXPECT_EQ(joinRandom(Hashtable{{"rGm", "FFA"}}, 4), "<none>");
    EXPECT_EQ(joinRandom(Hashtable{{"rGm", "CTF"}}, 0), "<none>");
    EXPECT_EQ(joinRandom(Hashtable{{"rGm", int32_t{1}}}, 0), "<none>");        // the type is part of the match
    EXPECT_EQ(joinRandom(Hashtable{{"rPsw", ""}, {"rGm", "TDM"}}, 4), "tdm");  // the server's "no password" marker
    // The first entry comes from the FFA search with size 4, the earliest call without a match.
    const auto& failure = cluster.recorder(joiner).failures;
    ASSERT_FALSE(failure.empty());
    EXPECT_EQ(failure.front().kind, "JoinRandomFailed");
    EXPECT_EQ(failure.front().code, ErrorCode::NoMatchFound);
    EXPECT_FALSE(failure.front().message.empty());
    EXPECT_EQ(j.state(), ConnectionState::ConnectedToMaster);
}

TEST(ClusterRooms, PasswordsAndTakenNamesAreRefusedWithTheServersText) {
    ClientCluster cluster;
    const size_t host = cluster.AddClient("Host"), guest = cluster.AddClient("Guest");
    ClientSettings twin = testing::ClusterClientSettings("Host");
    // With the same nickname but its own user id, the twin gets through ConnectAll and is turned
    // away only at the room.
    twin.userId = "second-host";
    const size_t namesake = cluster.AddClient(twin);
    const size_t other = cluster.AddClient("Other");
    ASSERT_TRUE(cluster.ConnectAll());
    RoomOptions options;
    options.password = "s3cret";
    ASSERT_TRUE(cluster.CreateRoom(host, "vault", options));
    EXPECT_TRUE(cluster.client(host).currentRoom().hasPassword());

    // Tries to join, expects to end up back on the master, and returns the first failure recorded
    // since the call. If none was recorded it returns a default Failure, which the comparisons
    // below then reject.
    auto failedJoin = [&](size_t who, const std::string& password) -> testing::RecordingListener::Failure {
        const size_t before = cluster.recorder(who).failures.size();
        EXPECT_TRUE(cluster.client(who).JoinRoom("vault", password).ok());
        EXPECT_TRUE(cluster.RunUntil([&] { return cluster.client(who).state() != ConnectionState::Joining; }));
        EXPECT_FALSE(cluster.client(who).inRoom());
        EXPECT_EQ(cluster.client(who).state(), ConnectionState::ConnectedToMaster);
        return cluster.recorder(who).failures.size() > before ? cluster.recorder(who).failures[before]
                                                              : testing::RecordingListener::Failure{};
    };
    auto noPassword = failedJoin(guest, "");
    EXPECT_EQ(noPassword.kind, "JoinRoomFailed");
    EXPECT_EQ(noPassword.code, ErrorCode::PasswordRequired);
    EXPECT_EQ(noPassword.message, "room 'vault' needs a password");
    auto wrong = failedJoin(guest, "guess");
    EXPECT_EQ(wrong.code, ErrorCode::WrongPassword);
    EXPECT_EQ(wrong.message, "wrong password");
    // The password is correct here, which leaves the nickname as the only reason to refuse.
    auto taken = failedJoin(namesake, "s3cret");
    EXPECT_EQ(taken.code, ErrorCode::NickNameTaken);
    EXPECT_NE(taken.message.find("Host"), std::string::npos);

    ASSERT_TRUE(cluster.JoinRoom(guest, "vault", "s3cret"));
    // Members see a marker under this key and not the password itself.
    EXPECT_EQ(cluster.client(guest).currentRoom().customProperties().GetAs<std::string>("rPsw"), "*");

    ASSERT_TRUE(cluster.client(other).CreateRoom("vault").ok());
    ASSERT_TRUE(cluster.RunUntil([&] { return cluster.client(other).state() != ConnectionState::Joining; }));
    ASSERT_EQ(cluster.recorder(other).failures.size(), 2u);  // the specific callback, then OnOperationError
    EXPECT_EQ(cluster.recorder(other).failures[0].kind, "CreateRoomFailed");
    EXPECT_EQ(cluster.recorder(other).failures[0].code, ErrorCode::RoomAlreadyExists);
    EXPECT_EQ(cluster.recorder(other).failures[1].kind, "OperationError CreateRoom");

    // The password in the options serves for joining as well. The room exists, so this client
    // enters as the third player after Host and Guest, and no CreatedRoom is reported.
    RoomOptions typed;
    typed.password = "s3cret";
    ASSERT_TRUE(cluster.client(other).JoinOrCreateRoom("vault", typed).ok());
    ASSERT_TRUE(cluster.RunUntil([&] { return cluster.client(other).inRoom(); }));
    EXPECT_EQ(cluster.recorder(other).Count("CreatedRoom"), 0u);
    EXPECT_EQ(cluster.client(other).currentRoom().playerCount(), 3);
}

TEST(ClusterLobby, FriendsAnswerInRequestOrderAndLobbyComesBackAfterLeaving) {
    ClientCluster cluster;
    const size_t a = cluster.AddClient("A"), b = cluster.AddClient("B"), asker = cluster.AddClient("Asker");
    ASSERT_TRUE(cluster.ConnectAll());
    ASSERT_TRUE(cluster.CreateRoom(a, "den"));
    ASSERT_TRUE(cluster.ConnectToLobby(b));
    // The server is asked about one unknown user, one in a room and one in the lobby. The unknown
    // one still gets an entry, so answers can be matched to the request by position.
    ASSERT_TRUE(cluster.client(asker).FindFriends({"nobody", "A", "B"}).ok());
    ASSERT_TRUE(cluster.RunUntil([&] { return !cluster.client(asker).friendList().empty(); }));
    const std::vector<FriendInfo>& friends = cluster.client(asker).friendList();
    ASSERT_EQ(friends.size(), 3u);
    EXPECT_EQ(friends[0].userId, "nobody");
    EXPECT_FALSE(friends[0].isOnline);
    EXPECT_TRUE(friends[1].isOnline);
    EXPECT_TRUE(friends[1].isInRoom);
    EXPECT_EQ(friends[1].roomName, "den");
    EXPECT_TRUE(friends[2].isOnline);
    EXPECT_FALSE(friends[2].isInRoom);
    EXPECT_EQ(cluster.recorder(asker).Count("FriendList 3"), 1u);

    // Asking for the lobby while leaving a room: the client enters it as soon as it is out.
    ASSERT_TRUE(cluster.client(a).LeaveRoom().ok());
    // Accepted although the client is still leaving: the wish is kept and carried out once it is
    // out of the room.
    ASSERT_TRUE(cluster.client(a).JoinLobby().ok());
    ASSERT_TRUE(cluster.RunUntil([&] { return cluster.client(a).inLobby(); }));
    EXPECT_LT(cluster.recorder(a).IndexOf("LeftRoom"), cluster.recorder(a).IndexOf("JoinedLobby"));
}

}  // namespace
}  // namespace realtime
