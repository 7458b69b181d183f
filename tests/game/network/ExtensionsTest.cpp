// The property accessors between three clients in one room: teams, counters, team scores and display text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetGlueSupport.h"
#include "engine/core/LogHistory.h"
#include "engine/core/World.h"
#include "engine/ui/RichText.h"
#include "game/core/GameData.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkHelper.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "game/network/TeamScoreCounter.h"
#include "tests/support/TestWorld.h"

using namespace game;
using engine::LogLevel;
using netglue::PlayerOf;
using netglue::SetOwn;
using realtime::Hashtable;
using realtime::NetworkPlayer;
using realtime::Value;

namespace {

/// Three clients in a room; client 0 (actor 1) is the master.
struct ThreeClients : ::testing::Test {
    hvtest::NetHarness net{netglue::Clients(3)};

    void SetUp() override { ASSERT_TRUE(net.JoinAll("room")); }
    // Gives a property write time to go to the server and back out to all three clients before
    // anyone reads it.
    void Settle(double seconds = 0.3) { net.StepSeconds(seconds); }
    // Gives -1 for a missing key or a value of another type, which keeps both apart from a real
    // score of 0.
    int32_t RoomInt(size_t client, std::string_view key) {
        return net.roomClient(client)
                .currentRoom()
                .customProperties()
                .GetAs<int32_t>(realtime::HashKey(key))
                .value_or(-1);
    }
};

}  // namespace

TEST_F(ThreeClients, TheTwoTeamReadersDisagreeOnPurpose) {
    // Player 1 never joined a team; the others write what a client may write.
    SetOwn(net, 1, {{"Team", Value("None")}});
    SetOwn(net, 2, {{"Team", Value(int32_t{1})}});
    Settle();
    // The static accessors work on the world that is current, so Use chooses the client that does
    // the reading. The tests call it again after each Settle.
    net.Use(0);
    struct Case {
        const char* what;
        NetworkPlayer player;
        Team extensions;  // hv_Extensions::GetPlayerTeam
        Team helper;      // hv_NetworkHelper::GetTeamEnum
    };
    // Whatever cannot be read as a team gives None from one reader and All from the other. Code
    // that swaps one reader for the other changes what happens to players without a side.
    const std::vector<Case> cases = {
            {"no team yet", PlayerOf(net, 0), Team::None, Team::All},
            {"\"None\"", PlayerOf(net, 1), Team::None, Team::All},
            {"an int instead of a name", PlayerOf(net, 2), Team::None, Team::All},
            {"nobody", NetworkPlayer(), Team::None, Team::All},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hv_Extensions::GetPlayerTeam(c.player), c.extensions) << c.what;
        EXPECT_EQ(hv_NetworkHelper::GetTeamEnum(c.player), c.helper) << c.what;
    }
    // The refusal is logged where the value is read, so it is in client 0's log although client 2
    // wrote the value.
    EXPECT_TRUE(net.client(0).logHistory().Contains("\"Team\" = 1 refused (expected Text, found Int32)",
                                                    LogLevel::Warning));

    // The first team of a pair is what hv_Extensions gives, the second what hv_NetworkHelper
    // gives. Names must match in case, so "team1" falls back to None and All.
    const std::vector<std::pair<const char*, std::pair<Team, Team>>> named = {{"Team1", {Team::Team1, Team::Team1}},
                                                                              {"Team2", {Team::Team2, Team::Team2}},
                                                                              {"All", {Team::All, Team::All}},
                                                                              {"team1", {Team::None, Team::All}}};
    for (const auto& [text, expected] : named) {
        SetOwn(net, 1, {{"Team", Value(text)}});
        Settle();
        net.Use(0);
        EXPECT_EQ(hv_Extensions::GetPlayerTeam(PlayerOf(net, 1)), expected.first) << text;
        EXPECT_EQ(hv_NetworkHelper::GetTeamEnum(PlayerOf(net, 1)), expected.second) << text;
        // GetTeam hands back the text as it was written, even "team1", which names no team.
        EXPECT_EQ(hv_NetworkHelper::GetTeam(PlayerOf(net, 1)), std::string(text));
    }
    // The writer writes the value name.
    net.With(2, [&] { return hv_Extensions::SetPlayerTeam(PlayerOf(net, 2), Team::Team2); });
    Settle();
    EXPECT_EQ(net.With(0, [&] { return hv_NetworkHelper::GetTeam(PlayerOf(net, 2)); }), std::string("Team2"));
}

