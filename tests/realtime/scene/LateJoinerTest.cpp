// Late joiners, networked destroy and leaver clean-up over the embedded server.
#include <gtest/gtest.h>

#include "SceneTestContent.h"
#include "tests/support/net/NetHarness.h"

namespace {

using realtime::Network;
using realtime::NetworkView;
using realtime::RpcTarget;
using scenetest::Identity;
using scenetest::LogOf;
using scenetest::Probe;


/// Sends a call to a newcomer from inside the PlayerEnteredRoom callback: live traffic after the join.
struct GreetNewcomers : realtime::ClientListener {
    int32_t viewID = 0;
    void OnPlayerEnteredRoom(const realtime::Player& player) override {
        if (NetworkView* view = NetworkView::Find(viewID))
            view->RPC("Mark", realtime::NetworkPlayer(player.actorNumber), "live");
    }
};

// Client indexes start at 0 and actor numbers at 1: client 0 is actor 1 and its first view is
// 1001, client 1 is actor 2 and starts at 2001. These two fill the room's cache with interleaved
// creations and calls, then client 2 joins and its log must show the same order.
TEST(LateJoiner, GetsCachedInstantiationsAndBufferedCallsInOrderBeforeLiveTraffic) {
    // Declared before the harness so that it is destroyed after it: client 0 holds its address
    // from AddCallbackTarget on, and a failed ASSERT returns before RemoveCallbackTarget is
    // reached.
    GreetNewcomers greeter;
    hvtest::NetHarness net({.clients = 3, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.ConnectAll());
    ASSERT_TRUE(net.CreateRoom(0, "room"));
    // Client 2 is connected but stays outside the room for now, so whatever is sent before its own
    // join can reach it only from the cache.
    ASSERT_TRUE(net.JoinRoom(1, "room"));

    net.Use(0);
    engine::GameObject* a = Network::Instantiate("Probe", {1, 0, 0}, Identity);
    ASSERT_NE(a, nullptr);
    NetworkView& viewA = *a->GetComponent<NetworkView>();
    EXPECT_EQ(viewA.viewID(), 1001);
    viewA.RPC("Mark", RpcTarget::AllBuffered, "a1");
    viewA.RPC("Mark", RpcTarget::All, "unbuffered");
    net.Step(3);

    net.Use(1);
    engine::GameObject* b = Network::Instantiate("Probe", {2, 0, 0}, Identity);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetComponent<NetworkView>()->viewID(), 2001);
    b->GetComponent<NetworkView>()->RPC("Mark", RpcTarget::OthersBuffered, "b1");
    net.Step(3);
    net.Use(0);
    // Sent after the steps that followed b1, so it lands behind b1 in the cache although it
    // belongs to the earlier view: the replay follows the order of sending and is not grouped by
    // view.
    viewA.RPC("Mark", RpcTarget::AllBufferedViaServer, "a2");
    greeter.viewID = viewA.viewID();
    // Added only now, with client 1 already in the room, so the one arrival it reacts to is client
    // 2's.
    Network::AddCallbackTarget(&greeter);
    net.Step(3);

    ASSERT_TRUE(net.JoinRoom(2, "room"));
    // The live call is expected last, so once it is logged the rest of the list must be there too
    // and can be compared as a whole.
    ASSERT_TRUE(net.RunUntil([&] { return LogOf(net.client(2)).Has("probe:Mark live from 1"); }, 3.0));
    // Each Awake comes before the calls on its view, and both Start lines come after a2: the whole
    // cached backlog is handled before either new object starts. The live call, sent in answer to
    // the join, comes behind all of it.
    EXPECT_EQ(
            LogOf(net.client(2)).With("probe:"),
            (std::vector<std::string>{"probe:Awake view=1001 mine=0 owner=1", "probe:Mark a1 from 1",
                                      "probe:Awake view=2001 mine=0 owner=2", "probe:Mark b1 from 2",
                                      "probe:Mark a2 from 1", "probe:Start", "probe:Start", "probe:Mark live from 1"}));
    EXPECT_FALSE(LogOf(net.client(2)).Has("probe:Mark unbuffered from 1"));
    // The creator's own copy saw its creation as its own.
    EXPECT_TRUE(LogOf(net.client(0)).Has("probe:Awake view=1001 mine=1 owner=1"));
    net.With(0, [&] { Network::RemoveCallbackTarget(&greeter); });
}

// The test sends no call itself. The born line comes from the Announcer while it is being created
// on client 0, before Instantiate has returned, and must still reach client 1 behind the creation
// it depends on.
TEST(NetworkInstantiate, CallsSentFromCreationHooksArriveAfterTheObject) {
    hvtest::NetHarness net({.clients = 2, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.JoinAll("room"));
    net.Use(0);
    engine::GameObject* object = Network::Instantiate("Announcer", {4, 5, 6}, engine::Quaternion::Euler(0, 90, 0));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->GetComponent<NetworkView>()->isMine()) << "returned at once, owned by the caller";
    ASSERT_TRUE(net.RunUntil([&] { return LogOf(net.client(1)).Has("announcer:Mark born from 1"); }, 2.0));
    const auto& log = LogOf(net.client(1));
    EXPECT_LT(log.IndexOf("announcer:Awake view=1001 mine=0 owner=1"), log.IndexOf("announcer:Mark born from 1"));
    auto* copy = net.Find<scenetest::Probe>(1).front();
    EXPECT_EQ(copy->transform().position(), (engine::Vector3{4, 5, 6}));
    EXPECT_LT(engine::Quaternion::Angle(copy->transform().rotation(), engine::Quaternion::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(copy->networkView()->creatorActorNumber(), 1);
    EXPECT_FALSE(copy->networkView()->isSceneView());
}

TEST(NetworkInstantiate, RefusesUnknownTemplatesAndIdsOutsideTheSendersRange) {
    hvtest::NetHarness net({.clients = 2, .setupWorld = scenetest::RegisterContent});
    net.Use(0);
    EXPECT_EQ(Network::Instantiate("Probe", {}, Identity), nullptr) << "not in a room";
    ASSERT_TRUE(net.JoinAll("room"));
    EXPECT_EQ(Network::Instantiate("NoSuchTemplate", {}, Identity), nullptr);
    net.Use(1);
    EXPECT_EQ(Network::InstantiateRoomObject("Probe", {}, Identity), nullptr) << "room objects are the master's";
    // A forged instantiation claiming actor 1's ids, sent by actor 2.
    realtime::Hashtable forged{{"v", 1005},
                               {"n", "Probe"},
                               {"p", realtime::Vector3{}},
                               {"r", realtime::Quaternion{}},
                               {"ids", std::vector<int32_t>{1005}},
                               {"g", uint8_t{0}},
                               {"room", false}};
    // RaiseEvent bypasses the checks in Instantiate, so the refusal has to come from the receiver,
    // which judges the ids by the sender: client 1 is actor 2, whose ids start at 2001, and 1005
    // lies in actor 1's range.
    ASSERT_TRUE(Network::client().RaiseEvent(realtime::NetworkEventCodes::Instantiate, realtime::Value(forged),
                                             realtime::RaiseEventOptions::To(realtime::ReceiverGroup::Others)));
    net.StepSeconds(0.3);
    EXPECT_EQ(net.Count<Probe>(0), 0u);
    EXPECT_TRUE(net.client(0).logHistory().Contains("view id 1005 is outside the sender's range",
                                                    engine::LogLevel::Warning));
    // Only the received event counts. Client 0 also got null twice from its own Instantiate calls
    // above, and those are not in this figure.
    EXPECT_EQ(net.net(0).stats().instantiationsRefused, 1u);
}

TEST(NetworkDestroy, RemovesTheObjectAndItsCachedCallsEverywhere) {
    hvtest::NetHarness net({.clients = 3, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.ConnectAll());
    ASSERT_TRUE(net.CreateRoom(0, "room"));
    ASSERT_TRUE(net.JoinRoom(1, "room"));
    net.Use(0);
    engine::GameObject* kept = Network::Instantiate("Probe", {}, Identity);
    engine::GameObject* doomed = Network::Instantiate("Probe", {}, Identity);
    ASSERT_TRUE(kept && doomed);
    const int32_t keptId = kept->GetComponent<NetworkView>()->viewID();
    const int32_t doomedId = doomed->GetComponent<NetworkView>()->viewID();
    kept->GetComponent<NetworkView>()->RPC("Count", RpcTarget::AllBuffered, 1);
    doomed->GetComponent<NetworkView>()->RPC("Count", RpcTarget::AllBuffered, 2);
    // Client 1 must hold the object first; otherwise the wait for its disappearance below would be
    // met before it had ever arrived.
    ASSERT_TRUE(net.RunUntil([&] { return net.With(1, [&] { return NetworkView::Find(doomedId) != nullptr; }); }, 2.0));

    EXPECT_TRUE(Network::Destroy(*doomed));
    EXPECT_EQ(NetworkView::Find(doomedId), nullptr) << "gone from the registry at once";
    ASSERT_TRUE(net.RunUntil([&] { return net.With(1, [&] { return NetworkView::Find(doomedId) == nullptr; }); }, 2.0));
    net.Step(2);
    EXPECT_EQ(net.Count<Probe>(0), 1u);
    EXPECT_EQ(net.Count<Probe>(1), 1u);

    ASSERT_TRUE(net.JoinRoom(2, "room"));
    net.StepSeconds(0.5);
    EXPECT_EQ(net.Count<Probe>(2), 1u) << "a later joiner never sees the destroyed object";
    EXPECT_TRUE(net.With(2, [&] { return NetworkView::Find(keptId) != nullptr; }));
    // Count 1 belongs to the kept object. A leftover Count 2 would find no view to run on, which
    // is why the next check looks for the warning as well.
    EXPECT_EQ(LogOf(net.client(2)).With("probe:Count"), (std::vector<std::string>{"probe:Count 1"}));
    EXPECT_FALSE(net.client(2).logHistory().Contains("unknown view", engine::LogLevel::Warning))
            << "nor any buffered call of it";
}

TEST(NetworkDestroy, LeavesAChildThatWasDetachedBefore) {
    hvtest::NetHarness net({.clients = 2, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.JoinAll("room"));
    net.Use(0);
    engine::GameObject* root = Network::Instantiate("Nested", {}, Identity);
    ASSERT_NE(root, nullptr);
    const int32_t rootId = root->GetComponent<NetworkView>()->viewID();
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<Probe>(1) == 2; }, 2.0));

    // The owner detaches the limb (a ragdoll part, say) before destroying the body; the copy does not.
    engine::GameObject& limb = root->transform().GetChild(0)->gameObject();
    // Reparenting is local to client 0, so the two sides disagree about what the root contains,
    // and each destroys its own hierarchy: client 1 drops both Probes, while client 0 keeps the
    // limb's.
    limb.transform().SetParent(nullptr);
    engine::Ref<engine::GameObject> limbRef(limb);
    ASSERT_TRUE(Network::Destroy(*root));
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<Probe>(1) == 0; }, 2.0));
    EXPECT_TRUE(limbRef) << "the detached child survives where it was detached";
    EXPECT_EQ(net.Count<Probe>(0), 1u);
    EXPECT_EQ(net.With(0, [&] { return NetworkView::Find(rootId); }), nullptr);
}

