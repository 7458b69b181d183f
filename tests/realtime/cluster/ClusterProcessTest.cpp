// The cluster end to end: a real redis-server and three hv-server processes on loopback, room clients over
// UDP. Skipped (with the reason) where redis-server is not installed.
#include <gtest/gtest.h>

#include "realtime/client/ClientFactory.h"
#include "realtime/client/ClientSession.h"
#include "realtime/client/chat/ChatClient.h"
#include "realtime/server/cluster/ClusterTicket.h"
#include "realtime/transport/EnetTransport.h"
#include "tests/realtime/cluster/ClusterRig.h"

namespace realtime {
namespace {

using cluster_testing::ClusterRig;
using cluster_testing::Players;

// Each test gets a fresh directory and three new server processes, because gtest builds a new
// fixture object for every test. Tests may therefore reuse room and player names and kill
// processes without affecting one another. Clients are driven from the test thread: nothing moves
// on them unless `players.RunUntil` or `players.Connect` is running.
class ClusterProcessTest : public ::testing::Test {
protected:
    // The order matters: the servers are given the directory's port on their command line, so it
    // has to be chosen and accepting connections before the first `StartServer`. A missing server
    // binary fails the test, while a directory that cannot start only skips it. In both cases
    // SetUp returns early and gtest does not run the test body.
    void SetUp() override {
        struct stat info {};
        ASSERT_EQ(::stat(cluster_testing::HvServerBinary().c_str(), &info), 0) << "hv-server is not built";
        std::string problem;
        if (!rig.StartDirectory(problem)) GTEST_SKIP() << "cluster tests skipped: " << problem;
        for (int i = 0; i < 3; ++i) rig.StartServer();
    }

    /// A client on server `index` that has created `room` there.
    RoomClient& Host(const std::string& nick, size_t index, const std::string& room) {
        // The reference stays valid when more players are added, because `Players` keeps its
        // clients behind `unique_ptr`: a growing vector moves the pointers, not the clients.
        RoomClient& client = players.Add(nick, *rig.servers[index]);
        // The helpers use EXPECT because gtest's ASSERT macros need a function returning void. A
        // failure here is reported, and the test goes on with the client as it is.
        EXPECT_TRUE(players.Connect(client)) << nick << " cannot reach server " << index;
        EXPECT_TRUE(client.CreateRoom(room).ok());
        EXPECT_TRUE(players.RunUntil([&] { return client.inRoom(); })) << nick << " did not get " << room;
        return client;
    }

    /// A client in the lobby of server `index`.
    RoomClient& Browser(const std::string& nick, size_t index) {
        RoomClient& client = players.Add(nick, *rig.servers[index]);
        EXPECT_TRUE(players.Connect(client));
        EXPECT_TRUE(client.JoinLobby().ok());
        EXPECT_TRUE(players.RunUntil([&] { return client.state() == ConnectionState::ConnectedToLobby; }));
        return client;
    }