// The teams are written by client 2, then 1, then 0, with a pause after each, so a list built in
// order of arrival would come out the wrong way round.
TEST_F(ThreeClients, PlayersInATeamComeInAscendingActorOrderOnEveryClient) {
    // Written in the opposite order.
    net.With(2, [&] { return hv_Extensions::SetPlayerTeam(PlayerOf(net, 2), Team::Team1); });
    Settle(0.1);
    net.With(1, [&] { return hv_Extensions::SetPlayerTeam(PlayerOf(net, 1), Team::Team2); });
    Settle(0.1);
    net.With(0, [&] { return hv_Extensions::SetPlayerTeam(PlayerOf(net, 0), Team::Team1); });
    Settle();
    const std::vector<NetworkPlayer> team1 = {PlayerOf(net, 0), PlayerOf(net, 2)};
    // Makes sure that the expected list itself is in ascending order before the clients are
    // measured against it.
    ASSERT_LT(team1[0], team1[1]);
    for (size_t i = 0; i < 3; ++i) {
        net.Use(i);
        EXPECT_EQ(hv_Extensions::GetPlayersInTeam(Team::Team1), team1) << "client " << i;
        EXPECT_EQ(hv_Extensions::GetPlayersInTeam(realtime::Network::playerList(), Team::Team2),
                  std::vector<NetworkPlayer>{PlayerOf(net, 1)});
        EXPECT_TRUE(hv_Extensions::GetPlayersInTeam(Team::None).empty());
        // The helper is created anew in each client's world, so that it searches the player list
        // of that client.
        auto& helper = engine::GameObject::Create("helper").AddComponent<hv_NetworkHelper>();
        EXPECT_EQ(helper.GetPlayersInTeam("Team1"), team1);
        EXPECT_EQ(helper.PlayerList, team1) << "the result buffer";
        EXPECT_TRUE(helper.GetPlayersInTeam("team1").empty()) << "the text must match exactly";
    }
}

TEST_F(ThreeClients, TeamScoreForAllReadsAndWritesTeam2Score) {
    net.Use(0);
    const realtime::RoomView room = realtime::Network::room();
    ASSERT_TRUE(hv_Extensions::SetTeamScore(room, Team::Team2, 4));
    Settle();
    ASSERT_EQ(RoomInt(1, "rTs2"), 4);
    net.Use(0);
    // A score for All is added to Team2's key, so 4 + 5 gives 9. A score for None is refused with
    // false and writes nothing.
    ASSERT_TRUE(hv_Extensions::SetTeamScore(realtime::Network::room(), Team::All, 5));
    EXPECT_FALSE(hv_Extensions::SetTeamScore(realtime::Network::room(), Team::None, 7));
    ASSERT_TRUE(hv_Extensions::SetTeamScore(realtime::Network::room(), Team::Team1, 2));
    Settle();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(RoomInt(i, "rTs2"), 9) << "client " << i << ": 5 added to 4, nothing overwritten";
        EXPECT_EQ(RoomInt(i, "rTs1"), 2) << "client " << i;
    }
    net.Use(2);
    EXPECT_EQ(hv_Extensions::GetRoomScore(realtime::Network::room(), Team::Team2), 9);
    EXPECT_EQ(hv_Extensions::GetRoomScore(realtime::Network::room(), Team::Team1), 2);
    // Reading is not the mirror of writing: points given to All land in Team2's score, yet asking
    // for the score of All gives 0.
    EXPECT_EQ(hv_Extensions::GetRoomScore(realtime::Network::room(), Team::All), 0) << "shown as 0 for All";
    EXPECT_EQ(hv_Extensions::GetRoomScore(realtime::Network::room(), Team::None), 0);
}

