// Remote-call targets, server ordering and refusal of bad calls between three clients.
#include <gtest/gtest.h>

#include "SceneTestContent.h"
#include "tests/support/net/NetHarness.h"

namespace {

using realtime::Network;
using realtime::NetworkPlayer;
using realtime::NetworkView;
using realtime::RpcTarget;
using scenetest::LogOf;

/// Three clients in a room on the Arena scene (scene view 1 "Manager" everywhere); client 0 is the master.
struct ThreeClients : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so rooms, logs and statistics start afresh
    // every time.
    hvtest::NetHarness net{{.clients = 3, .setupWorld = scenetest::RegisterContent}};

    // A failed ASSERT here makes GoogleTest skip the test body, so the tests may rely on the room
    // and the scene. The logs are cleared last, to keep lines from loading the scene out of the
    // comparisons.
    void SetUp() override {
        ASSERT_TRUE(net.JoinAll("room"));
        ASSERT_TRUE(net.LoadSceneEverywhere("Arena"));
        for (size_t i = 0; i < 3; ++i) LogOf(net.client(i)).lines.clear();
    }
    // Looks the view up with that client made current, so each client gets its own copy. The
    // result is dereferenced unchecked: the Arena must be loaded there.
    NetworkView& Manager(size_t client) {
        return *net.With(client, [] { return NetworkView::Find(1); });
    }
    std::vector<std::string> Marks(size_t client) { return LogOf(net.client(client)).With("manager:Mark"); }
    // Steps for a fixed time where a test must show that a call did not arrive, which cannot be
    // waited for with a condition.
    void Settle() { net.StepSeconds(0.3); }
};

struct TargetCase {
    const char* name;
    // A zero-based client index; the actor number is one higher, so sender 2 is logged as "from
    // 3".
    size_t sender;
    // Empty means that the call goes to the single player named below.
    std::optional<RpcTarget> target;
    int32_t player;          // the target player when target is empty
    std::vector<bool> runs;  // per client
};

TEST_F(ThreeClients, EachTargetReachesExactlyItsClients) {
    // The flags are in client order while player is an actor number: "one other player" sends to
    // player 3, which is client 2, so only the third flag is set.
    const std::vector<TargetCase> cases = {
            {"All from a non-master", 1, RpcTarget::All, 0, {true, true, true}},
            {"Others", 1, RpcTarget::Others, 0, {true, false, true}},
            {"MasterClient from a non-master", 2, RpcTarget::MasterClient, 0, {true, false, false}},
            {"MasterClient from the master", 0, RpcTarget::MasterClient, 0, {true, false, false}},
            {"one other player", 0, std::nullopt, 3, {false, false, true}},
            {"the local player", 1, std::nullopt, 2, {false, true, false}},
            {"AllBuffered", 2, RpcTarget::AllBuffered, 0, {true, true, true}},
            {"OthersBuffered", 2, RpcTarget::OthersBuffered, 0, {true, true, false}},
            {"AllViaServer", 1, RpcTarget::AllViaServer, 0, {true, true, true}},
            {"AllBufferedViaServer", 0, RpcTarget::AllBufferedViaServer, 0, {true, true, true}},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The clients stay in one room for all cases, so the lines of the previous case have to go
        // first.
        for (size_t i = 0; i < 3; ++i) LogOf(net.client(i)).lines.clear();
        net.With(c.sender, [&] {
            if (c.target)
                Manager(c.sender).RPC("Mark", *c.target, std::string(c.name));
            else
                Manager(c.sender).RPC("Mark", NetworkPlayer(c.player), std::string(c.name));
        });
        Settle();
        const std::string expected = fmt::format("manager:Mark {} from {}", c.name, c.sender + 1);
        // Comparing the full list catches a call that ran twice as well as one that ran on the
        // wrong client.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Marks(i), c.runs[i] ? std::vector<std::string>{expected} : std::vector<std::string>{})
                    << "client " << i;
    }
}

TEST_F(ThreeClients, AllRunsOnTheSenderInsideTheCallButViaServerWaitsForTheEcho) {
    net.Use(1);
    Manager(1).RPC("Mark", RpcTarget::All, "now");
    EXPECT_EQ(Marks(1), (std::vector<std::string>{"manager:Mark now from 2"})) << "before RPC returned";
    Manager(1).RPC("Mark", RpcTarget::AllViaServer, "later");
    // Still only the line of the first call. The second appears after the server has sent the call
    // back to its sender.
    EXPECT_EQ(Marks(1).size(), 1u) << "a via-server call does not run at send time";
    ASSERT_TRUE(net.RunUntil([&] { return Marks(1).size() == 2; }, 2.0));
    EXPECT_EQ(Marks(1).back(), "manager:Mark later from 2");
}

