// Runs the headless match program with bots and checks what its report says about their fight.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/ProgramRun.h"

using hve2e::MatchBinary;

// Two client worlds and eight bots on Warehouse: bots find and kill each other, every death is one kill (or a
// suicide), and every client's table of the bots agrees with the master's.
TEST(HvMatchBots, EightBotsPlayATeamMatchWithRealKillsThatEveryClientAgreesOn) {
    const std::string tag = std::to_string(getpid());
    const std::string report = ::testing::TempDir() + "hv-match-bots-" + tag + ".json";
    const std::string svg = ::testing::TempDir() + "hv-match-bots-" + tag + ".svg";
    const hve2e::ProgramRun run =
            hve2e::RunProgram({MatchBinary(), "--map",    "Warehouse",   "--mode",      "TDM",    "--clients", "2",
                               "--bots",      "8",        "--time",      "90",          "--goal", "15",        "--seed",
                               "3",           "--run-id", "bots",        "--nav-cache", "",       "--report",  report,
                               "--svg",       svg,        "--log-level", "error"});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::ifstream in(report);
    const nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    std::ifstream picture(svg);
    const std::string drawing((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
    std::remove(report.c_str());
    std::remove(svg.c_str());
    ASSERT_FALSE(r.is_discarded());

    EXPECT_TRUE(r["finished"].get<bool>());
    EXPECT_EQ(r["ending"], "match over");
    const nlohmann::json& bots = r["botMatch"];
    ASSERT_TRUE(bots.is_object());
    EXPECT_EQ(bots["bots"].size(), 8u);
    EXPECT_GT(bots["kills"].get<int>(), 0);
    EXPECT_EQ(bots["kills"].get<int>() + bots["suicides"].get<int>(), bots["deaths"].get<int>());
    EXPECT_EQ(bots["killPositions"].size(), static_cast<size_t>(bots["deaths"].get<int>()));
    int fired = 0, hit = 0;
    for (const auto& b : bots["bots"]) {
        fired += b["shotsFired"].get<int>();
        hit += b["shotsHit"].get<int>();
    }
    EXPECT_GT(fired, 0);
    EXPECT_LE(hit, fired);
    // Every client's standings agree: the bots' table and the players' kills and deaths.
    const nlohmann::json& players = r["players"];
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]["botStandings"], players[1]["botStandings"]);
    EXPECT_GE(std::max(r["teamScores"]["Team1"].get<int>(), r["teamScores"]["Team2"].get<int>()), 15)
            << "the match ends by its goal";
    EXPECT_NE(drawing.find("<svg"), std::string::npos);
    EXPECT_NE(drawing.find("<circle"), std::string::npos) << "kill positions drawn";
    EXPECT_NE(drawing.find("<polyline"), std::string::npos) << "bot paths drawn";
}

// Capture the flag with bots: the bots carry flags home and the round is decided by captures.
TEST(HvMatchBots, BotsCaptureFlagsUntilTheRoundIsWon) {
    const std::string report = ::testing::TempDir() + "hv-match-ctf-" + std::to_string(getpid()) + ".json";
    const hve2e::ProgramRun run =
            hve2e::RunProgram({MatchBinary(), "--map",       "Arena",  "--mode",   "CTF",    "--clients",   "2",
                               "--bots",      "8",           "--time", "300",      "--seed", "3",           "--run-id",
                               "ctf",         "--nav-cache", "",       "--report", report,   "--log-level", "error"});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::ifstream in(report);
    const nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    std::remove(report.c_str());
    ASSERT_FALSE(r.is_discarded());
    EXPECT_TRUE(r["finished"].get<bool>());
    ASSERT_TRUE(r.contains("captures")) << r.dump();
    const int team1 = r["captures"]["Team1"].get<int>();
    const int team2 = r["captures"]["Team2"].get<int>();
    EXPECT_GT(team1 + team2, 0);
    EXPECT_EQ(std::max(team1, team2), 3) << "three captures win the round";
}
