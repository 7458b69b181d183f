#include <gtest/gtest.h>

#include <set>

#include "game/bots/BotsStats.h"
#include "game/network/Extensions.h"
#include "game/ui/UIReferences.h"
#include "tests/game/bots/BotFixture.h"

using namespace game;
using bottest::BotMatch;
using bottest::BotRoom;

namespace {

// Every client's table, as (name, team) sorted by name.
std::set<std::pair<std::string, Team>> Roster(BotMatch& m, size_t i) {
    std::set<std::pair<std::string, Team>> roster;
    for (const BotsStats& s : m.bots(i)->BotsStatistics) roster.emplace(s.Name, s.Team);
    return roster;
}

}  // namespace

// Clients present when the master's scene made the bots never receive the joiner's table; the bots carry
// their name and team with them, so those clients know them all the same.
TEST(BotManager, MasterFillsTheSeatsWithNamedBotsThatEveryClientKnows) {
    BotMatch m(3);
    ASSERT_TRUE(m.StartTogether(BotRoom("TDM", true, 4), 2));
    ASSERT_TRUE(m.JoinLate(2));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.bots(2)->hasMasterInfo; }));
    m.net.Step(5);

    const auto master = Roster(m, 0);
    ASSERT_EQ(master.size(), 4u);
    int team1 = 0;
    for (const auto& [name, team] : master) {
        EXPECT_EQ(name.rfind("BOT ", 0), 0u) << name;
        team1 += team == Team::Team1;
    }
    EXPECT_EQ(team1, 2);
    ASSERT_EQ(m.bots(0)->Team1PlayersSlots.size(), 2u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Roster(m, i), master);
        for (const BotsStats& s : m.bots(i)->BotsStatistics) {
            hv_AIShooterAgent* bot = m.agentByView(i, s.ViewID);
            ASSERT_NE(bot, nullptr) << s.Name;
            EXPECT_EQ(bot->AIName(), s.Name);
            EXPECT_EQ(bot->gameObject().name(), s.Name);
            EXPECT_EQ(bot->AITeam, s.Team);
        }
    }
}

TEST(BotManager, BotsOffOrFreeForAllShapeTheSeatsAndTheCount) {
    struct Case {
        const char* mode;
        bool bots;
        int maxPlayers;
        size_t expectBots;
        size_t expectSeatsPerTeam;
    };
    for (const Case& c : {Case{"TDM", true, 5, 4, 2}, Case{"FFA", true, 3, 3, 0}, Case{"TDM", false, 4, 0, 2}}) {
        SCOPED_TRACE(std::string(c.mode) + " max " + std::to_string(c.maxPlayers));
        BotMatch m(1);
        ASSERT_TRUE(m.StartTogether(BotRoom(c.mode, c.bots, c.maxPlayers), 1));
        EXPECT_EQ(m.bots(0)->BotsStatistics.size(), c.expectBots);
        EXPECT_EQ(m.agents(0).size(), c.expectBots);
        EXPECT_EQ(m.bots(0)->Team2PlayersSlots.size(), c.expectSeatsPerTeam);
    }
}

TEST(BotManager, HumansTakingASideTakeTheFirstBotSeat) {
    BotMatch m(2);
    ASSERT_TRUE(m.StartTogether(BotRoom("TDM", true, 4), 2));
    const std::string team1Bot = m.bots(0)->Team1PlayersSlots[0].Bot;
    const std::string team2Bot = m.bots(0)->Team2PlayersSlots[0].Bot;
    ASSERT_FALSE(team1Bot.empty());

    // Each human's choice takes the first free seat and its score line; the displaced bot leaves at once,
    // everywhere (it would otherwise play on with kills that no record counts).
    m.net.With(0, [] { hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), Team::Team1); });
    m.net.With(1, [] { hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), Team::Team2); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.bots(1)->BotsStatistics.size() == 2; }));
    m.net.Step(5);

    EXPECT_EQ(m.bots(0)->Team1PlayersSlots[0].Player, "Player1");
    EXPECT_EQ(m.bots(0)->Team2PlayersSlots[0].Player, "Player2");
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.bots(i)->FindStats(team1Bot), nullptr);
        EXPECT_EQ(m.bots(i)->FindStats(team2Bot), nullptr);
        EXPECT_EQ(m.agent(i, team1Bot), nullptr);
        EXPECT_EQ(m.agent(i, team2Bot), nullptr);
        EXPECT_EQ(m.agents(i).size(), 2u);
    }
    // Writing the same side again changes nothing.
    m.net.With(1, [] { hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), Team::Team2); });
    m.net.Step(10);
    EXPECT_EQ(m.bots(0)->BotsStatistics.size(), 2u);
    m.net.StepSeconds(6.0);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(m.agents(i).size(), 2u) << i;
}

