// Offline mode (no server at all) and the held message queue around scene loads.
#include <gtest/gtest.h>

#include "SceneTestContent.h"
#include "tests/support/TestWorld.h"
#include "tests/support/net/NetHarness.h"

namespace {

using realtime::Network;
using realtime::NetworkPlayer;
using realtime::NetworkView;
using realtime::RpcTarget;
using scenetest::LogOf;

// Runs the Network facade alone, then checks with harness clients what becomes of room messages
// that arrive around a scene change. Three of the scene tests share a pattern: client 0 fills the
// room's cache from the Arena, client 1 is put back in the Lobby, joins, and switches to the Arena
// at a different moment in each test. What a client ran, and in which order, is read from its call
// log. Listeners are locals registered by address, and each test that adds one removes it at its
// end.
TEST(OfflineMode, TheFacadeWorksWithoutAServer) {
    hvtest::TestWorld tw;
    scenetest::RegisterContent(tw.world(), 0);
    ASSERT_TRUE(Network::setOfflineMode(true).ok());
    // The connection shows at once after the switch, but readiness and the room are polled with
    // steps, since neither is promised within the call itself.
    EXPECT_TRUE(Network::isConnected());
    ASSERT_TRUE(tw.StepUntil([] { return Network::isConnectedAndReady(); }, 1.0));
    ASSERT_TRUE(Network::CreateRoom("solo").ok());
    ASSERT_TRUE(tw.StepUntil([] { return Network::inRoom(); }, 1.0));
    EXPECT_TRUE(Network::isMasterClient());
    EXPECT_EQ(Network::localPlayer(), NetworkPlayer(1));
    EXPECT_EQ(Network::masterClient(), NetworkPlayer(1));
    EXPECT_EQ(Network::playerList(), std::vector<NetworkPlayer>{NetworkPlayer(1)});
    EXPECT_TRUE(Network::localPlayer().IsLocal());
    EXPECT_EQ(Network::localPlayer().NickName(), Network::nickName());

    engine::GameObject* object = Network::Instantiate("Probe", {1, 2, 3}, engine::Quaternion::identity(), 0,
                                                      realtime::ValueArray{realtime::Value("data")});
    ASSERT_NE(object, nullptr);
    NetworkView& view = *object->GetComponent<NetworkView>();
    EXPECT_EQ(view.viewID(), 1001);
    EXPECT_EQ(view.owner(), NetworkPlayer(1));
    EXPECT_TRUE(view.isMine());
    EXPECT_EQ(view.instantiationData(), realtime::ValueArray{realtime::Value("data")});
    EXPECT_TRUE(LogOf(tw.world()).Has("probe:Awake view=1001 mine=1 owner=1"));

    auto& log = LogOf(tw.world()).lines;
    // Drops the Awake line so that the exact comparison below sees calls only. The reference stays
    // bound to the same list, so later calls show up in it.
    log.clear();
    // The only player is also the master. All, MasterClient and the direct call to player 1
    // therefore run inside RPC and log 1, 3 and 4. Others has nobody to reach, so 2 is never
    // logged, and the via-server call 5 waits for the next step.
    view.RPC("Count", RpcTarget::All, 1);
    view.RPC("Count", RpcTarget::Others, 2);
    view.RPC("Count", RpcTarget::MasterClient, 3);
    view.RPC("Count", NetworkPlayer(1), 4);
    view.RPC("Count", RpcTarget::AllViaServer, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"probe:Count 1", "probe:Count 3", "probe:Count 4"}));
    tw.Step();
    EXPECT_TRUE(LogOf(tw.world()).Has("probe:Count 5")) << "a via-server call runs at the next dispatch";

    // Gives the view something to stream. Without an observed component, the zero stream count
    // below would hold for a view with nothing to send and prove nothing about missing receivers.
    object->AddComponent<scenetest::Counter>();
    view.AddObserved(*object->GetComponent<scenetest::Counter>());
    tw.StepSeconds(0.5);
    EXPECT_EQ(Network::system().stats().streamRecordsSent, 0u) << "nobody to stream to";
    // Stays zero although five RPCs were made above: calls that run locally do not count as sent.
    EXPECT_EQ(Network::system().stats().callsSent, 0u);

    ASSERT_TRUE(Network::Destroy(*object));
    tw.Step();
    EXPECT_EQ(engine::FindObjectOfType<scenetest::Probe>(), nullptr);
}

