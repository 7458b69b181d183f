// The networked component base: without networking, offline, and its look-ups.
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/core/LogHistory.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "game/core/ManagedBehaviour.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkHelper.h"
#include "realtime/scene/Network.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::GameObject;
using engine::LogLevel;
using realtime::Network;
using realtime::NetworkPlayer;
using realtime::Value;

namespace {

// Takes the networked component base through three stages: a world with no networking, offline
// mode, and an offline room. The tests build a TestWorld first, make components with NewHelper and
// then ask both the static look-ups and the component's own queries. A room is entered by setting
// the nick name, going offline, waiting until connected and only then creating it. After that,
// SetRoom publishes properties and steps the world, so the reads that follow see the new values.
hv_NetworkHelper& NewHelper(const char* name = "helper") {
    return GameObject::Create(name).AddComponent<hv_NetworkHelper>();
}

/// An offline session in a room of its own (the local player is actor 1 and the master).
void EnterOfflineRoom(hvtest::TestWorld& tw, const std::string& nick) {
    // A failed ASSERT leaves only this helper, with a plain return, so the helper has to return
    // void and the calling test carries on after it.
    Network::setNickName(nick);
    ASSERT_TRUE(Network::setOfflineMode(true).ok());
    // Offline mode is not ready at once. The room is created only when this wait has ended, and a
    // second wait covers the entry into it.
    ASSERT_TRUE(tw.StepUntil([] { return Network::isConnectedAndReady(); }, 1.0));
    ASSERT_TRUE(Network::CreateRoom("solo").ok());
    ASSERT_TRUE(tw.StepUntil([] { return Network::inRoom(); }, 1.0));
}

void SetRoom(hvtest::TestWorld& tw, const realtime::Hashtable& properties) {
    ASSERT_TRUE(Network::client().SetRoomProperties(properties).ok());
    tw.Step(2);
}

}  // namespace

// is_base_of takes the base first, so this pair fixes the chain: managed component, then networked
// component, then the realtime base.
static_assert(std::is_base_of_v<hv_NetworkHelper, hv_ManagedBehaviour>, "every managed component is networked");
static_assert(std::is_base_of_v<realtime::NetworkBehaviour, hv_NetworkHelper>);

TEST(NetworkHelper, AnswersWithoutAnyNetworkingAndCreatesNone) {
    hvtest::TestWorld tw;
    hv_NetworkHelper& helper = NewHelper();
    tw.Step();
    EXPECT_EQ(hv_NetworkHelper::LocalName(), "None");
    EXPECT_FALSE(hv_NetworkHelper::isConnected());
    EXPECT_FALSE(hv_NetworkHelper::isRoomReady());
    EXPECT_FALSE(hv_NetworkHelper::myTeam());
    EXPECT_EQ(helper.GetGameMode(), GameMode::FFA);
    EXPECT_FALSE(helper.GameModeDownloaded);
    EXPECT_TRUE(helper.isOneTeamMode());
    EXPECT_TRUE(helper.isMine()) << "an object without a view is its client's own";
    EXPECT_EQ(helper.networkView(), nullptr);
    EXPECT_EQ(hv_NetworkHelper::FindPlayerRoot(1), nullptr);
    EXPECT_EQ(hv_NetworkHelper::FindPlayerObject(NetworkPlayer(1)), nullptr);
    // With no such player the two team queries differ: GetTeam gives an empty result, GetTeamEnum
    // gives Team::All.
    EXPECT_FALSE(hv_NetworkHelper::GetTeam(NetworkPlayer(1)));
    EXPECT_EQ(hv_NetworkHelper::GetTeamEnum(NetworkPlayer(1)), Team::All);
    EXPECT_TRUE(helper.GetPlayersInTeam("Team1").empty());
    // Has to stay after the queries above, since it shows that none of them created the system.
    EXPECT_EQ(tw->FindSystem<realtime::NetworkSystem>(), nullptr) << "queries never start the networking";
}

TEST(NetworkHelper, OfflineModeCountsAsConnectedAndItsRoomAsReady) {
    hvtest::TestWorld tw;
    Network::setNickName("Solo");
    ASSERT_TRUE(Network::setOfflineMode(true).ok());
    tw.Step(2);
    EXPECT_TRUE(hv_NetworkHelper::isConnected());
    EXPECT_FALSE(hv_NetworkHelper::isRoomReady());
    ASSERT_TRUE(Network::CreateRoom("solo").ok());
    ASSERT_TRUE(tw.StepUntil([] { return Network::inRoom(); }, 1.0));
    EXPECT_TRUE(hv_NetworkHelper::isRoomReady());
    EXPECT_EQ(hv_NetworkHelper::LocalName(), "Solo");
    EXPECT_FALSE(hv_NetworkHelper::myTeam()) << "no side chosen yet";
    ASSERT_TRUE(hv_Extensions::SetPlayerTeam(Network::localPlayer(), Team::Team1));
    // Read with no step after the team was set, so the local change has to be visible at once.
    EXPECT_EQ(hv_NetworkHelper::myTeam(), std::string("Team1"));
    tw.Step(2);
    EXPECT_EQ(hv_NetworkHelper::GetTeamEnum(Network::localPlayer()), Team::Team1);
    EXPECT_TRUE(hv_Extensions::SetTeamScore(Network::room(), Team::Team1, 3)) << "compare-and-set works offline";
    ASSERT_TRUE(tw.StepUntil([] { return hv_Extensions::GetRoomScore(Network::room(), Team::Team1) == 3; }, 1.0));
}