    // `rig` is declared before `players`, so it is destroyed after it: the clients go while their
    // servers are still running.
    ClusterRig rig;
    Players players;
};

TEST_F(ClusterProcessTest, OneLobbyListsTheRoomsOfEveryServerAndForgetsAKilledOne) {
    Host("Ann", 0, "arena-0");
    Host("Bob", 1, "arena-1");
    Host("Cid", 2, "arena-2");
    RoomClient& dan = Browser("Dan", 0);
    ASSERT_TRUE(players.RunUntil([&] {
        return players.Lists(dan, "arena-0") && players.Lists(dan, "arena-1") && players.Lists(dan, "arena-2");
    })) << "the lobby of server 0 lists "
        << dan.roomList().size() << " rooms";

    // Server 2 dies without a word: its room leaves the lobby once its heartbeat expires.
    rig.servers[2]->process.Kill();
    // The limit works out as 4.0 * 1000 / 1000 = 4 seconds, four times the directory's
    // time-to-live, which leaves room for the expiry and for the lobby update that follows it.
    ASSERT_TRUE(
            players.RunUntil([&] { return !players.Lists(dan, "arena-2"); }, 4.0 * ClusterRig::DirectoryTtlMs / 1000))
            << "the killed server's room is still listed";
    // Only the dead server's room may go. An emptied list would also satisfy the wait above, so
    // the other two rooms are checked separately.
    EXPECT_TRUE(players.Lists(dan, "arena-0"));
    EXPECT_TRUE(players.Lists(dan, "arena-1"));
}

TEST_F(ClusterProcessTest, AJoinForAnotherServersRoomIsRedirectedAndPlayedThere) {
    RoomClient& bob = Host("Bob", 1, "arena-1");
    RoomClient& dan = Browser("Dan", 0);
    ASSERT_TRUE(players.RunUntil([&] { return players.Lists(dan, "arena-1"); }));

    ASSERT_TRUE(dan.JoinRoom("arena-1").ok());
    // Both ends are awaited: Dan being in a room does not yet mean that Bob's client has processed
    // the arrival.
    ASSERT_TRUE(players.RunUntil([&] { return dan.inRoom() && bob.currentRoom().playerCount() == 2; }));
    EXPECT_EQ(dan.currentRoom().name(), "arena-1");
    // Bob created the room and is actor 1, so the next player in is actor 2. The sender checks
    // further down rely on the same numbers.
    EXPECT_EQ(dan.localPlayer().actorNumber, 2);
    // The game saw one join: no disconnect, no second connect.
    EXPECT_EQ(players.saw(dan).Count("JoinedRoom"), 1u);
    EXPECT_TRUE(players.saw(dan).disconnects.empty());
    EXPECT_EQ(players.saw(dan).Count("ConnectedToMaster"), 1u);

    // `ReceiverGroup::Others` leaves out the sender, so the first event each recorder holds is the
    // one the other player raised: code 7 at Bob, code 8 at Dan.
    ASSERT_TRUE(dan.RaiseEvent(7, Value(int32_t{42}), RaiseEventOptions::To(ReceiverGroup::Others)).ok());
    ASSERT_TRUE(bob.RaiseEvent(8, Value(std::string("hi")), RaiseEventOptions::To(ReceiverGroup::Others)).ok());
    ASSERT_TRUE(players.RunUntil([&] { return !players.saw(bob).events.empty() && !players.saw(dan).events.empty(); }));
    EXPECT_EQ(players.saw(bob).events[0].code, 7);
    EXPECT_EQ(players.saw(bob).events[0].senderActor, 2);
    EXPECT_EQ(players.saw(dan).events[0].code, 8);
    EXPECT_EQ(players.saw(dan).events[0].senderActor, 1);
}

TEST_F(ClusterProcessTest, ARandomJoinFindsARoomOnAnotherServer) {
    RoomClient& cid = Host("Cid", 2, "arena-2");
    RoomClient& dan = Browser("Dan", 0);
    // The room has to be visible from server 0 before the random join, or there might be nothing
    // to pick. As it is the only room in the cluster, the name check below is exact.
    ASSERT_TRUE(players.RunUntil([&] { return players.Lists(dan, "arena-2"); }));
    ASSERT_TRUE(dan.JoinRandomRoom().ok());
    ASSERT_TRUE(players.RunUntil([&] { return dan.inRoom() && cid.currentRoom().playerCount() == 2; }));
    EXPECT_EQ(dan.currentRoom().name(), "arena-2");
}

TEST_F(ClusterProcessTest, ARoomNameIsTakenOnceAcrossTheCluster) {
    // Listed already: refused at once.
    Host("Ann", 0, "arena-0");
    RoomClient& bob = players.Add("Bob", *rig.servers[1]);
    ASSERT_TRUE(players.Connect(bob));
    // The create is issued from inside the wait condition, which runs about once a millisecond.
    // The state check holds back a new request unless the client is back on the master, and the
    // failure check stops asking once a refusal is recorded.
    ASSERT_TRUE(players.RunUntil([&] {
        if (bob.state() == ConnectionState::ConnectedToMaster && players.saw(bob).failures.empty())
            (void)bob.CreateRoom("arena-0");
        return !players.saw(bob).failures.empty();
    }));
    EXPECT_EQ(players.saw(bob).failures[0].code, ErrorCode::RoomAlreadyExists);
    EXPECT_FALSE(bob.inRoom());

    // Asked for on two servers at once, before either lists it: the directory's claim lets one have it.
    RoomClient& cid = players.Add("Cid", *rig.servers[1]);
    RoomClient& eve = players.Add("Eve", *rig.servers[2]);
    ASSERT_TRUE(players.Connect(cid) && players.Connect(eve));
    // No client is serviced between these two calls, so neither can have seen an answer when the
    // second create is asked for.
    ASSERT_TRUE(cid.CreateRoom("contested").ok());
    ASSERT_TRUE(eve.CreateRoom("contested").ok());
    // Waits until each client has an outcome, a room or a failure. Stopping at the first outcome
    // would leave the other client undecided when they are compared.
    ASSERT_TRUE(players.RunUntil([&] {
        return (cid.inRoom() || !players.saw(cid).failures.empty()) &&
               (eve.inRoom() || !players.saw(eve).failures.empty());
    }));
    // With two booleans, "not equal" means exactly one is in the room; two winners and two losers
    // both fail here.
    EXPECT_NE(cid.inRoom(), eve.inRoom());
    const auto& loser = cid.inRoom() ? players.saw(eve) : players.saw(cid);
    ASSERT_FALSE(loser.failures.empty());
    EXPECT_EQ(loser.failures[0].code, ErrorCode::RoomAlreadyExists);
}

TEST_F(ClusterProcessTest, WithoutTheDirectoryAServerKeepsServingItsRoomsAndRefusesNewOnes) {
    RoomClient& ann = Host("Ann", 0, "arena-0");
    // The directory is killed only after Ann's room exists, since creating a room needs a claim in
    // it. Bob then joins on the same server, so his join needs no redirect.
    rig.KillDirectory();
    RoomClient& bob = players.Add("Bob", *rig.servers[0]);
    ASSERT_TRUE(players.Connect(bob));
    ASSERT_TRUE(bob.JoinRoom("arena-0").ok());
    ASSERT_TRUE(players.RunUntil([&] { return bob.inRoom() && ann.currentRoom().playerCount() == 2; }));
    ASSERT_TRUE(bob.RaiseEvent(9, Value(int32_t{1}), RaiseEventOptions::To(ReceiverGroup::Others)).ok());
    ASSERT_TRUE(players.RunUntil([&] { return !players.saw(ann).events.empty(); }));

    // A new name cannot be claimed: refused, and the server stays up.
    RoomClient& cid = players.Add("Cid", *rig.servers[0]);
    ASSERT_TRUE(players.Connect(cid));
    ASSERT_TRUE(cid.CreateRoom("arena-new").ok());
    ASSERT_TRUE(players.RunUntil([&] { return !players.saw(cid).failures.empty(); }));
    // The refusal arrives as `Timeout`, not `RoomAlreadyExists`: the name is not known to be
    // taken, the claim just went unanswered.
    EXPECT_EQ(players.saw(cid).failures[0].code, ErrorCode::Timeout);
    EXPECT_TRUE(rig.servers[0]->process.running());
}

TEST_F(ClusterProcessTest, FriendsAreFoundOnEveryServer) {
    Host("Bob", 1, "arena-1");
    RoomClient& cid = players.Add("Cid", *rig.servers[2]);
    RoomClient& dan = players.Add("Dan", *rig.servers[0]);
    ASSERT_TRUE(players.Connect(cid) && players.Connect(dan));
    // Gives a null pointer while the id is not in Dan's list, as before the first answer. The wait
    // looks the entries up again on every pass, so it does not keep pointers across a list update.
    auto friendNamed = [&](const std::string& id) -> const FriendInfo* {
        for (const FriendInfo& info : dan.friendList())
            if (info.userId == id) return &info;
        return nullptr;
    };
    // Presence reaches the directory with each server's next heartbeat: ask (a tenth of a second apart) until
    // it is there.
    double nextAsk = 0.0;
    ASSERT_TRUE(players.RunUntil([&] {
        const FriendInfo* bob = friendNamed("Bob");
        const FriendInfo* cidInfo = friendNamed("Cid");
        // Bob must be in a room but Cid merely online, because Cid never enters one. Waiting for
        // Bob alone could end before server 2 has reported Cid.
        if (bob && bob->isInRoom && cidInfo && cidInfo->isOnline) return true;
        // Starting `nextAsk` at 0 makes the first request go out at once. Without the throttle a
        // request would be sent on nearly every pass, about one per millisecond.
        if (cluster_testing::WallSeconds() >= nextAsk) {
            nextAsk = cluster_testing::WallSeconds() + 0.1;
            (void)dan.FindFriends({"Bob", "Cid", "Nobody"});
        }
        return false;
    }));
    EXPECT_EQ(friendNamed("Bob")->roomName, "arena-1");
    EXPECT_FALSE(friendNamed("Cid")->isInRoom);
    EXPECT_FALSE(friendNamed("Nobody")->isOnline);
}

/// Records the public messages a chat client gets.
struct ChatRecorder : ChatListener {
    void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>& results) override {
        // Looking at the first result is enough because each client subscribes to one channel; an
        // empty answer counts as not subscribed.
        subscribed = !results.empty() && results[0];
    }
    void OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                       const std::vector<Value>& messages) override {
        // `senders` and `messages` run in parallel, so one index serves both. Each entry becomes
        // one line, such as `global chatter0 "gg"`, with the quotes coming from `Value::ToString`.
        for (size_t i = 0; i < senders.size(); ++i)
            got.push_back(channel + " " + senders[i] + " " + messages[i].ToString());
    }
    bool subscribed = false;
    std::vector<std::string> got;
};