TEST_F(ThreeClients, ViaServerCallsRunInServerOrderOnEveryClientTheSendersIncluded) {
    // Every client sends in the same frame; the server's order is the one order every client sees.
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < 3; ++i)
            net.With(i, [&] { Manager(i).RPC("Mark", RpcTarget::AllViaServer, fmt::format("r{}c{}", round, i)); });
    // Three rounds from three clients make 9 calls, and each client must run all of them, its own
    // included.
    ASSERT_TRUE(
            net.RunUntil([&] { return Marks(0).size() == 9 && Marks(1).size() == 9 && Marks(2).size() == 9; }, 3.0));
    // The way the senders interleave is left open; what matters is that all three clients saw the
    // same order.
    EXPECT_EQ(Marks(0), Marks(1));
    EXPECT_EQ(Marks(0), Marks(2));
    // One sender's calls keep their order.
    std::vector<std::string> fromClient2;
    // The trailing space ends the client number, so the search matches "r0c2 from 3" and the other
    // two calls of client 2.
    for (const std::string& line : Marks(0))
        if (line.find("c2 ") != std::string::npos) fromClient2.push_back(line);
    EXPECT_EQ(fromClient2, (std::vector<std::string>{"manager:Mark r0c2 from 3", "manager:Mark r1c2 from 3",
                                                     "manager:Mark r2c2 from 3"}));
}

TEST_F(ThreeClients, TheReceiverLearnsTheServerStampedSenderAndSendTime) {
    struct Timed : realtime::NetworkBehaviour {
        // Registered in the constructor, so the name is known to the component as soon as it is
        // added to the view's object.
        Timed() { RegisterRpc("When", &Timed::When); }
        // The RPC is sent without arguments; the handler gets only the information about the
        // message.
        void When(const realtime::MessageInfo& info) {
            LogOf(engine::World::current())
                    .lines.push_back(fmt::format("when {} {:.2f} {}", info.sender.actorNumber(), info.sentServerTime,
                                                 info.view->viewID()));
        }
    };
    // A call is looked up by name among the components on the receiver's view, so each client
    // needs its own Timed.
    for (size_t i = 0; i < 3; ++i) net.With(i, [&] { Manager(i).gameObject().AddComponent<Timed>(); });
    // The clock is read on the sender right after the call, as the reference for the time that the
    // receiver reports.
    const double sentAt = net.With(2, [&] {
        Manager(2).RPC("When", RpcTarget::Others);
        return Network::time();
    });
    Settle();
    const auto lines = LogOf(net.client(0)).With("when");
    ASSERT_EQ(lines.size(), 1u);
    double stamped = 0;
    int sender = 0, view = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "when %d %lf %d", &sender, &stamped, &view), 3);
    EXPECT_EQ(sender, 3);
    EXPECT_EQ(view, 1);
    // Allows 0.1 seconds, which also covers the rounding to two decimals in the logged line.
    EXPECT_NEAR(stamped, sentAt, 0.1) << "the send time is on the server clock";
}

TEST_F(ThreeClients, BadRemoteCallsAreLoggedAndDroppedWithoutHarm) {
    struct Raw {
        const char* name;
        realtime::Value content;
        // Only a part of the logged text, so a case can leave out details such as the actor.
        const char* expectedLog;
    };
    using realtime::Hashtable;
    using realtime::Value;
    using realtime::ValueArray;
    const std::vector<Raw> cases = {
            {"unknown view", Value(Hashtable{{"v", 999}, {"m", "Mark"}, {"a", ValueArray{Value("x")}}}),
             "RPC 'Mark' from actor 2 for unknown view 999 dropped"},
            {"unknown name", Value(Hashtable{{"v", 1}, {"m", "Nope"}, {"a", ValueArray{}}}),
             "RPC 'Nope' on view 1 ('Manager') dropped: no component registers"},
            {"wrong type", Value(Hashtable{{"v", 1}, {"m", "Count"}, {"a", ValueArray{Value("seven")}}}),
             "RPC 'Count' on view 1 ('Manager') dropped: arguments (text) do not match the handler's (int32)"},
            {"not a table", Value(int32_t{5}), "malformed remote call from actor 2 dropped"},
            {"arguments not a list", Value(Hashtable{{"v", 1}, {"m", "Count"}, {"a", 3}}), "malformed remote call"},
    };
    for (const Raw& c : cases) {
        SCOPED_TRACE(c.name);
        // Two of the cases expect texts that begin alike, so a warning left from the earlier one
        // could satisfy the later one.
        net.client(0).logHistory().Clear();
        net.With(1, [&] {
            // Raises the event on the client directly, which lets content through that
            // Manager(1).RPC could not express, such as a bare number in place of the table.
            ASSERT_TRUE(Network::client().RaiseEvent(realtime::NetworkEventCodes::RemoteCall, c.content,
                                                     realtime::RaiseEventOptions::To(realtime::ReceiverGroup::Others)));
        });
        Settle();
        EXPECT_TRUE(net.client(0).logHistory().Contains(c.expectedLog, engine::LogLevel::Warning));
    }
    // Covers all the cases at once: no handler of the manager ran for any of them.
    EXPECT_TRUE(LogOf(net.client(0)).With("manager:").empty());
    net.With(1, [&] { Manager(1).RPC("Count", RpcTarget::Others, 7); });
    Settle();
    EXPECT_TRUE(LogOf(net.client(0)).Has("manager:Count 7")) << "the view still works";
    // At least one counted drop for each of the five cases.
    EXPECT_GE(net.net(0).stats().callsDropped, 5u);
}