// Both scorers start from the same known value, so one of two writes in a frame is out of date on
// arrival. The writer has to send its increment again on top of the new value for the sum to come
// out right.
TEST_F(ThreeClients, ConcurrentTeamScoreIncrementsFromTwoClientsAreNeverLost) {
    // Clients 1 and 2 score in the same frames, twice per frame in some, while client 0 watches.
    constexpr int Frames = 12;
    int sent = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        for (size_t scorer : {size_t{1}, size_t{2}}) {
            // Frames 0, 3, 6 and 9 send two increments per client and the other eight send one,
            // which makes 16 per client and 32 in all.
            const int times = frame % 3 == 0 ? 2 : 1;
            for (int k = 0; k < times; ++k) {
                ASSERT_TRUE(net.With(
                        scorer, [] { return hv_Extensions::SetTeamScore(realtime::Network::room(), Team::Team1, 1); }));
                ++sent;
            }
        }
        net.Step();
    }
    ASSERT_TRUE(net.RunUntil([&] { return RoomInt(0, "rTs1") == sent; }, 10.0)) << "got " << RoomInt(0, "rTs1");
    Settle();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(RoomInt(i, "rTs1"), sent) << "client " << i;
    // At 0 no increment is still waiting for its confirmation, so the sum cannot change any more.
    for (size_t i : {size_t{1}, size_t{2}})
        EXPECT_EQ(net.With(i, [] { return engine::World::current().System<TeamScoreCounter>().unconfirmed("rTs1"); }),
                  0);
    // Without this check the test could pass on a run in which the two writers never got in each
    // other's way.
    const uint64_t retries = net.With(1, [] { return engine::World::current().System<TeamScoreCounter>().retries(); }) +
                             net.With(2, [] { return engine::World::current().System<TeamScoreCounter>().retries(); });
    EXPECT_GT(retries, 0u) << "the increments did collide";
}

TEST_F(ThreeClients, ATeamScoreWriteCarriesOnlyTheScoreKey) {
    // The writer knows its own echo by the write's request id, so the write names no other key.
    struct Watcher : realtime::ClientListener {
        std::vector<realtime::Hashtable> changes;
        void OnRoomPropertiesUpdate(const realtime::Hashtable& changed) override { changes.push_back(changed); }
    } watcher;
    net.roomClient(0).AddListener(&watcher);
    ASSERT_TRUE(net.With(1, [] { return hv_Extensions::SetTeamScore(realtime::Network::room(), Team::Team1, 2); }));
    // The first write has to arrive before the second is sent, so that two separate updates are
    // recorded and can be counted.
    ASSERT_TRUE(net.RunUntil([&] { return RoomInt(0, "rTs1") == 2; }, 5.0));
    ASSERT_TRUE(net.With(1, [] { return hv_Extensions::SetTeamScore(realtime::Network::room(), Team::Team1, 1); }));
    ASSERT_TRUE(net.RunUntil([&] { return RoomInt(0, "rTs1") == 3; }, 5.0));
    net.roomClient(0).RemoveListener(&watcher);
    ASSERT_EQ(watcher.changes.size(), 2u);
    for (const realtime::Hashtable& changed : watcher.changes) {
        // A size of 1 shows that no helper key travels along with the score, which would reach
        // every client's listeners.
        EXPECT_EQ(changed.size(), 1u) << changed.ToString();
        EXPECT_TRUE(changed.Contains(realtime::HashKey("rTs1")));
    }
    EXPECT_EQ(net.With(1, [] { return engine::World::current().System<TeamScoreCounter>().unconfirmed("rTs1"); }), 0);
}

TEST_F(ThreeClients, ATeamScoreOfAnotherTypeIsReplacedByTheIncrement) {
    // Puts text under the score key, as any client in the room is able to.
    net.With(1, [&] { return net.roomClient(1).SetRoomProperties({{"rTs1", Value("lots")}}).ok(); });
    Settle();
    net.Use(0);
    EXPECT_EQ(hv_Extensions::GetRoomScore(realtime::Network::room(), Team::Team1), 0);
    // The text counts as 0, so the increment of 3 leaves 3 in its place. An unreadable value does
    // not block scoring for the rest of the match.
    ASSERT_TRUE(hv_Extensions::SetTeamScore(realtime::Network::room(), Team::Team1, 3));
    Settle();
    EXPECT_EQ(RoomInt(2, "rTs1"), 3);
}