// Follows the component's cached mode. The room says TDM, then CTF: GetGameMode still answers TDM
// until GetGameModeUpdated reads CTF and replaces the cached value.
TEST(NetworkHelper, TheGameModeIsReadOnceButTheUpdatedReadIsAlwaysFresh) {
    hvtest::TestWorld tw;
    hv_NetworkHelper& helper = NewHelper();
    EXPECT_EQ(helper.GetGameMode(), GameMode::FFA) << "not in a room: the default, not cached";
    EnterOfflineRoom(tw, "Solo");
    EXPECT_EQ(helper.GetGameMode(), GameMode::FFA) << "the room names no mode yet";
    EXPECT_FALSE(helper.GameModeDownloaded);
    SetRoom(tw, {{"rGm", Value("TDM")}});
    EXPECT_EQ(helper.GetGameMode(), GameMode::TDM);
    EXPECT_TRUE(helper.GameModeDownloaded);
    SetRoom(tw, {{"rGm", Value("CTF")}});
    EXPECT_EQ(helper.GetGameMode(), GameMode::TDM) << "cached";
    EXPECT_EQ(helper.GetGameModeUpdated(), GameMode::CTF);
    EXPECT_EQ(helper.GetGameMode(), GameMode::CTF) << "the last mode read is kept";
    EXPECT_FALSE(helper.isOneTeamModeUpdate());
    SetRoom(tw, {{"rGm", Value("Deathmatch")}});
    EXPECT_EQ(helper.GetGameModeUpdated(), GameMode::CTF) << "a name of no mode leaves the last one";
    EXPECT_TRUE(tw->logHistory().Contains("\"rGm\" = \"Deathmatch\" refused", LogLevel::Warning));
    SetRoom(tw, {{"rGm", Value("FFA")}});
    hv_NetworkHelper& other = NewHelper("other");
    // The helper still holds CTF while the room now says FFA. The cache belongs to the component,
    // so the new one reads FFA for itself.
    EXPECT_FALSE(helper.isOneTeamMode()) << "no fresh read";
    EXPECT_TRUE(other.isOneTeamMode());
    EXPECT_TRUE(other.GameModeDownloaded) << "read from the room, not the default";
    EXPECT_TRUE(helper.isOneTeamModeUpdate());
}

// The tree is body, limb, hand, with the view on the middle object, so a search upward and a
// search downward give different answers.
TEST(NetworkHelper, FindsViewsAndPlayerObjects) {
    hvtest::TestWorld tw;
    EnterOfflineRoom(tw, "a/b");
    GameObject& body = GameObject::Create("body");
    GameObject& limb = GameObject::Create("limb");
    limb.transform().SetParent(&body.transform());
    GameObject& hand = GameObject::Create("hand");
    hand.transform().SetParent(&limb.transform());
    auto& view = limb.AddComponent<realtime::NetworkView>();
    ASSERT_TRUE(view.setViewID(5));
    auto& helper = hand.AddComponent<hv_NetworkHelper>();
    tw.Step();
    EXPECT_EQ(hv_NetworkHelper::FindPlayerView(5), &view);
    // The root found for a view is the object that carries it, here the limb, and not the top of
    // the tree.
    EXPECT_EQ(hv_NetworkHelper::FindPlayerRoot(5), &limb);
    EXPECT_EQ(hv_NetworkHelper::FindPlayerView(6), nullptr);
    EXPECT_EQ(hv_NetworkHelper::GetNetworkView(body), &view) << "the first view below";
    EXPECT_EQ(hv_NetworkHelper::GetNetworkView(limb), &view);
    // GetNetworkView looks at the object and below it, so the hand finds nothing although its
    // parent has the view.
    EXPECT_EQ(hv_NetworkHelper::GetNetworkView(hand), nullptr);
    EXPECT_EQ(helper.networkView(), &view) << "the nearest view above";
    EXPECT_TRUE(helper.isMine()) << "a scene view is the master's";
    EXPECT_EQ(&helper.Root(), &body.transform());
    EXPECT_EQ(helper.Parent(), &limb.transform());

    // Player objects carry their owner's nick name; a name is never walked as a path.
    EXPECT_EQ(hv_NetworkHelper::FindPlayerObject(Network::localPlayer()), nullptr);
    // The inactive namesake is created first, so a search that counted inactive objects could
    // return it instead of the player.
    GameObject& hidden = GameObject::Create("a/b");
    hidden.SetActive(false);
    GameObject& player = GameObject::Create("a/b");
    EXPECT_EQ(hv_NetworkHelper::FindPlayerObject(Network::localPlayer()), &player);
    EXPECT_EQ(hv_NetworkHelper::FindPlayerObject(NetworkPlayer()), nullptr);
}