TEST(NetworkDestroy, AChildDestroyedOnItsOwnStaysGoneForLaterJoiners) {
    hvtest::NetHarness net({.clients = 3, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.ConnectAll());
    ASSERT_TRUE(net.CreateRoom(0, "room"));
    net.Use(0);
    engine::GameObject* root = Network::Instantiate("Nested", {}, Identity);
    ASSERT_NE(root, nullptr);
    const int32_t rootId = root->GetComponent<NetworkView>()->viewID();
    engine::GameObject& limb = root->transform().GetChild(0)->gameObject();
    const int32_t limbId = limb.GetComponent<NetworkView>()->viewID();
    ASSERT_NE(limbId, rootId);
    ASSERT_TRUE(Network::Destroy(limb));
    // The destroy has to reach the room before the next client joins, or the joiner would see it
    // as live traffic and not through the cache.
    net.Step(3);

    // The cached creation still builds root and limb; the cached destroy that follows takes the
    // limb away again, leaving one Probe of two.
    ASSERT_TRUE(net.JoinRoom(1, "room"));
    net.StepSeconds(0.5);
    EXPECT_TRUE(net.With(1, [&] { return NetworkView::Find(rootId) != nullptr; }));
    EXPECT_EQ(net.With(1, [&] { return NetworkView::Find(limbId); }), nullptr) << "the limb does not come back";
    EXPECT_EQ(net.Count<Probe>(1), 1u);

    // The root's destroy takes the limb's cached destroy with it: a later joiner hears of neither.
    ASSERT_TRUE(Network::Destroy(*root));
    net.Step(3);
    ASSERT_TRUE(net.JoinRoom(2, "room"));
    net.StepSeconds(0.5);
    EXPECT_EQ(net.Count<Probe>(2), 0u);
    // A destroy left in the cache after its creation was removed would be logged by client 2 under
    // this text.
    EXPECT_FALSE(net.client(2).logHistory().Contains("destroy of unknown view"));
}

// Client 1, actor 2, owns the object, client 2, actor 3, is an outsider and client 0 is the
// master. The outsider is tried first through Destroy, which is stopped on its own side, and then
// with a raw event, which the receivers have to reject.
TEST(NetworkDestroy, OnlyTheOwnerOrTheMasterDestroysAnObject) {
    hvtest::NetHarness net({.clients = 3, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.JoinAll("room"));
    net.Use(1);
    engine::GameObject* object = Network::Instantiate("Probe", {}, Identity);
    ASSERT_NE(object, nullptr);
    const int32_t id = object->GetComponent<NetworkView>()->viewID();
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<Probe>(2) == 1; }, 2.0));

    net.Use(2);
    EXPECT_FALSE(Network::Destroy(NetworkView::Find(id)->gameObject()));
    EXPECT_TRUE(net.client(2).logHistory().Contains("belongs to actor 2", engine::LogLevel::Error));
    // The same, forged on the wire: every other client drops it.
    ASSERT_TRUE(Network::client().RaiseEvent(realtime::NetworkEventCodes::Destroy,
                                             realtime::Value(realtime::Hashtable{{"v", id}}),
                                             realtime::RaiseEventOptions::To(realtime::ReceiverGroup::Others)));
    net.StepSeconds(0.3);
    EXPECT_EQ(net.Count<Probe>(0), 1u);
    EXPECT_EQ(net.Count<Probe>(1), 1u);
    EXPECT_TRUE(net.client(0).logHistory().Contains("actor 3 may not destroy view 2001", engine::LogLevel::Warning));

    net.Use(0);  // the master may
    EXPECT_TRUE(Network::Destroy(NetworkView::Find(id)->gameObject()));
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<Probe>(1) == 0 && net.Count<Probe>(2) == 0; }, 2.0));
}