TEST_F(ThreeClients, PlayersAreLookedUpInTheRoomAtEveryCall) {
    net.Use(1);
    EXPECT_EQ(Network::playerList(),
              (std::vector<NetworkPlayer>{NetworkPlayer(1), NetworkPlayer(2), NetworkPlayer(3)}));
    EXPECT_EQ(Network::otherPlayers(), (std::vector<NetworkPlayer>{NetworkPlayer(1), NetworkPlayer(3)}));
    EXPECT_EQ(Network::localPlayer(), NetworkPlayer(2));
    EXPECT_EQ(Network::masterClient(), NetworkPlayer(1));
    // The handle is taken once and kept. Later it shows the changed property and then the
    // departure, so its answers come from the room's present state and not from a copy.
    const NetworkPlayer third = Network::GetPlayer(3);
    EXPECT_EQ(third.NickName(), "Player3");
    EXPECT_FALSE(third.IsLocal());
    EXPECT_FALSE(third.IsMasterClient());
    EXPECT_TRUE(NetworkPlayer(1).IsMasterClient());
    EXPECT_EQ(Network::FindPlayerByNickName("Player3"), third);
    // Set by client 2 and awaited through the handle on client 1, so the change has to travel
    // through the server.
    net.With(2, [] { (void)Network::client().SetLocalPlayerProperties({{"Team", "Team1"}}); });
    ASSERT_TRUE(net.RunUntil([&] { return third.CustomProperties().GetAs<std::string>("Team") == "Team1"; }, 2.0));

    net.Disconnect(2);
    ASSERT_TRUE(net.RunUntil([&] { return !Network::GetPlayer(3); }, 3.0));
    EXPECT_EQ(third.NickName(), "") << "a player who left is a normal miss";
    EXPECT_FALSE(third.IsInRoom());
    EXPECT_TRUE(third.CustomProperties().empty());
}

TEST_F(ThreeClients, GameEventCodesOfTheNetworkingLayerAreRefused) {
    net.Use(0);
    // The facade refuses code 200 and accepts 106. The test of bad calls goes through
    // Network::client() instead, where the layer's own remote-call code is accepted.
    EXPECT_FALSE(Network::RaiseEvent(200, realtime::Value(1)).ok());
    EXPECT_TRUE(Network::RaiseEvent(106, realtime::Value(1)).ok());
}

TEST_F(ThreeClients, RemovedBufferedCallsOfAViewAreNotReplayed) {
    // Buffered calls on the scene view from two senders; the master removes them all.
    net.With(1, [&] { Manager(1).RPC("Count", RpcTarget::AllBuffered, 1); });
    net.With(2, [&] { Manager(2).RPC("Count", RpcTarget::AllBuffered, 2); });
    net.With(1, [&] { Manager(1).RPC("Mark", RpcTarget::AllBuffered, "kept?"); });
    // All three calls must be in the room's cache before the removal; one still on its way could
    // be stored after it and survive.
    Settle();
    // The master sent none of these calls, so this also shows that it may remove those of other
    // players.
    net.With(0, [&] { EXPECT_TRUE(Network::RemoveRPCs(Manager(0))); });
    net.With(1, [&] { Manager(1).RPC("Count", RpcTarget::AllBuffered, 3); });
    Settle();
    // Client 2 comes back as a newcomer (its own calls left with it anyway).
    net.Disconnect(2);
    net.StepSeconds(0.5);
    // Client 2 ran the earlier calls live, and those lines would look like replayed ones.
    LogOf(net.client(2)).lines.clear();
    ASSERT_TRUE(net.JoinRoom(2, "room"));
    net.StepSeconds(0.5);
    EXPECT_EQ(LogOf(net.client(2)).With("manager:"), (std::vector<std::string>{"manager:Count 3"}))
            << "only the call buffered after the removal";
}

}  // namespace