TEST_F(ClusterProcessTest, APublicChatChannelSpansServers) {
    std::vector<std::unique_ptr<ChatClient>> chats;
    std::vector<std::unique_ptr<ChatRecorder>> recorders;
    // The index picks both the server and the user id, so chatter0 talks to server 0 and chatter1
    // to server 1, each on that server's separate chat port.
    for (size_t i : {0u, 1u}) {
        ChatClientSettings settings("chatter" + std::to_string(i), "Chatter", "cluster",
                                    "127.0.0.1:" + std::to_string(rig.servers[i]->chatPort));
        chats.push_back(std::make_unique<ChatClient>(
                settings, std::make_unique<EnetClientTransport>(ClientTransportConfig(ClientSettings{}))));
        recorders.push_back(std::make_unique<ChatRecorder>());
        chats.back()->AddListener(recorders.back().get());
    }
    auto service = [&] {
        for (auto& chat : chats) chat->Service(cluster_testing::WallSeconds());
    };
    // A server may still be starting, so connecting is tried up to ten times with 2 seconds for
    // each, about 20 seconds at most. Clients already connected are left alone, and the assertion
    // after the loop decides the outcome.
    for (int attempt = 0; attempt < 10 && !(chats[0]->isConnected() && chats[1]->isConnected()); ++attempt) {
        for (auto& chat : chats)
            if (!chat->isConnected()) (void)chat->Connect();
        cluster_testing::WaitFor([&] { return chats[0]->isConnected() && chats[1]->isConnected(); }, service, 2.0);
    }
    ASSERT_TRUE(chats[0]->isConnected() && chats[1]->isConnected());
    for (auto& chat : chats) ASSERT_TRUE(chat->Subscribe({"global"}).ok());
    ASSERT_TRUE(
            cluster_testing::WaitFor([&] { return recorders[0]->subscribed && recorders[1]->subscribed; }, service));

    // The relay's subscription may still be on its way: say it again until it arrives.
    double nextSay = 0.0;
    // The second argument is the step `WaitFor` runs on each pass. It services both clients every
    // time, and the early return skips only the publishing, which happens at most every 0.25
    // seconds.
    ASSERT_TRUE(cluster_testing::WaitFor([&] { return !recorders[1]->got.empty(); },
                                         [&] {
                                             service();
                                             if (cluster_testing::WallSeconds() < nextSay) return;
                                             nextSay = cluster_testing::WallSeconds() + 0.25;
                                             (void)chats[0]->PublishMessage("global", Value(std::string("gg")));
                                         }));
    // Only the first entry is compared, because the same message may have been published several
    // times before one came through.
    EXPECT_EQ(recorders[1]->got[0], "global chatter0 \"gg\"");
    EXPECT_EQ(recorders[0]->got[0], "global chatter0 \"gg\"") << "the writer's own server delivers it once";
}