TEST(LeaverCleanup, ALeaversObjectsVanishEverywhereButRoomObjectsStay) {
    hvtest::NetHarness net({.clients = 3, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.JoinAll("room"));
    net.Use(1);
    ASSERT_NE(Network::Instantiate("Probe", {}, Identity), nullptr);
    ASSERT_NE(Network::Instantiate("Nested", {}, Identity), nullptr);
    net.Use(0);
    engine::GameObject* roomObject = Network::InstantiateRoomObject("Probe", {}, Identity);
    ASSERT_NE(roomObject, nullptr);
    const int32_t roomId = roomObject->GetComponent<NetworkView>()->viewID();
    // Client 1's Probe gives one and its Nested two, and the room object adds the fourth; after
    // client 1 leaves only that last one may remain.
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<Probe>(2) == 4; }, 2.0));

    net.Disconnect(1);
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<Probe>(0) == 1 && net.Count<Probe>(2) == 1; }, 3.0));
    EXPECT_TRUE(net.With(2, [&] { return NetworkView::Find(roomId) != nullptr; }));

    // The master who created the room object leaves: the object stays, the new master controls it.
    net.Disconnect(0);
    ASSERT_TRUE(net.RunUntil([&] { return net.roomClient(2).isMasterClient(); }, 3.0));
    net.Step(2);
    net.Use(2);
    NetworkView* kept = NetworkView::Find(roomId);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->isRoomObject());
    EXPECT_TRUE(kept->isMine());
}