// Targets among the bots are the live ones, told apart by their state, not by what their names contain.
TEST(BotManager, OtherBotsAreTheLiveOnesWhateverTheirNames) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", true, 3), 1));
    std::vector<hv_AIShooterAgent*> all = m.agents(0);
    ASSERT_EQ(all.size(), 3u);
    m.net.With(0, [&] {
        all[1]->death = true;
        all[2]->setAIName("BOT Freddie");
        const auto targets = m.bots(0)->GetOtherBots(all[0]->AimTarget.get(), all[0]->AITeam);
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0], all[2]->AimTarget.get());
    });
}

TEST(BotManager, ScoresReachPresentClientsAndLateJoiners) {
    BotMatch m(3);
    ASSERT_TRUE(m.StartTogether(BotRoom("TDM", true, 4), 2));
    const BotsStats first = m.bots(0)->BotsStatistics.front();
    const BotsStats last = m.bots(0)->BotsStatistics.back();
    m.net.With(0, [&] {
        m.bots(0)->SetBotKill(first.Name);
        m.bots(0)->SetBotKill(first.Name);
        m.bots(0)->SetBotDeath(last.Name);
    });
    // A bot that killed a player is credited by the victim's own client.
    m.net.With(1, [&] { m.bots(1)->SetBotKill(first.Name); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.bots(0)->FindStats(first.Name)->Kills == 3; }));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.bots(1)->FindStats(last.Name)->Deaths == 1; }));
    ASSERT_TRUE(m.JoinLate(2));
    ASSERT_TRUE(m.net.RunUntil([&] { return m.bots(2)->hasMasterInfo; }));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.bots(i)->FindStats(first.Name)->Kills, 3);
        EXPECT_EQ(m.bots(i)->FindStats(first.Name)->Score, 150);
        EXPECT_EQ(m.bots(i)->FindStats(last.Name)->Deaths, 1);
    }
    EXPECT_TRUE(m.net.client(2).logHistory().Contains("Received bot info count: 4"));
}

// A dead bot comes back under its name with a new object; its corpse leaves every client and the room's cache,
// and a corpse already gone does not hold up the queue behind it.
TEST(BotManager, RespawnsKeepNamesTakeNewViewsAndNeverStall) {
    BotMatch m(2);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", true, 3), 2));
    std::vector<BotsStats> before = m.bots(0)->BotsStatistics;
    ASSERT_EQ(before.size(), 3u);
    m.net.With(0, [&] {
        for (size_t k = 0; k < 2; ++k) {
            hv_AIShooterAgent* bot = m.agent(0, before[k].Name);
            bot->death = true;
            m.bots(0)->OnBotDeath(*bot);
        }
        // The head's corpse is gone before its respawn is due.
        realtime::Network::Destroy(m.agent(0, before[0].Name)->gameObject());
    });
    m.net.StepSeconds(6.0);
    for (size_t i = 0; i < 2; ++i)
        for (size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(std::to_string(i) + " " + before[k].Name);
            const BotsStats* now = m.bots(i)->FindStats(before[k].Name);
            ASSERT_NE(now, nullptr);
            EXPECT_NE(now->ViewID, before[k].ViewID);
            hv_AIShooterAgent* bot = m.agentByView(i, now->ViewID);
            ASSERT_NE(bot, nullptr);
            EXPECT_FALSE(bot->death);
            EXPECT_EQ(m.agentByView(i, before[k].ViewID), nullptr);
        }
    EXPECT_EQ(m.agents(1).size(), 3u);
    EXPECT_TRUE(m.bots(0)->SpawningBots.empty());
}

TEST(BotManager, NoSpawnPointForTheModeRefusesTheBotWithoutUsingAName) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("TDM", false, 4), 1));
    m.net.With(0, [&] {
        m.gm(0)->ReconSpawnPoint.clear();
        const size_t names = m.bots(0)->BotsNames.size();
        EXPECT_EQ(m.bots(0)->SpawnBot(Team::Team2), nullptr);
        EXPECT_EQ(m.bots(0)->BotsNames.size(), names);
        EXPECT_NE(m.bots(0)->SpawnBot(Team::Team1), nullptr);
    });
    EXPECT_TRUE(m.net.client(0).logHistory().Contains("No spawn point for side Team2: none given.",
                                                      engine::LogLevel::Error));
}

// The bots are the room's: when the master leaves they stay, and the new master drives them on.
TEST(BotManager, MasterSwitchKeepsTheBotsPlaying) {
    BotMatch m(3);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", true, 3), 3));
    m.net.StepSeconds(1.0);
    m.net.Disconnect(0);
    ASSERT_TRUE(m.net.RunUntil([&] { return m.net.roomClient(1).isMasterClient(); }));
    m.net.Step(5);
    ASSERT_EQ(m.agents(1).size(), 3u);
    EXPECT_EQ(m.agents(2).size(), 3u);
    EXPECT_EQ(m.bots(1)->AllBots.size(), 3u);
    for (hv_AIShooterAgent* bot : m.agents(1)) EXPECT_TRUE(bot->HasAuthority()) << bot->AIName();
    for (hv_AIShooterAgent* bot : m.agents(2)) EXPECT_FALSE(bot->HasAuthority()) << bot->AIName();
    // The copies on the remaining client follow the new master's stream.
    hv_AIShooterAgent* driven = m.agents(1).front();
    hv_AIShooterAgent* copy = m.agent(2, driven->AIName());
    ASSERT_NE(copy, nullptr);
    m.net.StepSeconds(4.0);
    EXPECT_LT(engine::Vector3::Distance(driven->transform().position(), copy->transform().position()), 1.5f);
    EXPECT_EQ(m.bots(2)->BotsStatistics.size(), 3u);
}

