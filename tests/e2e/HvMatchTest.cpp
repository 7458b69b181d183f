// Runs the headless match program as a user would and checks the JSON report it writes.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

std::string MatchBinary() { return std::string(HV_BINARY_DIR) + "/apps/hv-match/hv-match"; }

// Runs the program with the arguments and returns its exit status (-1 when it could not start).
int RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json ReadReport(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

} // namespace

TEST(HvMatch, ThreeClientTeamMatchRunsToItsEndAndReports) {
    struct stat st {};
    ASSERT_EQ(stat(MatchBinary().c_str(), &st), 0) << "build the hv-match target first: " << MatchBinary();
    const std::string report = ::testing::TempDir() + "hv-match-tdm-" + std::to_string(getpid()) + ".json";
    ASSERT_EQ(RunProgram({MatchBinary(), "--clients", "3", "--mode", "TDM", "--time", "40", "--goal", "5", "--seed", "7",
                   "--report", report, "--log-level", "error"}),
              0);
    const nlohmann::json r = ReadReport(report);
    ASSERT_FALSE(r.is_discarded());
    EXPECT_TRUE(r["finished"].get<bool>());
    EXPECT_EQ(r["mode"], "TDM");
    EXPECT_EQ(r["roundsPlayed"], 1);
    EXPECT_EQ(r["finalHeading"], "Return to Lobby in");
    EXPECT_EQ(r["winnerText"], "NO ONE WON THIS ROUND!");  // no combat yet: the round ends on time, 0 - 0
    ASSERT_EQ(r["players"].size(), 3u);
    ASSERT_EQ(r["standings"].size(), 3u);
    for (const auto& p : r["players"]) {
        EXPECT_TRUE(p["matchOver"].get<bool>()) << p["name"];
        std::vector<std::string> states;
        for (const auto& s : p["states"]) states.push_back(s["state"]);
        EXPECT_EQ(states, (std::vector<std::string>{"Starting", "Playing", "Finishing"})) << p["name"];
    }
    EXPECT_EQ(r["players"][0]["team"], "Team1");
    EXPECT_EQ(r["players"][1]["team"], "Team2");
    // The countdown (7 s) plus the 40-second round plus the 10-second end countdown, in game time.
    EXPECT_NEAR(r["gameSeconds"].get<double>(), 57.0, 2.0);
    std::remove(report.c_str());
}

TEST(HvMatch, RoundsMatchPlaysEveryRound) {
    const std::string report = ::testing::TempDir() + "hv-match-ffa-" + std::to_string(getpid()) + ".json";
    ASSERT_EQ(RunProgram({MatchBinary(), "--clients", "3", "--mode", "FFA", "--map", "Outpost", "--time", "20", "--rounds", "2",
                   "--report", report, "--log-level", "error"}),
              0);
    const nlohmann::json r = ReadReport(report);
    ASSERT_FALSE(r.is_discarded());
    EXPECT_TRUE(r["finished"].get<bool>());
    EXPECT_EQ(r["roundsPlayed"], 2);
    for (const auto& p : r["players"]) {
        std::vector<std::string> states;
        for (const auto& s : p["states"]) states.push_back(s["state"]);
        EXPECT_EQ(states, (std::vector<std::string>{"Starting", "Playing", "Finishing", "Playing", "Finishing"})) << p["name"];
    }
    std::remove(report.c_str());
}

TEST(HvMatch, RefusesAnUnknownMode) {
    EXPECT_NE(RunProgram({MatchBinary(), "--mode", "XYZ", "--log-level", "off"}), 0);
}