TEST(LeaverCleanup, TheMasterDestroysOnePlayersObjectsForEveryoneAndForLaterJoiners) {
    hvtest::NetHarness net({.clients = 4, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.ConnectAll());
    ASSERT_TRUE(net.CreateRoom(0, "room"));
    ASSERT_TRUE(net.JoinRoom(1, "room"));
    ASSERT_TRUE(net.JoinRoom(2, "room"));
    for (size_t owner : {1, 2})
        net.With(owner, [&] {
            // An ASSERT inside a lambda leaves only the lambda, not the test. A failed creation
            // would then show in the wait below, which needs 1 + 2 Probes from each of two owners,
            // 6 in all.
            ASSERT_NE(Network::Instantiate("Probe", {}, Identity), nullptr);
            ASSERT_NE(Network::Instantiate("Nested", {}, Identity), nullptr);
        });
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<Probe>(0) == 6; }, 2.0));

    // The argument is an actor number, so this clears the objects of client 1, and three of the
    // six Probes stay.
    net.With(0, [] { Network::DestroyPlayerObjects(realtime::NetworkPlayer(2)); });
    ASSERT_TRUE(net.RunUntil([&] { return net.Count<Probe>(1) == 3 && net.Count<Probe>(2) == 3; }, 2.0));
    EXPECT_EQ(net.Count<Probe>(0), 3u);
    for (auto* probe : net.Find<scenetest::Probe>(2)) EXPECT_EQ(probe->networkView()->ownerActorNumber(), 3);

    ASSERT_TRUE(net.JoinRoom(3, "room"));
    net.StepSeconds(0.5);
    EXPECT_EQ(net.Count<Probe>(3), 3u) << "the later joiner gets only actor 3's objects";
}