TEST(SceneLoad, HeldMessagesArriveInTheNewSceneAfterItsObjectsStarted) {
    /// The joiner, still in the lobby, pauses and loads the arena from inside its joined callback.
    struct LoadOnJoin : realtime::ClientListener {
        void OnJoinedRoom() override { ASSERT_TRUE(Network::LoadLevel("Arena")); }
    } loadOnJoin;

    // Declared after the listener, so the harness is destroyed first. The registered pointer stays
    // valid for the clients even when an ASSERT leaves the test before RemoveCallbackTarget.
    hvtest::NetHarness net({.clients = 2, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.ConnectAll());
    ASSERT_TRUE(net.CreateRoom(0, "room"));
    ASSERT_TRUE(net.LoadSceneEverywhere("Arena"));
    net.Use(0);
    NetworkView* manager = NetworkView::Find(1);
    ASSERT_NE(manager, nullptr);
    manager->RPC("Mark", RpcTarget::AllBuffered, "state");
    ASSERT_NE(Network::Instantiate("Probe", {}, engine::Quaternion::identity()), nullptr);
    // Lets the buffered call and the spawn reach the room's cache, in that order, before client 1
    // joins.
    net.Step(5);

    net.With(1, [&] {
        // LoadSceneEverywhere put client 1 in the Arena too, so it is moved back to the Lobby to
        // join as a newcomer would.
        net.client(1).scenes().LoadNow("Lobby");
        Network::AddCallbackTarget(&loadOnJoin);
    });
    // Client 1 already logged a manager:Start when it first loaded the Arena. Left in place, that
    // line could satisfy the order checks below without the new scene having started.
    LogOf(net.client(1)).lines.clear();
    ASSERT_TRUE(net.JoinRoom(1, "room"));
    // In the same frame as the join, a live call follows the cached ones.
    net.With(0, [&] { manager->RPC("Mark", RpcTarget::Others, "live"); });
    ASSERT_TRUE(net.RunUntil([&] { return LogOf(net.client(1)).Has("manager:Mark live from 1"); }, 3.0));
    net.Step();

    const scenetest::CallLog& log = LogOf(net.client(1));
    EXPECT_EQ(net.client(1).scenes().activeScene().name(), "Arena");
    EXPECT_LT(log.IndexOf("manager:Start"), log.IndexOf("manager:Mark state from 1"))
            << "the buffered call waits until the scene has started";
    EXPECT_LT(log.IndexOf("manager:Mark state from 1"), log.IndexOf("probe:Awake view=1001 mine=0 owner=1"));
    EXPECT_LT(log.IndexOf("probe:Awake view=1001 mine=0 owner=1"), log.IndexOf("manager:Mark live from 1"));
    EXPECT_EQ(net.Count<scenetest::Probe>(1), 3u) << "manager, flag and the replayed probe live in the arena";
    EXPECT_TRUE(Network::isMessageQueueRunning());
    net.With(1, [&] { Network::RemoveCallbackTarget(&loadOnJoin); });
}

TEST(SceneLoad, WithoutThePauseTheReplayLandsInTheOldSceneAndIsLost) {
    // The failure the pause exists for: the same join, loading the arena one frame too late.
    struct LoadLate : realtime::ClientListener {
        bool joined = false;
        void OnJoinedRoom() override { joined = true; }
    } late;
    hvtest::NetHarness net({.clients = 2, .setupWorld = scenetest::RegisterContent});
    ASSERT_TRUE(net.ConnectAll());
    ASSERT_TRUE(net.CreateRoom(0, "room"));
    ASSERT_TRUE(net.LoadSceneEverywhere("Arena"));
    net.Use(0);
    ASSERT_NE(Network::Instantiate("Probe", {}, engine::Quaternion::identity()), nullptr);
    net.Step(5);
    net.With(1, [&] {
        net.client(1).scenes().LoadNow("Lobby");
        Network::AddCallbackTarget(&late);
    });
    ASSERT_TRUE(net.JoinRoom(1, "room"));
    net.Step();
    // Loads through the engine and not through Network::LoadLevel, so nothing holds the queue. The
    // replayed probe has been created in the Lobby by now and goes away with it, leaving 2 probes
    // where the held join ends with 3.
    ASSERT_TRUE(net.With(1, [] { return engine::SceneManager::LoadScene("Arena"); }));
    net.StepSeconds(0.5);
    EXPECT_EQ(net.Count<scenetest::Probe>(1), 2u)
            << "only the scene's own objects: the replayed one died with the lobby";
    net.With(1, [&] { Network::RemoveCallbackTarget(&late); });
}

TEST(SceneLoad, AJoinerThatLoadsTheMapAfterJoiningGetsWhatWasSpawnedBefore) {
    // The joiner loads the map a frame after its join, as a match does: with holdQueueAfterJoin the queue
    // holds from the join on, so the room's cache reaches the map and not the lobby.
    hvtest::NetHarness net({.clients = 2, .setupWorld = scenetest::RegisterContent});
    // Starts from the client's present configuration so that one flag is the only difference. It
    // is applied to client 1 alone, before connecting.
    realtime::NetworkConfig holding = net.net(1).config();
    holding.holdQueueAfterJoin = true;
    net.With(1, [&] { Network::Configure(holding); });
    ASSERT_TRUE(net.ConnectAll());
    ASSERT_TRUE(net.CreateRoom(0, "room"));
    ASSERT_TRUE(net.LoadSceneEverywhere("Arena"));
    net.Use(0);
    engine::GameObject* body = Network::Instantiate("Body", {3, 0, 0}, engine::Quaternion::identity());
    ASSERT_NE(body, nullptr);
    // The id is the same on all clients, so the value read on client 0 finds the copy on client 1
    // later.
    const int32_t bodyId = body->GetComponent<NetworkView>()->viewID();
    NetworkView::Find(1)->RPC("Mark", RpcTarget::AllBuffered, "start");
    net.Step(5);

    net.With(1, [&] { net.client(1).scenes().LoadNow("Lobby"); });
    LogOf(net.client(1)).lines.clear();
    ASSERT_TRUE(net.JoinRoom(1, "room"));
    net.With(0, [&] { NetworkView::Find(1)->RPC("Mark", RpcTarget::Others, "live"); });
    net.Step();
    // LoadLevel has not been called yet, so only the configuration flag can be holding the queue
    // here.
    EXPECT_FALSE(net.With(1, [] { return Network::isMessageQueueRunning(); })) << "held from the join on";
    ASSERT_TRUE(net.With(1, [] { return Network::LoadLevel("Arena"); }));
    ASSERT_TRUE(net.RunUntil([&] { return LogOf(net.client(1)).Has("manager:Mark live from 1"); }, 3.0));

    net.Use(1);
    NetworkView* copy = NetworkView::Find(bodyId);
    ASSERT_NE(copy, nullptr) << "the body spawned before the join lives in the joiner's map";
    EXPECT_EQ(copy->ownerActorNumber(), 1);
    EXPECT_FALSE(copy->isMine());
    const scenetest::CallLog& log = LogOf(net.client(1));
    // Compares the whole list, so a call that was lost, run twice or run out of order fails.
    EXPECT_EQ(log.With("manager:Mark"),
              (std::vector<std::string>{"manager:Mark start from 1", "manager:Mark live from 1"}));
    // The body was spawned before the buffered Mark was sent, so its Awake comes first. The
    // callback test above sends them the other way round and expects the opposite order.
    EXPECT_LT(log.IndexOf("manager:Start"), log.IndexOf("body:Awake view=1001 mine=0 owner=1"));
    EXPECT_LT(log.IndexOf("body:Awake view=1001 mine=0 owner=1"), log.IndexOf("manager:Mark start from 1"))
            << "in the room's order";
    EXPECT_FALSE(net.client(1).logHistory().Contains("dropped", engine::LogLevel::Warning));
    EXPECT_TRUE(Network::isMessageQueueRunning());
}

TEST(NetworkConfigure, KeepsTheListenersRegisteredOnTheClient) {
    struct Joined : realtime::ClientListener {
        int joins = 0;
        void OnJoinedRoom() override { ++joins; }
    } joined;
    hvtest::NetHarness net({.clients = 1, .setupWorld = scenetest::RegisterContent});
    Network::AddCallbackTarget(&joined);
    // Configuring after the registration must carry the listener over. Exactly one join proves
    // that it was neither lost nor registered twice.
    Network::Configure(net.net(0).config());
    ASSERT_TRUE(net.CreateRoom(0, "room"));
    EXPECT_EQ(joined.joins, 1);
    Network::RemoveCallbackTarget(&joined);
}

// A refused load has no scene start that could resume the queue, so a pause left behind here would
// hold back later messages.
TEST(SceneLoad, AnUnknownSceneLeavesTheQueueRunning) {
    hvtest::NetHarness net({.clients = 1, .setupWorld = scenetest::RegisterContent});
    EXPECT_FALSE(Network::LoadLevel("NoSuchScene"));
    EXPECT_TRUE(Network::isMessageQueueRunning());
}

}  // namespace
