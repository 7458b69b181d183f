// Custom events between three clients: kicks, kill-feed lines, registered handlers and the hub's life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetGlueSupport.h"
#include "engine/core/LogHistory.h"
#include "engine/core/World.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/network/NetworkEventPayloads.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::LogLevel;
using netglue::PlayerOf;
using realtime::Hashtable;
using realtime::NetworkPlayer;
using realtime::Value;

namespace {

/// Every line a world's hub handed to its kill feed, in order.
struct FeedLog {
    std::vector<KillFeed> lines;
};

/// Three clients in a room, each with its hub and a kill feed that records lines; client 0 is the master.
struct EventsFixture : ::testing::Test {
    // The conditions are passed through the constructor because the harness takes them when it is
    // built, before SetUp joins the room.
    explicit EventsFixture(realtime::LoopbackConditions conditions = {}) : net(netglue::Clients(3, conditions)) {}
    hvtest::NetHarness net;

    void SetUp() override {
        ASSERT_TRUE(net.JoinAll("room"));
        // Hub, kill-feed event and record belong to a world, so the setup is repeated inside each
        // client's world. The listener captures nothing and looks up FeedLog when called, which
        // finds the record of the world the line arrived in.
        for (size_t i = 0; i < 3; ++i)
            net.With(i, [] {
                hv_NetworkEvents::CreateIfAbsent();
                return hv_NetworkEvents::KillFeedReceived().Add(
                        [](const KillFeed& line) { engine::WorldStatic<FeedLog>().lines.push_back(line); });
            });
        Settle();
    }
    void Settle(double seconds = 0.3) { net.StepSeconds(seconds); }
    // Dereferences the world's instance without a check, so it may be used only after SetUp has
    // made the hubs.
    hv_NetworkEvents& Hub(size_t i) {
        return *net.With(i, [] { return hv_NetworkEvents::Instance(); });
    }
    // The lambda's deduced return type would copy the vector; std::ref carries a reference out, so
    // callers see lines that arrive later.
    std::vector<KillFeed>& Feed(size_t i) {
        return net.With(i, [] { return std::ref(engine::WorldStatic<FeedLog>().lines); });
    }
    // Reads the kick mark from client i's own preferences. The default of 0 means a client that
    // was never kicked reads the same as one whose mark is 0.
    int StoredKick(size_t i) {
        return net.With(i, [] { return engine::PlayerPrefs::GetInt(PropertiesKeys::KickKey, 0); });
    }
};

struct ThreeHubs : EventsFixture {};

struct ThreeHubsOnALossyNetwork : EventsFixture {
    ThreeHubsOnALossyNetwork() : EventsFixture(LossyNetwork()) {}
    // Static because it runs as an argument to the base constructor, before any part of the
    // fixture exists.
    static realtime::LoopbackConditions LossyNetwork() {
        realtime::LoopbackConditions c;
        c.seed = 7;
        c.latencySeconds = 0.02;
        c.jitterSeconds = 0.01;
        // Three packets in ten are lost on average, enough for the 25-line test to need resends,
        // which it checks through the network's statistics.
        c.lossProbability = 0.3;
        return c;
    }
};

}  // namespace

TEST_F(ThreeHubs, AKickFromAPlayerWhoIsNotTheMasterIsIgnored) {
    // Sending succeeds even though client 1 is not the master. The refusal happens at the
    // receiver, which is why the warning is looked for in client 2's log. Actor numbers run one
    // ahead of harness indexes here: index 1 is actor 2, and the master at index 0 is actor 1.
    ASSERT_TRUE(net.With(1, [&] { return Hub(1).KickPlayer(PlayerOf(net, 2)); }));
    Settle();
    EXPECT_TRUE(net.roomClient(2).inRoom());
    EXPECT_EQ(StoredKick(2), 0);
    EXPECT_TRUE(net.client(2).logHistory().Contains(
            "Ignored a kick from actor 2, who is not the master client (actor 1)", LogLevel::Warning));
}