TEST(MasterSwitch, TheNewMasterTakesOverSceneViewsAndALeaversObjects) {
    hvtest::NetHarness net({.clients = 3, .setupWorld = scenetest::RegisterContent});
    realtime::RoomOptions keepObjects;
    // With the default options, as in the leaver tests above, a leaver's objects vanish. Here they
    // stay, which leaves an object whose owner is no longer in the room.
    keepObjects.cleanupCacheOnLeave = false;
    ASSERT_TRUE(net.JoinAll("room", keepObjects));
    ASSERT_TRUE(net.LoadSceneEverywhere("Arena"));
    net.Use(0);
    engine::GameObject* body = Network::Instantiate("Probe", {}, Identity);
    ASSERT_NE(body, nullptr);
    const int32_t bodyId = body->GetComponent<NetworkView>()->viewID();
    ASSERT_TRUE(net.RunUntil([&] { return net.With(2, [&] { return NetworkView::Find(bodyId) != nullptr; }); }, 2.0));

    // False covers two cases, a view that belongs to someone else and a view that is not there, so
    // existence is checked separately where it matters.
    auto mine = [&](size_t client, int32_t id) {
        return net.With(client, [&] {
            NetworkView* view = NetworkView::Find(id);
            return view && view->isMine();
        });
    };
    EXPECT_TRUE(mine(0, 1));
    EXPECT_FALSE(mine(1, 1));
    EXPECT_FALSE(mine(2, 1));
    EXPECT_TRUE(mine(0, bodyId));
    EXPECT_FALSE(mine(1, bodyId));

    net.Disconnect(0);
    // The leave reaches each client on its own, so both must have taken it in before their answers
    // about control are compared.
    ASSERT_TRUE(net.RunUntil(
            [&] { return net.roomClient(1).isMasterClient() && net.roomClient(2).currentRoom().playerCount() == 2; },
            3.0));
    EXPECT_TRUE(mine(1, 1)) << "the scene view goes to the new master";
    EXPECT_FALSE(mine(2, 1));
    EXPECT_TRUE(net.With(1, [&] { return NetworkView::Find(bodyId) != nullptr; })) << "the room keeps objects";
    EXPECT_TRUE(mine(1, bodyId)) << "an object whose owner is gone goes to the new master";
    EXPECT_FALSE(mine(2, bodyId));
    // Control and ownership are separate: client 1 now answers isMine for the body, yet the
    // recorded owner is still actor 1, who has left.
    EXPECT_EQ(net.With(1, [&] { return NetworkView::Find(bodyId)->ownerActorNumber(); }), 1) << "the owner stays";
}

}  // namespace