TEST_F(ThreeClients, CountersPostedTwiceInOneFrameAddUpAndForeignGarbageReadsAsZero) {
    net.Use(1);
    const NetworkPlayer me = PlayerOf(net, 1);
    // Both calls fall into one frame, before the server has answered. The second must build on the
    // first one's value, giving 2 kills, and likewise 50 + 75 gives a score of 125.
    ASSERT_TRUE(hv_Extensions::PostKill(me, 1));
    ASSERT_TRUE(hv_Extensions::PostKill(me, 1));  // one grenade, two kills
    ASSERT_TRUE(hv_Extensions::PostScore(me, 50));
    ASSERT_TRUE(hv_Extensions::PostScore(me, 75));
    ASSERT_TRUE(hv_Extensions::PostDeaths(me, 1));
    EXPECT_EQ(hv_Extensions::GetKills(me), 2) << "reads back at once";
    // Neither value is an integer. They must read as 0 and not be converted, which would turn true
    // into 1 and 3.5 into 3.
    SetOwn(net, 2, {{"Kills", Value(true)}, {"Score", Value(3.5f)}});
    Settle();
    net.Use(0);
    EXPECT_EQ(hv_Extensions::GetKills(me), 2);
    EXPECT_EQ(hv_Extensions::GetPlayerScore(me), 125);
    EXPECT_EQ(hv_Extensions::GetDeaths(me), 1);
    EXPECT_EQ(hv_Extensions::GetKills(PlayerOf(net, 2)), 0);
    EXPECT_EQ(hv_Extensions::GetPlayerScore(PlayerOf(net, 2)), 0);
    EXPECT_EQ(hv_Extensions::GetDeaths(PlayerOf(net, 2)), 0) << "missing";
    EXPECT_EQ(hv_Extensions::GetKills(NetworkPlayer()), 0);
    EXPECT_TRUE(net.client(0).logHistory().Contains("\"Kills\" = true refused", LogLevel::Warning));
    // Posting for nobody reports failure, while reading from nobody quietly gives 0.
    EXPECT_FALSE(hv_Extensions::PostKill(NetworkPlayer(), 1));
}

TEST_F(ThreeClients, EnumNumbersWithGapsSurviveTheRoomService) {
    // The values travel as plain numbers, so the reader has to find the same enumerator again even
    // where the numbering has gaps.
    SetOwn(net, 1,
           {{"cause", EnumNumberValue(DamageCause::Explosion)}, {"fp", EnumNumberValue(PlayerFPState::FireAiming)}});
    net.With(0, [&] {
        return net.roomClient(0)
                .SetRoomProperties({{"rTs", EnumNumberValue(RoomTimeState::Waiting)},
                                    {"rGpr", EnumNumberValue(RoundStyle::OneMacht)},
                                    {"RoomTime", Value(1234.5f)}})
                .ok();
    });
    Settle();
    // Client 2 wrote none of these values, so everything it reads has gone through the server.
    net.Use(2);
    const Hashtable player = PlayerOf(net, 1).CustomProperties();
    EXPECT_EQ(ReadEnumNumber<DamageCause>(player, "cause", "t"), DamageCause::Explosion);
    EXPECT_EQ(ReadEnumNumber<PlayerFPState>(player, "fp", "t"), PlayerFPState::FireAiming);
    const Hashtable& room = net.roomClient(2).currentRoom().customProperties();
    EXPECT_EQ(ReadEnumNumber<RoomTimeState>(room, "rTs", "t"), RoomTimeState::Waiting);
    EXPECT_EQ(ReadEnumNumber<RoundStyle>(room, "rGpr", "t"), RoundStyle::OneMacht);
    // 1234.5 has an exact float form, so plain equality is enough to show that the value was not
    // changed on the way.
    EXPECT_EQ(ReadFloat(room, "RoomTime", "t"), 1234.5f) << "a float stays a float";
}

TEST_F(ThreeClients, TeamMatesShareTheLocalPlayersSide) {
    net.With(0, [&] { return hv_Extensions::SetPlayerTeam(PlayerOf(net, 0), Team::All); });
    net.With(1, [&] { return hv_Extensions::SetPlayerTeam(PlayerOf(net, 1), Team::All); });
    net.With(2, [&] { return hv_Extensions::SetPlayerTeam(PlayerOf(net, 2), Team::Team1); });
    Settle();
    net.Use(0);
    // All is compared like any other side: two players who both have All count as mates.
    EXPECT_TRUE(hv_Extensions::isTeamMate(PlayerOf(net, 1))) << "two All players";
    EXPECT_FALSE(hv_Extensions::isTeamMate(PlayerOf(net, 2)));
    // The local player is its own mate, so code that looks for other players has to leave it out
    // itself.
    EXPECT_TRUE(hv_Extensions::isTeamMate(PlayerOf(net, 0)));
}