TEST_F(ClusterProcessTest, ALobbyPlacesCreatesOnARoomServer) {
    // SetUp has already started servers 0 to 2 with the role "both", so the lobby server gets
    // index 3, which the next line uses directly. Those earlier servers are the ones that can host
    // the rooms.
    RoomClient& lobbyGuest = players.Add("Lia", *rig.servers[rig.StartServer("lobby")]);
    RoomClient& mate = players.Add("Max", *rig.servers[3]);
    ASSERT_TRUE(players.Connect(lobbyGuest) && players.Connect(mate));
    // Until the lobby's first read of the directory it knows no room server and refuses.
    ASSERT_TRUE(players.RunUntil([&] {
        // A refused create is simply asked again once the client is back on the master. The
        // `CreatedRoom` count below shows that repeated requests still end in one creation.
        if (lobbyGuest.state() == ConnectionState::ConnectedToMaster) (void)lobbyGuest.CreateRoom("placed");
        return lobbyGuest.inRoom();
    }));
    EXPECT_EQ(lobbyGuest.currentRoom().name(), "placed");
    EXPECT_EQ(players.saw(lobbyGuest).Count("CreatedRoom"), 1u);

    // A name the room server chooses, and a join of the placed room through the lobby.
    ASSERT_TRUE(mate.CreateRoom("").ok());
    ASSERT_TRUE(players.RunUntil([&] { return mate.inRoom(); }));
    // Max asked with an empty name, so a name that is not empty must have been supplied by the
    // server side.
    EXPECT_FALSE(mate.currentRoom().name().empty());
    ASSERT_TRUE(mate.LeaveRoom().ok());
    ASSERT_TRUE(players.RunUntil([&] { return mate.state() == ConnectionState::ConnectedToMaster; }));
}

