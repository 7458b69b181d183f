/*
 * Tests how a load run is judged against its goals, using invented measurements in place of a real
 * run. GoodPoint builds the outcome of one load, AllMet puts three of them together so that the
 * five goals are met, and each verdict case spoils a fresh copy to see which goals turn. The other
 * tests check the printed table and the options derived for each load.
 */
#include "bench/load/GoalRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace hvload {
namespace {

/// A point that ran and worked: every delivery arrived in latency seconds, the server spent micros per message.
PointOutcome GoodPoint(double latency, double serverMicros) {
    PointOutcome p;
    LoadResults& r = p.results;
    r.setupComplete = true;
    r.windowSeconds = 1.0;
    r.statesSent = 100;
    // Nine deliveries for each of the 100 states. The two counts must be equal, because a single
    // lost message already misses the delivery goal.
    r.expectedDeliveries = 900;
    r.delivered = 900;
    r.probesSent = 10;
    r.probesAnswered = 10;
    for (int i = 0; i < 100; ++i) r.stateLatency.Add(latency);
    // Works back from the cost per message to total CPU time: 1.2 us over 900 deliveries is
    // 0.00108 s. The 900 must match delivered, or the judged figure differs from serverMicros.
    r.serverCpuSeconds = serverMicros * 1e-6 * 900;
    return p;
}

// The order matters: index 0 is the load of 100 clients, 1 that of 1,000 and 2 that of 10,000. The
// 5.0 us at index 0 does no harm because the CPU goal looks at 1,000 clients only.
std::vector<PointOutcome> AllMet() { return {GoodPoint(0.2e-3, 5.0), GoodPoint(1.0e-3, 1.2), GoodPoint(6e-3, 1.0)}; }

struct VerdictCase {
    const char* name;
    // Takes the whole vector, so that a case can drop a point as well as change one.
    std::function<void(std::vector<PointOutcome>&)> change;
    std::vector<bool> met;  // CPU at 1,000, p99 at 1,000, p50 at 100, delivery, p99 at 10,000
};

TEST(GoalRunTest, EachGoalIsJudgedOnItsPoint) {
    // Delivery is judged over all three points, so a point that failed or is absent misses it
    // along with the goals of its own load. Good figures do not save such a point: the client that
    // fell out at 1,000 leaves the numbers as they were, yet CPU and p99 there are missed.
    const std::vector<VerdictCase> cases{
            {"all met", [](auto&) {}, {true, true, true, true, true}},
            {"server CPU too high", [](auto& o) { o[1] = GoodPoint(1.0e-3, 1.6); }, {false, true, true, true, true}},
            {"server CPU not known",
             [](auto& o) { o[1].results.serverCpuSeconds.reset(); },
             {false, true, true, true, true}},
            {"slow at 1,000", [](auto& o) { o[1] = GoodPoint(2.5e-3, 1.2); }, {true, false, true, true, true}},
            {"slow at 100", [](auto& o) { o[0] = GoodPoint(0.6e-3, 5.0); }, {true, true, false, true, true}},
            {"one message lost", [](auto& o) { o[2].results.delivered -= 1; }, {true, true, true, false, true}},
            {"10,000 did not start",
             [](auto& o) {
                 o[2] = PointOutcome{};
                 o[2].problem = "the server exited with code 2 before it listened";
             },
             {true, true, true, false, false}},
            {"a client fell out at 1,000",
             [](auto& o) { o[1].results.problems.push_back("load-3-1: disconnected"); },
             {false, false, true, false, true}},
            {"the server died at 100", [](auto& o) { o[0].serverDied = true; }, {true, true, false, false, true}},
            {"only two points ran", [](auto& o) { o.pop_back(); }, {true, true, true, false, false}},
    };
    const LoadOptions options;
    for (const VerdictCase& c : cases) {
        std::vector<PointOutcome> outcomes = AllMet();
        c.change(outcomes);
        const std::vector<GoalRow> rows = JudgeGoals(options, outcomes);
        // The rows must come in the order of VerdictCase::met. Stopping on a different size keeps
        // the loop from indexing past the end of met.
        ASSERT_EQ(rows.size(), c.met.size()) << c.name;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].met, c.met[i]) << c.name << ": " << rows[i].goal << " = " << rows[i].measured;
    }
}

TEST(GoalRunTest, TheTableShowsEachTargetBesideItsFigure) {
    std::vector<PointOutcome> outcomes = AllMet();
    // One failed point among good ones makes PASS and MISS both appear in the same table.
    outcomes[2] = PointOutcome{};
    outcomes[2].problem = "the server exited with code 2 before it listened";
    const LoadOptions options;
    const std::string table = FormatGoals(options, outcomes, JudgeGoals(options, outcomes));
    EXPECT_NE(table.find("<= 1.50 us"), std::string::npos) << table;
    EXPECT_NE(table.find("1.20 us"), std::string::npos) << table;
    EXPECT_NE(table.find("not run: the server exited"), std::string::npos) << table;
    EXPECT_NE(table.find("PASS"), std::string::npos) << table;
    EXPECT_NE(table.find("MISS"), std::string::npos) << table;
}

TEST(GoalRunTest, PointsAreTheGoalLoads) {
    const std::vector<GoalPoint> points = GoalPoints();
    ASSERT_EQ(points.size(), 3u);
    LoadOptions options;
    // The room count and the goals flag set here must not survive into a point's options, which
    // take their load from the point.
    options.rooms = 3;
    options.goals = true;
    for (const GoalPoint& point : points) {
        const LoadOptions one = PointOptions(options, point);
        EXPECT_EQ(one.clientCount(), point.clients);
        EXPECT_DOUBLE_EQ(one.statesPerSecond, 10.0);
        EXPECT_FALSE(one.goals);
        options.serverBinary = "/bin/true";
        // PointOptions is called again because the earlier copy was made before the binary was
        // set.
        EXPECT_TRUE(PointOptions(options, point).Validate().empty()) << point.clients;
    }
}

}  // namespace
}  // namespace hvload
