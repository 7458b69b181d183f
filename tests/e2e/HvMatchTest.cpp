// Runs the headless match program as a user would and checks the JSON report it writes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/ProgramRun.h"

namespace {

using hve2e::MatchBinary;
using hve2e::RunProgram;


// Runs hv-match with chosen flags, reads the JSON report it writes and checks what the report says
// about the match. Play does this for the tests: it adds the program path and a report path, runs
// the program, parses the file and deletes it. It gives back a JSON null on failure, so a test
// checks for null before it looks up fields. StatesOf then reduces a player to the ordered names
// of the states it went through.
std::string ReportPath(const std::string& tag) {
    return ::testing::TempDir() + "hv-match-" + tag + "-" + std::to_string(getpid()) + ".json";
}

// With exceptions turned off, a missing or broken file gives a discarded value instead of a throw.
// Play tests for that.
nlohmann::json ReadReport(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

// Plays a match with the arguments (after the program's name) and returns its report; null when it failed.
nlohmann::json Play(const std::string& tag, std::vector<std::string> args) {
    // The tag tells the runs of one test process apart, and the process id in the name tells apart
    // test processes that run at the same time.
    const std::string report = ReportPath(tag);
    // RunProgram starts args[0], so the program path has to come before the flags.
    args.insert(args.begin(), MatchBinary());
    args.insert(args.end(), {"--report", report, "--log-level", "error"});
    const hve2e::ProgramRun run = RunProgram(args);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(run.status, 0) << run.errors;
    nlohmann::json r = ReadReport(report);
    std::remove(report.c_str());
    // A run that exits with an error gives null even when it left a readable report behind.
    return run.status == 0 && !r.is_discarded() ? r : nlohmann::json();
}

std::vector<std::string> StatesOf(const nlohmann::json& player) {
    std::vector<std::string> states;
    for (const auto& s : player["states"]) states.push_back(s["state"]);
    return states;
}

}  // namespace

TEST(HvMatch, ThreeClientTeamMatchRunsToItsEndAndReports) {
    struct stat st {};
    // Checked first so that a program that was not built is reported as such and not as a failed
    // match.
    ASSERT_EQ(stat(MatchBinary().c_str(), &st), 0) << "build the hv-match target first: " << MatchBinary();
    const nlohmann::json r = Play("tdm", {"--clients", "3", "--mode", "TDM", "--time", "40", "--goal", "5", "--seed",
                                          "7", "--run-id", "tdm"});
    ASSERT_FALSE(r.is_null());
    EXPECT_TRUE(r["finished"].get<bool>());
    EXPECT_EQ(r["ending"], "match over");
    EXPECT_EQ(r["mode"], "TDM");
    EXPECT_EQ(r["roundsPlayed"], 1);
    EXPECT_EQ(r["finalHeading"], "Return to Lobby in");
    EXPECT_EQ(r["winnerText"], "NO ONE WON THIS ROUND!");  // no combat yet: the round ends on time, 0 - 0
    ASSERT_EQ(r["players"].size(), 3u);
    ASSERT_EQ(r["standings"].size(), 3u);
    for (const auto& p : r["players"]) {
        EXPECT_TRUE(p["matchOver"].get<bool>()) << p["name"];
        EXPECT_EQ(StatesOf(p), (std::vector<std::string>{"Starting", "Playing", "Finishing"})) << p["name"];
        ASSERT_FALSE(p["spawns"].empty()) << p["name"];
        // rfind with position 0 finds the text only at the very start, so a player of Team1 must
        // have a spawn point whose name begins with "Team1 #".
        EXPECT_EQ(p["spawns"][0]["point"].get<std::string>().rfind(p["team"].get<std::string>() + " #", 0), 0u)
                << p["name"];
    }
    EXPECT_EQ(r["players"][0]["team"], "Team1");
    EXPECT_EQ(r["players"][1]["team"], "Team2");
    EXPECT_EQ(r["players"][0]["name"], "Player1-tdm");  // the run id keeps two runs on one server apart
    EXPECT_EQ(r["stateHash"].get<std::string>().size(), 16u);
    // The countdown (7 s) plus the 40-second round plus the 10-second end countdown, in game time.
    EXPECT_NEAR(r["gameSeconds"].get<double>(), 57.0, 2.0);
}

TEST(HvMatch, RoundsMatchPlaysEveryRound) {
    const nlohmann::json r =
            Play("ffa", {"--clients", "3", "--mode", "FFA", "--map", "Outpost", "--time", "20", "--rounds", "2"});
    ASSERT_FALSE(r.is_null());
    EXPECT_TRUE(r["finished"].get<bool>());
    EXPECT_EQ(r["roundsPlayed"], 2);
    // The second round goes from Finishing straight back to Playing; Starting comes only once in a
    // match.
    for (const auto& p : r["players"])
        EXPECT_EQ(StatesOf(p), (std::vector<std::string>{"Starting", "Playing", "Finishing", "Playing", "Finishing"}))
                << p["name"];
}

TEST(HvMatch, TheSameSeedPlaysTheSameMatchAndAnotherSeedAnother) {
    // The run id is part of the player names, so it has to be the same in all runs or equal seeds
    // would still give different reports.
    const std::vector<std::string> flags = {"--clients", "3", "--time", "10", "--run-id", "same"};
    auto withSeed = [&](const char* seed) {
        std::vector<std::string> args = flags;
        args.insert(args.end(), {"--seed", seed});
        return args;
    };
    // The tags only name the report files; the flags of these two runs are identical.
    nlohmann::json first = Play("seed-a", withSeed("11"));
    nlohmann::json second = Play("seed-b", withSeed("11"));
    const nlohmann::json other = Play("seed-c", withSeed("12"));
    ASSERT_FALSE(first.is_null() || second.is_null() || other.is_null());
    // Real running time differs from run to run. It is removed so that everything else in the two
    // reports can be compared whole.
    first.erase("wallSeconds");
    second.erase("wallSeconds");
    EXPECT_EQ(first, second);
    EXPECT_NE(first["stateHash"], other["stateHash"]);
    // The seed shows where the players spawned.
    std::vector<nlohmann::json> firstSpawns, otherSpawns;
    for (const auto& p : first["players"]) firstSpawns.push_back(p["spawns"]);
    for (const auto& p : other["players"]) otherSpawns.push_back(p["spawns"]);
    EXPECT_NE(firstSpawns, otherSpawns);
}

TEST(HvMatch, ScriptedLateJoinLeaveAndMasterDropStillEndTheMatch) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        // Entry i belongs to client i + 1, as clients are numbered from 1 on the command line:
        // --leave 2:10 shows up as "left" in fates[1].
        std::vector<std::string> fates;  // per client
        // Smaller than the number of fates when somebody goes: three clients less one leaver give
        // 2 rows, while the report still lists all three players.
        int standings;                   // rows in the final table
    };
    // The late joiner's case has to stay first, because the checks after the loop read reports[0].
    const std::vector<Case> cases = {
            {"a late joiner", {"--time", "45", "--join-late", "3:12"}, {"played", "played", "played"}, 3},
            {"a client leaves", {"--time", "20", "--leave", "2:10"}, {"played", "left", "played"}, 2},
            {"the master leaves", {"--time", "20", "--leave", "1:10"}, {"left", "played", "played"}, 2},
            {"the master drops", {"--time", "20", "--drop-master", "10"}, {"dropped", "played", "played"}, 2},
    };
    std::vector<nlohmann::json> reports;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--clients", "3"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const nlohmann::json r = Play("scripted", args);
        ASSERT_FALSE(r.is_null());
        EXPECT_EQ(r["ending"], "match over");
        ASSERT_EQ(r["players"].size(), c.fates.size());
        for (size_t i = 0; i < c.fates.size(); ++i) {
            const auto& p = r["players"][i];
            EXPECT_EQ(p["fate"], c.fates[i]) << p["name"];
            // Only clients that stayed to the end must have Finishing as their last state; for the
            // others just the fate is checked.
            if (c.fates[i] == "played") {
                EXPECT_EQ(StatesOf(p).back(), "Finishing") << p["name"];
            }
        }
        EXPECT_EQ(static_cast<int>(r["standings"].size()), c.standings);
        reports.push_back(r);
    }
    // The late joiner entered a round already being played.
    const nlohmann::json& late = reports[0];
    // Client 3 of --join-late 3:12 is players[2], and 12 is the second at which it was told to
    // join. Its states lack Starting because the countdown was over by then.
    EXPECT_EQ(late["players"][2]["joinedLateAt"], 12.0);
    EXPECT_EQ(StatesOf(late["players"][2]), (std::vector<std::string>{"Playing", "Finishing"}));
}