TEST_F(ThreeHubs, AKickFromTheMasterRemovesOnlyTheKickedPlayer) {
    ASSERT_TRUE(net.With(0, [&] { return Hub(0).KickPlayer(PlayerOf(net, 2)); }));
    ASSERT_TRUE(net.RunUntil([&] { return !net.roomClient(2).inRoom(); }, 3.0));
    EXPECT_EQ(StoredKick(2), 1) << "the lobby shows its kicked notice";
    // Gives the remaining clients time to learn of the departure before the player count is read,
    // and time for a kick wrongly taken by client 1 to show.
    Settle();
    EXPECT_TRUE(net.roomClient(1).inRoom());
    EXPECT_EQ(StoredKick(1), 0);
    EXPECT_EQ(net.roomClient(0).currentRoom().playerCount(), 2);
    // A default-constructed player names nobody, so the call itself reports failure instead of
    // sending a kick.
    EXPECT_FALSE(net.With(0, [&] { return Hub(0).KickPlayer(NetworkPlayer()); }));
}

TEST_F(ThreeHubs, AKickOutsideARoomDoesNothing) {
    ASSERT_TRUE(net.roomClient(2).LeaveRoom().ok());
    ASSERT_TRUE(net.RunUntil([&] { return !net.roomClient(2).inRoom(); }, 3.0));
    // Calls the handler directly on a client that has already left. The mark must stay 0, or the
    // player would be told of a kick that never happened.
    net.With(2, [&] { Hub(2).OnKick(); });
    Settle();
    EXPECT_EQ(StoredKick(2), 0);
}

TEST_F(ThreeHubsOnALossyNetwork, KillFeedLinesReachEveryClientTheSenderIncludedInOrder) {
    constexpr int Lines = 25;
    // All lines are sent without stepping the network in between, so many are in flight together
    // and loss can upset their order. The fields vary with n to expose a mix-up: n = 5 gives
    // Victim5, gun 1 and no headshot.
    for (int n = 0; n < Lines; ++n)
        ASSERT_TRUE(net.With(1, [&] {
            return Hub(1).SendDataOverNetwork(
                    PropertiesKeys::KillFeedEvent,
                    MakeWeaponKillContent("Player2", "Victim" + std::to_string(n), n % 4, Team::Team2, n % 2 == 0));
        }));
    // The feeds only grow, and the sizes are compared for equality. A duplicate that carried a
    // feed past 25 would therefore keep the condition false until the time limit and fail the
    // test.
    ASSERT_TRUE(net.RunUntil(
            [&] { return Feed(0).size() == Lines && Feed(1).size() == Lines && Feed(2).size() == Lines; }, 20.0))
            << Feed(0).size() << " " << Feed(1).size() << " " << Feed(2).size();
    // Guards the test itself: with no resends, the run would prove nothing about loss.
    EXPECT_GT(net.network().stats().retransmissions, 0u) << "the network did lose packets";
    for (size_t i = 0; i < 3; ++i)
        for (int n = 0; n < Lines; ++n) {
            // Position n must hold the nth line sent, so this checks order as well as content.
            const KillFeed& line = Feed(i)[n];
            EXPECT_EQ(line.messageType, KillFeedMessageType::WeaponKillEvent);
            EXPECT_EQ(line.Killer, "Player2");
            EXPECT_EQ(line.Killed, "Victim" + std::to_string(n)) << "client " << i;
            EXPECT_EQ(line.GunID, n % 4);
            EXPECT_EQ(line.KillerTeam, Team::Team2);
            EXPECT_EQ(line.HeadShot, n % 2 == 0);
        }
}

TEST_F(ThreeHubsOnALossyNetwork, AKickFromTheMasterArrives) {
    ASSERT_TRUE(net.With(0, [&] { return Hub(0).KickPlayer(PlayerOf(net, 1)); }));
    // The limit is longer than the 3 seconds used on the perfect network, as the kick may have to
    // be resent.
    ASSERT_TRUE(net.RunUntil([&] { return !net.roomClient(1).inRoom(); }, 10.0));
    EXPECT_EQ(StoredKick(1), 1);
}