TEST(BotManager, SecondRoundStartsWithZeroedBotScores) {
    BotMatch m(2);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", true, 3), 2));
    const std::string name = m.bots(0)->BotsStatistics.front().Name;
    m.net.With(0, [&] { m.bots(0)->SetBotKill(name); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.bots(1)->FindStats(name)->Kills == 1; }));
    m.net.With(0, [&] { m.timer(0)->FinishRound(); });
    m.net.With(1, [&] { m.timer(1)->FinishRound(); });
    ASSERT_TRUE(m.net.RunUntil([&] { return !m.timer(0)->isFinish && !m.timer(1)->isFinish; }, 20.0));
    m.net.StepSeconds(2.0);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m.bots(i)->FindStats(name)->Kills, 0) << i;
        EXPECT_EQ(m.bots(i)->FindStats(name)->Score, 0) << i;
        EXPECT_FALSE(m.timer(i)->isFinish) << i;
    }
}

// A bot reaching the free-for-all goal ends the round on every client, not only where the kill was scored.
TEST(BotManager, BotAtTheFreeForAllGoalEndsTheRoundEverywhere) {
    BotMatch m(2);
    realtime::RoomOptions options = BotRoom("FFA", true, 3);
    options.customProperties.Set(std::string(PropertiesKeys::RoomGoal), realtime::Value(int32_t(2)));
    ASSERT_TRUE(m.StartTogether(options, 2));
    m.net.StepSeconds(8.0);  // past the grace after loading
    const std::string name = m.bots(0)->BotsStatistics.front().Name;
    m.net.With(0, [&] {
        m.bots(0)->SetBotKill(name);
        m.bots(0)->SetBotKill(name);
    });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.timer(1)->isFinish; }, 3.0));
    EXPECT_TRUE(m.timer(0)->isFinish);
    // The bot leads the round, so the final screen names it, not the best of the players.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(m.net.With(i, [] { return engine::UIQuery().ReadText("FinalPanel/FinalWinner"); }),
                  ToUpperAscii(name) + " WON THIS ROUND!");
}

TEST(BotsTable, FormatsAndParsesTheFullTable) {
    const std::vector<BotsStats> table = {{"BOT Ann", 2, 1, 100, Team::Team1, 2001},
                                          {"BOT Bo", 0, 0, 0, Team::None, 7}};
    EXPECT_EQ(FormatBotsTable(table), "BOT Ann,2,1,100,1,2001|BOT Bo,0,0,0,0,7|");
    EXPECT_EQ(ParseBotsTable(FormatBotsTable(table)), table);
    EXPECT_EQ(FormatBotsTable({}), "");
    EXPECT_TRUE(ParseBotsTable("").empty());
}

TEST(BotsTable, SkipsMalformedPiecesAndKeepsTheRest) {
    struct Case {
        const char* text;
        size_t records;
    };
    const Case cases[] = {
            {"BOT A,1,2,3,1,5", 1},             // no closing bar
            {"BOT A,1,2,3|", 0},                // too few fields
            {"BOT A,1,2,3,1,5,9|", 0},          // too many
            {"BOT A,x,2,3,1,5|", 0},            // not a number
            {"BOT A,1,2,3,7,5|", 0},            // team outside 0..3
            {"BOT A,1,2,3,-1,5|", 0},           // negative team
            {",1,2,3,1,5|", 0},                 // no name
            {"BOT A,99999999999,2,3,1,5|", 0},  // out of range
            {"BOT A, 1,2,3,1,5|", 0},           // spaces
            {"|||BOT A,1,2,3,1,5||junk|", 1},   // empty pieces and junk around a good one
    };
    for (const Case& c : cases) EXPECT_EQ(ParseBotsTable(c.text).size(), c.records) << c.text;
    EXPECT_FALSE(IsTableSafeName("BOT A,B"));
    EXPECT_FALSE(IsTableSafeName("BOT A|B"));
    EXPECT_TRUE(IsTableSafeName("BOT Eddie"));
}

TEST(BotsTable, LeadingBotIsTheFirstMaximumAndNoneForAnEmptyTable) {
    BotMatch m(1);
    ASSERT_TRUE(m.StartTogether(BotRoom("FFA", false, 3), 1));
    hv_AIMananger* manager = m.bots(0);
    EXPECT_EQ(manager->GetBotWithMoreKills(), nullptr);
    manager->BotsStatistics = {{"a", 0}, {"b", 3}, {"c", 3}};
    ASSERT_NE(manager->GetBotWithMoreKills(), nullptr);
    EXPECT_EQ(manager->GetBotWithMoreKills()->Name, "b");
}