/// A bare room-service session that speaks the messages a test chooses.
class RawSession : public ClientSessionListener {
public:
    // Passes itself as listener while still being constructed, which works because `received` and
    // `lost` are declared before `m_session` and so already exist. The user id "raw" and version
    // "cluster" must match the claims of the good ticket in the test below.
    explicit RawSession(const std::string& address)
            : m_session(ClientSessionConfig{},
                        std::make_unique<EnetClientTransport>(ClientTransportConfig(ClientSettings{})), nullptr,
                        *this) {
        Connect connect;
        connect.appVersion = "cluster";
        connect.nickName = "Raw";
        connect.userId = "raw";
        (void)m_session.Start(cluster_testing::WallSeconds(), address, connect);
    }
    void OnSessionMessage(AnyMessage& message) override {
        // The session counts as accepted only after `Accept` is called with the server's time. A
        // refused connect is just recorded, so `accepted()` stays false.
        if (const auto* result = std::get_if<ConnectResult>(&message); result && result->result == ErrorCode::Ok)
            m_session.Accept(result->serverTime);
        received.push_back(message);
    }
    void OnSessionLost(ClientDisconnectCause) override { lost = true; }
    void Service() { m_session.Service(cluster_testing::WallSeconds()); }
    bool accepted() const { return m_session.isAccepted(); }
    Result<void> Send(const AnyMessage& message) { return m_session.Send(message); }
    /// The last OperationError, if any.
    std::optional<OperationError> LastError() const {
        // Searches from the newest message backwards, so an earlier error does not hide a later
        // one.
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (const auto* error = std::get_if<OperationError>(&*it)) return *error;
        return std::nullopt;
    }
    bool Joined() const {
        for (const AnyMessage& message : received)
            if (std::holds_alternative<RoomJoined>(message)) return true;
        return false;
    }