TEST_F(ThreeClients, TheCurrentRoomDecodesLikeAListedOne) {
    net.Use(0);
    ASSERT_TRUE(net.roomClient(0)
                        .SetRoomProperties({{"rTr", Value(int32_t{300})},
                                            {"rGm", Value("CTF")},
                                            {"rG", Value(int32_t{3})},
                                            {"rMp", Value(int32_t{200})},
                                            {"rFf", Value(false)},
                                            {"rWb", Value(false)},
                                            {"rAt", Value(true)}})
                        .ok());
    Settle();
    // Client 1 reads what client 0 wrote, so the decoded data comes from the properties as they
    // arrived.
    net.Use(1);
    const std::optional<RoomProperties> info = hv_Extensions::GetRoomInfo(realtime::Network::room());
    // The result is optional and is dereferenced below, so the test stops here if nothing could be
    // decoded.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->gameMode, GameMode::CTF);
    // The name is that of the room the fixture joined; none of the properties written above holds
    // it.
    EXPECT_EQ(info->room.name, "room");
    EXPECT_TRUE(info->autoTeamSelection);
    EXPECT_EQ(hv_Extensions::GetGameMode(realtime::Network::room()), GameMode::CTF);
}

// ---------------------------------------------------------------------------------------------- without network

TEST(Extensions, NickNameAndRoleEscapesWhatOtherPlayersWrote) {
    hvtest::TestWorld tw;
    const hv_GameData& data = *GetGameData();
    // The first entry is used right below, so an empty staff list has to stop the test here.
    ASSERT_FALSE(data.GameTeam.empty());
    const std::string role(ToString(data.GameTeam[0].m_Role));
    // The arguments are numbered in reverse: {1} is the colour and {0} the role. The tag begins
    // with a space, which is why the expected text has one right after <b>.
    const std::string staffTag =
            fmt::format(" <color=#{1}>[{0}]</color>", role, engine::ToHtmlStringRGBA(data.GameTeam[0].m_Color));
    realtime::Player p;
    p.actorNumber = 2;
    p.nickName = "<size=200>Huge</size>";
    // The opening bracket is escaped and the closing one stays. That is enough, because a tag
    // cannot begin without its "<".
    EXPECT_EQ(hv_Extensions::NickNameAndRole(p), "&lt;size=200>Huge&lt;/size>");
    p.customProperties.Set("UserRole", Value(""));
    EXPECT_EQ(hv_Extensions::NickNameAndRole(p), "&lt;size=200>Huge&lt;/size>") << "an empty role shows no tag";
    p.nickName = "Ann & Bo";
    p.customProperties.Set("UserRole", Value(role));
    EXPECT_EQ(hv_Extensions::NickNameAndRole(p), "<b>" + staffTag + "</b> Ann &amp; Bo") << "a role of the asset";
    // This text matches no role in the settings, so it is escaped and shown in white. The colour
    // it asks for has no effect.
    p.customProperties.Set("UserRole", Value("<color=#FF0000FF>[Owner]</color>"));
    EXPECT_EQ(hv_Extensions::NickNameAndRole(p),
              "<b> <color=#FFFFFFFF>[&lt;color=#FF0000FF>[Owner]&lt;/color>]</color></b> Ann &amp; Bo")
            << "markup in a role is shown as text";
    // Stripping turns the escapes back, so the plain text is again the name as the player typed
    // it.
    EXPECT_EQ(engine::RichText::Strip(hv_Extensions::DisplayNickName(p)), "Ann & Bo");
}