TEST_F(ThreeHubs, MalformedKillFeedLinesAreDroppedOneByOne) {
    // Each table starts out valid and gets one defect, so a refusal can be traced to a single
    // field.
    Hashtable badKind = MakeMessageContent("x");
    badKind.Set("mt", Value(int32_t{7}));
    // The text "2" is refused although the number 2 is a valid kind: the value's type must match,
    // and text is not converted.
    Hashtable textKind = MakeMessageContent("x");
    textKind.Set("mt", Value("2"));
    Hashtable noKiller = MakeWeaponKillContent("a", "b", 1, Team::Team1, false);
    noKiller.Erase("killer");
    Hashtable badTeam = MakeTeamHighlightContent("a", "joined", Team::Team1);
    badTeam.Set("team", Value(int32_t{9}));
    // The flag must be a real bool; an integer 1 does not count as true.
    Hashtable intHeadshot = MakeWeaponKillContent("a", "b", 1, Team::Team1, false);
    intHeadshot.Set("headshot", Value(int32_t{1}));
    net.With(1, [&] {
        // The sends are expected to succeed, since the content is judged when it is received, not
        // when it is sent.
        for (const Hashtable& bad : {badKind, textKind, noKiller, badTeam, intHeadshot})
            EXPECT_TRUE(Hub(1).SendDataOverNetwork(PropertiesKeys::KillFeedEvent, bad));
        // SendDataOverNetwork is given tables in these tests, so the event is raised directly to
        // deliver a plain string under the kill-feed code.
        EXPECT_TRUE(realtime::Network::RaiseEvent(PropertiesKeys::KillFeedEvent, Value("not a table"),
                                                  hv_NetworkEvents::EventsAll())
                            .ok());
        // The one valid line goes last: its arrival shows that the refused events before it did
        // not stop the hub from handling later ones.
        EXPECT_TRUE(
                Hub(1).SendDataOverNetwork(PropertiesKeys::KillFeedEvent,
                                           MakeTeamHighlightContent("Player2", "Has committed suicide", Team::Team1)));
    });
    Settle();
    for (size_t i = 0; i < 3; ++i) {
        // Exactly one line means that all six malformed events were dropped, on the sender's side
        // too. The assertion also stops the test before element 0 of an empty feed is read.
        ASSERT_EQ(Feed(i).size(), 1u) << "client " << i;
        EXPECT_EQ(Feed(i)[0].messageType, KillFeedMessageType::TeamHighlightMessage);
        EXPECT_EQ(Feed(i)[0].Killer, "Player2");
        EXPECT_EQ(Feed(i)[0].Message, "Has committed suicide");
        EXPECT_EQ(Feed(i)[0].KillerTeam, Team::Team1);
    }
    // One receiver's log is enough here; actor 2 in the last message is the sender at index 1.
    const engine::LogHistory& log = net.client(2).logHistory();
    EXPECT_TRUE(log.Contains("\"mt\" = 7 refused (no such enumeration number)", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("kill-feed event: \"killer\" is missing", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("\"team\" = 9 refused", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("Kill-feed event from actor 2 dropped: its content is not a table", LogLevel::Warning));
}

TEST_F(ThreeHubs, AHandlerRegisteredTwiceRunsTwiceAndOneRemovalRemovesOneRegistration) {
    constexpr uint8_t Code = 120;
    int calls = 0;
    std::vector<int32_t> values;
    // Both registrations write to the same counter and list. A missing or wrongly typed "v" would
    // be recorded as -1 and so show up in the final comparison.
    const auto handler = [&](const Hashtable& data) {
        ++calls;
        values.push_back(data.GetAs<int32_t>("v").value_or(-1));
    };
    const SubscriptionId first = net.With(0, [&] { return Hub(0).AddCallback(Code, handler); });
    // The second id is not kept, as this registration is meant to stay until the end.
    net.With(0, [&] { return Hub(0).AddCallback(Code, handler); });
    int other = 0;
    // A handler on the neighbouring code 121 shows that events are handed out by exact code.
    net.With(0, [&] { return Hub(0).AddCallback(Code + 1, [&](const Hashtable&) { ++other; }); });
    net.With(2, [&] { return Hub(2).SendDataOverNetwork(Code, {{"v", Value(int32_t{1})}}); });
    Settle();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(other, 0);
    EXPECT_TRUE(net.With(0, [&] { return Hub(0).RemoveCallback(first); }));
    // An id is good for one removal. Trying it again reports false and must not take away the
    // second registration of the same handler.
    EXPECT_FALSE(net.With(0, [&] { return Hub(0).RemoveCallback(first); }));
    net.With(2, [&] { return Hub(2).SendDataOverNetwork(Code, {{"v", Value(int32_t{2})}}); });
    // Content that is not a table fails this event only.
    net.With(2, [&] {
        return realtime::Network::RaiseEvent(Code, Value(int32_t{5}), hv_NetworkEvents::EventsAll()).ok();
    });
    net.With(2, [&] { return Hub(2).SendDataOverNetwork(Code, {{"v", Value(int32_t{3})}}); });
    Settle();
    // The first event ran both registrations, making 2. After the removal, the events with 2 and 3
    // ran one each, making 4, and the plain integer 5 in between ran none. The values are
    // therefore 1, 1, 2, 3.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(values, (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_TRUE(net.client(0).logHistory().Contains(
            "Network event 120 from actor 3 dropped: its content is not a table", LogLevel::Warning));
}

TEST_F(ThreeHubs, AHandlerOfADestroyedOwnerIsSkipped) {
    constexpr uint8_t Code = 121;
    int calls = 0;
    engine::GameObject* owner = net.With(0, [&] {
        engine::GameObject& object = engine::GameObject::Create("listener");
        // Passing the transform ties the handler to that object, so the hub can skip it once the
        // object is gone, without a RemoveCallback.
        Hub(0).AddCallback(Code, object.transform(), [&](const Hashtable&) { ++calls; });
        return &object;
    });
    net.With(0, [&] { engine::Destroy(*owner); });
    // Lets the destruction take effect before the event is sent, so the handler's owner is already
    // gone when the event arrives.
    Settle(0.1);
    net.With(1, [&] { return Hub(1).SendDataOverNetwork(Code, {}); });
    Settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(ThreeHubs, ADisabledHubHearsNothingAndHearsAgainWhenEnabled) {
    int calls = 0;
    net.With(0, [&] { return Hub(0).AddCallback(122, [&](const Hashtable&) { ++calls; }); });
    // Disabling must not drop the registration: the same handler is expected to run later without
    // being added again.
    net.With(0, [&] { Hub(0).setEnabled(false); });
    net.With(1, [&] { return Hub(1).SendDataOverNetwork(122, {}); });
    Settle();
    EXPECT_EQ(calls, 0);
    net.With(0, [&] { Hub(0).setEnabled(true); });
    net.With(1, [&] { return Hub(1).SendDataOverNetwork(122, {}); });
    Settle();
    // One call, not two: the event sent while the hub was disabled is not replayed on enabling.
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------------------------------------- life

TEST(NetworkEventsLife, OneHubIsMadeWhenAbsentAndOutlivesSceneLoads) {
    hvtest::TestWorld tw;
    // Each scene makes a camera with its own name, which later tells which scene's objects are
    // alive.
    tw->scenes().Register("Lobby", [](engine::World&) { engine::GameObject::Create("Lobby camera"); });
    tw->scenes().Register("Arena", [](engine::World&) { engine::GameObject::Create("Arena camera"); });
    ASSERT_TRUE(engine::SceneManager::LoadScene("Lobby"));
    tw.Step(2);
    // Loading a scene does not make a hub by itself; only CreateIfAbsent does.
    EXPECT_EQ(hv_NetworkEvents::Instance(), nullptr);
    hv_NetworkEvents& hub = hv_NetworkEvents::CreateIfAbsent();
    EXPECT_EQ(&hv_NetworkEvents::CreateIfAbsent(), &hub) << "made only when none exists";
    EXPECT_EQ(hv_NetworkEvents::Instance(), &hub);
    // The Ref is tested with get() after the load, which a raw pointer to a destroyed hub would
    // not allow.
    const engine::Ref<hv_NetworkEvents> kept(hub);
    ASSERT_TRUE(engine::SceneManager::LoadScene("Arena"));
    tw.Step(2);
    ASSERT_TRUE(engine::GameObject::Find("Arena camera"));
    // The old scene's camera must be gone, or the hub's survival would prove nothing.
    EXPECT_FALSE(engine::GameObject::Find("Lobby camera"));
    ASSERT_TRUE(kept.get()) << "kept across the load";
    EXPECT_EQ(hv_NetworkEvents::Instance(), kept.get());
    ASSERT_TRUE(engine::SceneManager::LoadScene("Lobby"));
    tw.Step(2);
    EXPECT_EQ(&hv_NetworkEvents::CreateIfAbsent(), kept.get()) << "the lobby reloaded finds the one it made";
    // Comparing the address is not enough, as a second hub could exist beside the first; the count
    // rules that out.
    EXPECT_EQ(engine::FindObjectsOfType<hv_NetworkEvents>(true).size(), 1u);
}

TEST(NetworkEventsLife, TheLobbyBuildsTheHubFromItsTemplate) {
    hvtest::TestWorld tw;
    tw->templates().Register("NetworkEventsTemplate", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& root = engine::GameObject::Create("Network Events");
        root.AddComponent<hv_NetworkEvents>().hasAFKKick = false;
        return root;
    });
    hv_NetworkEvents& hub = hv_NetworkEvents::CreateIfAbsent("NetworkEventsTemplate");
    // The name is the one the template gives its root, which shows that the hub came from the
    // template and not from a bare object.
    EXPECT_EQ(hub.gameObject().name(), "Network Events");
    EXPECT_EQ(hv_NetworkEvents::Instance(), &hub);
    hub.OnPingKick();
    EXPECT_TRUE(hub.hasPingKick);
    // The kill-feed tests rest on these options: reliable sending gets every line through a lossy
    // network, and the All group includes the sender.
    EXPECT_TRUE(hv_NetworkEvents::EventsAll().reliable);
    EXPECT_EQ(hv_NetworkEvents::EventsAll().receivers, realtime::ReceiverGroup::All);
    EXPECT_EQ(hv_NetworkEvents::EventsAll().caching, realtime::EventCaching::DoNotCache);
}

// ---------------------------------------------------------------------------------------------- payloads

TEST(NetworkEventPayloads, KillFeedContentsHoldExactlyTheDocumentedKeysAndTypes) {
    hvtest::TestWorld tw;
    const Hashtable kill = MakeWeaponKillContent("A", "B", 3, Team::Team2, true);
    // Whole tables are compared, so an extra key fails as surely as a missing one. Enumerations
    // travel as 32-bit integers: Team2 becomes 2 and the weapon-kill kind becomes 0.
    EXPECT_EQ(kill, (Hashtable{{"killer", Value("A")},
                               {"killed", Value("B")},
                               {"gunid", Value(int32_t{3})},
                               {"team", Value(int32_t{2})},
                               {"headshot", Value(true)},
                               {"mt", Value(int32_t{0})}}));
    EXPECT_EQ(MakeTeamHighlightContent("A", "joined", Team::All), (Hashtable{{"killer", Value("A")},
                                                                             {"message", Value("joined")},
                                                                             {"team", Value(int32_t{3})},
                                                                             {"mt", Value(int32_t{1})}}));
    EXPECT_EQ(MakeMessageContent("hi"), (Hashtable{{"message", Value("hi")}, {"mt", Value(int32_t{2})}}));
    const std::optional<KillFeed> message = ReadKillFeedContent(MakeMessageContent("<b>hi</b>"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Message, "<b>hi</b>") << "kept as sent; the display escapes";
    EXPECT_EQ(message->messageType, KillFeedMessageType::Message);
}

TEST(NetworkEventPayloads, WaitingRoomReadyContents) {
    hvtest::TestWorld tw;
    EXPECT_EQ(MakeWaitingReadyContent(true, 4),
              (Hashtable{{"WaitingState", Value(int32_t{1})}, {"playerID", Value(int32_t{4})}}));
    // Writes and reads back the not-ready state, which must come out as a valid result holding
    // false, distinct from the empty result given for refused content.
    const std::optional<WaitingReadyContent> ready = ReadWaitingReadyContent(MakeWaitingReadyContent(false, 4));
    ASSERT_TRUE(ready);
    EXPECT_FALSE(ready->ready);
    EXPECT_EQ(ready->actorNumber, 4);
    // Counted beforehand so that the check below can show the missing state added no warning,
    // whatever was logged earlier.
    const size_t warnings = tw->logHistory().Count(LogLevel::Warning);
    EXPECT_FALSE(ReadWaitingReadyContent({{"playerID", Value(int32_t{4})}})) << "no state: ignored";
    EXPECT_EQ(tw->logHistory().Count(LogLevel::Warning), warnings) << "silently";
    // The remaining cases each break one rule: the state may not be 2 or a bool, and the actor
    // number may not be text, absent or 0.
    EXPECT_FALSE(ReadWaitingReadyContent({{"WaitingState", Value(int32_t{2})}, {"playerID", Value(int32_t{4})}}));
    EXPECT_FALSE(ReadWaitingReadyContent({{"WaitingState", Value(true)}, {"playerID", Value(int32_t{4})}}));
    EXPECT_FALSE(ReadWaitingReadyContent({{"WaitingState", Value(int32_t{1})}, {"playerID", Value("4")}}));
    EXPECT_FALSE(ReadWaitingReadyContent({{"WaitingState", Value(int32_t{1})}}));
    EXPECT_FALSE(ReadWaitingReadyContent({{"WaitingState", Value(int32_t{1})}, {"playerID", Value(int32_t{0})}}));
}

TEST(NetworkEventPayloads, TheInitialSyncListSkipsEmptyAndForeignItemsAndRepeats) {
    hvtest::TestWorld tw;
    EXPECT_EQ(MakeWaitingInitialSyncContent({1, 3}), (Hashtable{{"playerID", Value("1,3")}}));
    // An empty list still writes the key, with empty text, and reads back as an empty list in the
    // cases below.
    EXPECT_EQ(MakeWaitingInitialSyncContent({}), (Hashtable{{"playerID", Value("")}}));
    struct Case {
        Hashtable content;
        std::vector<int32_t> actors;
    };
    // In the long list, 2, 3 and 7 are kept in order of first appearance. The empty item, the "x"
    // and the second 2 are skipped, as is " 4" because of its leading space. -5 and 0 are not
    // positive, and 99999999999 does not fit in 32 bits. An integer in place of the text, or no
    // key, gives an empty list.
    const std::vector<Case> cases = {
            {{{"playerID", Value("1,3")}}, {1, 3}},
            {{{"playerID", Value("")}}, {}},
            {{{"playerID", Value("2,,x,3,2, 4,-5,0,99999999999,7")}}, {2, 3, 7}},
            {{{"playerID", Value(int32_t{3})}}, {}},
            {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadWaitingInitialSyncContent(c.content), c.actors) << c.content.ToString();
    EXPECT_TRUE(tw->logHistory().Contains("\"playerID\" = \"x\" refused (not an actor number)", LogLevel::Warning));
}
