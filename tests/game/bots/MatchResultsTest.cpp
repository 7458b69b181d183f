// The end-of-match screen of a one-match team game with bots: every player and every bot, grouped by team; the
// in-match scoreboard lists the same standings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "engine/ui/UIQuery.h"
#include "game/network/Extensions.h"
#include "game/network/PropertyReaders.h"
#include "game/ui/MatchMenuScreens.h"
#include "game/ui/ModePanels.h"
#include "tests/game/bots/BotFixture.h"

using namespace game;
using bottest::BotMatch;
using bottest::BotRoom;

namespace {

struct ExpectedRow {
    std::string name;
    Team team;
    int32_t kills;
};

std::string BotOfTeam(BotMatch& m, Team team) {
    for (const BotsStats& s : m.bots(0)->BotsStatistics)
        if (s.Team == team) return s.Name;
    return {};
}

}  // namespace

TEST(MatchResults, ATeamMatchWithBotsListsEveryPlayerAndBotUnderItsTeam) {
    BotMatch m(2);
    realtime::RoomOptions options = BotRoom("TDM", true, 4);
    options.customProperties.Set(std::string(PropertiesKeys::RoomRoundKey), EnumNumberValue(RoundStyle::OneMacht));
    ASSERT_TRUE(m.StartTogether(options, 2));
    // Each human takes a bot's seat: one bot stays on each side.
    m.net.With(0, [] { hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), Team::Team1); });
    m.net.With(1, [] { hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), Team::Team2); });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.bots(1)->BotsStatistics.size() == 2; }));
    const std::string bot1 = BotOfTeam(m, Team::Team1);
    const std::string bot2 = BotOfTeam(m, Team::Team2);
    ASSERT_FALSE(bot1.empty());
    ASSERT_FALSE(bot2.empty());
    m.net.With(0, [&] {
        m.bots(0)->SetBotKill(bot1);
        m.bots(0)->SetBotKill(bot1);
    });
    ASSERT_TRUE(m.net.RunUntil([&] { return m.bots(1)->FindStats(bot1)->Kills == 2; }));

    for (size_t i = 0; i < 2; ++i) m.net.With(i, [&] { m.timer(i)->FinishRound(); });
    auto shown = [&](size_t i) { return m.net.With(i, [] { return hv_GameFinish::Instance()->isShown(); }); };
    ASSERT_TRUE(m.net.RunUntil([&] { return shown(0) && shown(1); }, 20.0));

    // By team, Team1 first; within a team by kills, a player before a bot on a tie.
    const std::vector<ExpectedRow> expected = {
            {bot1, Team::Team1, 2}, {"Player1", Team::Team1, 0}, {"Player2", Team::Team2, 0}, {bot2, Team::Team2, 0}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        const std::vector<hv_GameFinish::Row> rows = m.net.With(i, [] { return hv_GameFinish::Instance()->rows(); });
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r].name, expected[r].name) << r;
            EXPECT_EQ(rows[r].team, ToString(expected[r].team)) << r;
            EXPECT_EQ(rows[r].kills, expected[r].kills) << r;
        }
        // The screen shows a heading per team over that team's rows, then the team scores.
        const std::vector<std::string> texts =
                m.net.With(i, [] { return engine::UIQuery().ReadTexts("GameFinish/Content/ResultsList"); });
        const std::string team1 = m.net.With(i, [] { return hv_Extensions::GetTeamName(Team::Team1); });
        const std::string team2 = m.net.With(i, [] { return hv_Extensions::GetTeamName(Team::Team2); });
        const std::vector<std::string> shownTexts = {team1,
                                                     "1 " + bot1 + " K 2 D 0 S " + std::to_string(rows[0].score),
                                                     "2 Player1 K 0 D 0 S 0",
                                                     team2,
                                                     "3 Player2 K 0 D 0 S 0",
                                                     "4 " + bot2 + " K 0 D 0 S " + std::to_string(rows[3].score)};
        ASSERT_GE(texts.size(), shownTexts.size() + 1);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6), shownTexts);
        EXPECT_NE(texts.back().find(" - "), std::string::npos) << texts.back();
        // The scoreboard reads the standings the same way: every player and every bot, in the same order.
        const std::string board = m.net.With(i, [] {
            MatchMenuScreens* screens = MatchMenuScreens::Instance();
            screens->UpdateScoreboard();
            return screens->ScoreboardText->text();
        });
        std::string expectedBoard;
        for (const hv_GameFinish::Row& row : rows)
            expectedBoard += row.name + "  " + std::to_string(row.kills) + "  " + std::to_string(row.deaths) + "  " +
                             std::to_string(row.score) + "\n";
        EXPECT_EQ(board, expectedBoard);
    }
}