TEST(Extensions, TeamsAndModesComeFromTheSettingsAsset) {
    hvtest::TestWorld tw;
    const hv_GameData& data = *GetGameData();
    EXPECT_EQ(hv_Extensions::GetTeamName(Team::Team1), data.Team1Name);
    EXPECT_EQ(hv_Extensions::GetTeamName(Team::Team2), data.Team2Name);
    // Both values without a side share the label "Solo", so the label cannot be turned back into a
    // team.
    EXPECT_EQ(hv_Extensions::GetTeamName(Team::All), "Solo");
    EXPECT_EQ(hv_Extensions::GetTeamName(Team::None), "Solo");
    EXPECT_EQ(hv_Extensions::GetTeamColor(Team::Team1), data.Team1Color);
    EXPECT_EQ(hv_Extensions::GetTeamColor(Team::Team2, 0.5f), data.Team2Color.WithAlpha(0.5f));
    // A value of 0 or less leaves the alpha of the colour as it is, so this call cannot be used to
    // make a colour fully transparent.
    EXPECT_EQ(hv_Extensions::GetTeamColor(Team::None, -1.0f), engine::Color::white()) << "alpha only when above 0";
    EXPECT_EQ(hv_Extensions::GetTeamColor(Team::All, 0.25f), engine::Color::white().WithAlpha(0.25f));
    EXPECT_EQ(hv_Extensions::GetName(GameMode::CTF), "Capture The Flag");
    // SND has no entry in the settings. The name lookup still gives a text to show, while
    // GetModeInfo gives null, which callers have to check for.
    EXPECT_EQ(hv_Extensions::GetName(GameMode::SND), "Not define: SND");
    EXPECT_EQ(hv_Extensions::GetModeInfo(GameMode::SND), nullptr);
    ASSERT_NE(hv_Extensions::GetGameModeInfo(GameMode::FFA), nullptr);
    EXPECT_EQ(hv_Extensions::GetGameModeInfo(GameMode::FFA)->gameMode, GameMode::FFA);
    // Team1 and Team2 swap. None and All both give All, so applying the function twice does not
    // lead back from None.
    const std::vector<std::pair<Team, Team>> opposite = {
            {Team::Team1, Team::Team2}, {Team::Team2, Team::Team1}, {Team::None, Team::All}, {Team::All, Team::All}};
    for (const auto& [team, expected] : opposite) EXPECT_EQ(hv_Extensions::OppsositeTeam(team), expected);
}

TEST(Extensions, WritesOutsideARoomAreRefusedNotLost) {
    // This world never joins a room, so each write has to report failure to its caller instead of
    // seeming to work.
    hvtest::TestWorld tw;
    EXPECT_FALSE(hv_Extensions::SetPlayerTeam(NetworkPlayer(1), Team::Team1));
    EXPECT_FALSE(hv_Extensions::SetTeamScore(realtime::RoomView(), Team::Team1, 1));
    EXPECT_EQ(hv_Extensions::GetPlayerTeam(NetworkPlayer(1)), Team::None);
    EXPECT_TRUE(tw->logHistory().Contains("SetPlayerTeam: no player in a room", LogLevel::Warning));
}

TEST(TeamScore, RefusalsTheServiceLeavesUnansweredAreSentAgainToo) {
    // The service answers almost no refusal of these clients; three of them score every frame for 0.8 s.
    hvtest::NetHarnessConfig config = netglue::Clients(3);
    // At 0.1 replies per second nearly all refusals stay silent. The clients cannot wait for an
    // error and have to find out in another way that an increment was not taken.
    config.server.peer.maxErrorRepliesPerSecond = 0.1;
    hvtest::NetHarness net(config);
    ASSERT_TRUE(net.JoinAll("room"));
    int sent = 0;
    // Forty frames with three scorers make 120 increments, all on the same key.
    for (int frame = 0; frame < 40; ++frame) {
        for (size_t scorer : {size_t{0}, size_t{1}, size_t{2}}) {
            ASSERT_TRUE(net.With(
                    scorer, [] { return hv_Extensions::SetTeamScore(realtime::Network::room(), Team::Team2, 1); }));
            ++sent;
        }
        net.Step();
    }
    const auto score = [&](size_t i) {
        return net.roomClient(i).currentRoom().customProperties().GetAs<int32_t>("rTs2").value_or(-1);
    };
    ASSERT_TRUE(net.RunUntil([&] { return score(0) == sent && score(1) == sent && score(2) == sent; }, 10.0))
            << "got " << score(0) << " of " << sent;
    // Confirms that the limit was really hit; otherwise the test would only repeat the case with
    // answered refusals.
    EXPECT_GT(net.server().stats().traffic.errorRepliesSuppressed, 0u) << "refusals did go unanswered";
    for (size_t i : {0, 1, 2})
        EXPECT_EQ(net.With(i, [] { return engine::World::current().System<TeamScoreCounter>().unconfirmed("rTs2"); }),
                  0);
    // Leaves time for late repeats. An increment that had been accepted and was sent again all the
    // same would push the score above the number sent.
    net.StepSeconds(3.0);
    EXPECT_EQ(score(0), sent) << "nothing is counted twice";
}