    std::vector<AnyMessage> received;
    bool lost = false;

private:
    // Declared last, so it is destroyed first, while the fields its callbacks write to still
    // exist.
    ClientSession m_session;
};

TEST_F(ClusterProcessTest, TheRoomServerRefusesForgedExpiredReusedAndMisdirectedTickets) {
    // The room must really exist on server 1; otherwise the joins could fail for a reason
    // unrelated to their tickets.
    Host("Bob", 1, "arena-1");
    const std::string address = rig.servers[1]->address();
    // Built from the secret the servers read from their file, so tickets issued here verify there.
    // The other key comes from a different secret and serves only the forged case.
    auto key = TicketKey::FromSecret(rig.secret.secret);
    auto otherKey = TicketKey::FromSecret(std::string(40, 'x'));
    ASSERT_TRUE(key && otherKey);
    // Expiry is judged in another process, so it is given in system clock milliseconds rather than
    // on the steady clock the waits use.
    const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
    // Leaves the expiry, server and user open; version and room are fixed. Each case can then
    // differ from the good ticket in a single point.
    auto claims = [&](int64_t expiresAt, std::string server, std::string user) {
        return TicketClaims{std::move(user), "cluster", "arena-1", std::move(server), expiresAt, {}};
    };
    // Issued once and kept, because the "good" and "reused" cases must present the identical
    // string.
    const std::string good = ClusterTicket::Issue(claims(now + 60'000, address, "raw"), *key);

    struct Case {
        const char* what;
        std::string ticket;
        bool joins;
    };
    // The order is part of the test: "reused" fails only because "good" redeemed the same ticket
    // just before it. The expired one lies 1 millisecond in the past, the others 60,000 ahead.
    const std::vector<Case> cases{
            {"forged", ClusterTicket::Issue(claims(now + 60'000, address, "raw"), *otherKey), false},
            {"expired", ClusterTicket::Issue(claims(now - 1, address, "raw"), *key), false},
            {"for another server", ClusterTicket::Issue(claims(now + 60'000, "127.0.0.1:1", "raw"), *key), false},
            {"for another user", ClusterTicket::Issue(claims(now + 60'000, address, "bob"), *key), false},
            {"good", good, true},
            {"reused", good, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own connection, so nothing redeemed on one session carries over to
        // the next.
        RawSession raw(address);
        // Also ends when the session is lost, so a dropped connection fails at the next assertion
        // instead of using up the whole time-out.
        ASSERT_TRUE(cluster_testing::WaitFor([&] { return raw.accepted() || raw.lost; }, [&] { raw.Service(); }));
        ASSERT_TRUE(raw.accepted());
        // The ticket goes ahead of the join that depends on it. `ok()` covers only the sending;
        // the server's verdict comes back later as `RoomJoined` or `OperationError`.
        ASSERT_TRUE(raw.Send(RedeemTicket{c.ticket}).ok());
        ASSERT_TRUE(raw.Send(JoinRoom{"arena-1", "", false, {}}).ok());
        ASSERT_TRUE(cluster_testing::WaitFor([&] { return raw.Joined() || raw.LastError().has_value(); },
                                             [&] { raw.Service(); }));
        EXPECT_EQ(raw.Joined(), c.joins);
        if (!c.joins) {
            EXPECT_EQ(raw.LastError()->code, ErrorCode::NotAuthenticated);
            // The refusal is expected to name the join, not the redeeming: a bad ticket shows up
            // when the room is asked for.
            EXPECT_EQ(raw.LastError()->operation, MessageType::JoinRoom);
        }
    }
}

}  // namespace
}  // namespace realtime
