/*
 * Runs the load at three sizes and judges the outcomes against fixed limits. RunGoals produces one
 * outcome for each entry of GoalPoints, JudgeGoals turns the outcomes into rows with a verdict,
 * and FormatGoals prints both as text. Position ties them together: outcome i belongs to point i,
 * so the order must stay the same throughout.
 */
#include "bench/load/GoalRun.h"

#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace hvload {
namespace {

constexpr double MaxServerMicrosPerDelivery = 1.5;  // at 1,000 clients
// The latency limits are in seconds and strict (a figure equal to the limit misses), while the CPU
// limit above may be reached.
constexpr double MaxP99SecondsAt1000 = 2e-3;
constexpr double MaxP50SecondsAt100 = 0.5e-3;
constexpr double MaxP99SecondsAt10000 = 10e-3;

// Indices into GoalPoints() and the outcomes; they must change together with the order of the
// points.
constexpr size_t At100 = 0;
constexpr size_t At1000 = 1;
constexpr size_t At10000 = 2;

/// The outcome of point index when it ran and worked; else nullptr and why not in reason.
const PointOutcome* Usable(const LoadOptions& options, const std::vector<PointOutcome>& outcomes, size_t index,
                           std::string& reason) {
    // Fewer outcomes than points is allowed: the absent ones count as not run.
    if (index >= outcomes.size()) {
        reason = "not run";
        return nullptr;
    }
    const PointOutcome& outcome = outcomes[index];
    if (!outcome.problem.empty()) {
        reason = "not run: " + outcome.problem;
        return nullptr;
    }
    // The outcome is judged by the options its point ran with, since rooms, players and rate in
    // options may differ.
    const LoadOptions pointOptions = PointOptions(options, GoalPoints()[index]);
    if (outcome.failed(pointOptions)) {
        reason = outcome.results.problems.empty() ? std::string("failed") : "failed: " + outcome.results.problems[0];
        return nullptr;
    }
    return &outcome;
}

GoalRow LatencyRow(const LoadOptions& options, const std::vector<PointOutcome>& outcomes, size_t index,
                   std::string goal, double quantile, double limitSeconds) {
    // Starts as missed, so a point that is not usable stays a miss and shows its reason in place
    // of a figure.
    GoalRow row{std::move(goal), fmt::format("< {:.2f} ms", 1e3 * limitSeconds), {}, false};
    std::string reason;
    if (const PointOutcome* outcome = Usable(options, outcomes, index, reason)) {
        // Quantile gives the upper edge of a 10 us bucket, so the figure errs towards a miss. Two
        // decimals of a millisecond show that edge: bucket 29 gives 0.30 ms.
        const double seconds = outcome->results.stateLatency.Quantile(quantile);
        row.measured = fmt::format("{:.2f} ms", 1e3 * seconds);
        row.met = seconds < limitSeconds;
    } else {
        row.measured = reason;
    }
    return row;
}

// Looks only at whether the point ran; one that ran but failed still shows its ratio.
std::string Percent(const PointOutcome& outcome) {
    return outcome.problem.empty() ? fmt::format("{:.2f} %", 100.0 * outcome.results.deliveryRatio()) : "-";
}

}  // namespace

// The client count is only printed; the load comes from rooms times players, here 10 x 10, 100 x
// 10 and 1,000 x 10. Keep the two in step when changing a point.
std::vector<GoalPoint> GoalPoints() { return {{100, 10, 10, 10.0}, {1000, 100, 10, 10.0}, {10000, 1000, 10, 10.0}}; }

LoadOptions PointOptions(const LoadOptions& options, const GoalPoint& point) {
    // Whatever is not replaced below, such as duration, drain and timeouts, is the same for every
    // point.
    LoadOptions out = options;
    out.rooms = point.rooms;
    out.playersPerRoom = point.playersPerRoom;
    out.statesPerSecond = point.statesPerSecond;
    out.goals = false;
    return out;
}

std::vector<GoalRow> JudgeGoals(const LoadOptions& options, const std::vector<PointOutcome>& outcomes) {
    std::vector<GoalRow> rows;
    {
        GoalRow row{"server CPU per delivered message, 1,000 clients",
                    fmt::format("<= {:.2f} us", MaxServerMicrosPerDelivery),
                    {},
                    false};
        std::string reason;
        if (const PointOutcome* outcome = Usable(options, outcomes, At1000, reason)) {
            const std::optional<double> micros = outcome->results.serverMicrosPerDelivery();
            row.measured = micros ? fmt::format("{:.2f} us", *micros) : std::string("n/a (server CPU not known)");
            // An unknown server CPU time counts as a miss, and the first test keeps the empty
            // optional from being read.
            row.met = micros && *micros <= MaxServerMicrosPerDelivery;
        } else {
            row.measured = reason;
        }
        rows.push_back(std::move(row));
    }
    rows.push_back(LatencyRow(options, outcomes, At1000, "one-way p99, 1,000 clients", 0.99, MaxP99SecondsAt1000));
    rows.push_back(LatencyRow(options, outcomes, At100, "one-way p50, 100 clients", 0.5, MaxP50SecondsAt100));
    {
        // Starts as met, unlike the other rows, because each point can only take that away.
        GoalRow row{"delivery on loopback, every point", "100.00 %", {}, true};
        std::vector<std::string> figures;
        for (size_t i = 0; i < GoalPoints().size(); ++i) {
            std::string reason;
            const PointOutcome* outcome = Usable(options, outcomes, i, reason);
            // Compares the counts, not the printed ratio: 999,990 of 1,000,000 is 99.999 %, which
            // prints as 100.00 % but misses the goal.
            row.met = row.met && outcome && outcome->results.delivered == outcome->results.expectedDeliveries;
            // An absent point still gets a dash, so the figures keep their places in the joined
            // text.
            figures.push_back(i < outcomes.size() ? Percent(outcomes[i]) : "-");
        }
        row.measured = fmt::format("{}", fmt::join(figures, " / "));
        rows.push_back(std::move(row));
    }
    rows.push_back(LatencyRow(options, outcomes, At10000, "10,000 clients at 10 states/s: one-way p99", 0.99,
                              MaxP99SecondsAt10000));
    return rows;
}

std::string FormatGoals(const LoadOptions& options, const std::vector<PointOutcome>& outcomes,
                        const std::vector<GoalRow>& rows) {
    std::string out = fmt::format("hv-load --goals: rooms of 10 clients, 10 states/s each, {:g} s + {:g} s drain "
                                  "per point\n\n",
                                  options.durationSeconds, options.drainSeconds);
    out += fmt::format("  {:>7} {:>7} {:>9} {:>17} {:>14} {:>11} {:>14} {:>11}\n", "clients", "threads", "delivery",
                       "p50 / p99 ms", "server us/msg", "server core", "hv-load us/msg", "hv-load core");
    const std::vector<GoalPoint> points = GoalPoints();
    // Points without an outcome get no line in this table; they show up as not run in the goals
    // below.
    for (size_t i = 0; i < points.size() && i < outcomes.size(); ++i) {
        const PointOutcome& outcome = outcomes[i];
        const LoadResults& r = outcome.results;
        // The test on windowSeconds also keeps the divisions by it below from dividing by zero.
        if (!outcome.problem.empty() || !r.setupComplete || r.windowSeconds <= 0.0) {
            out += fmt::format("  {:>7} not measured: {}\n", points[i].clients,
                               !outcome.problem.empty() ? outcome.problem
                               : r.problems.empty()     ? std::string("set-up failed")
                                                        : r.problems[0]);
            continue;
        }
        const std::optional<double> server = r.serverMicrosPerDelivery();
        const std::optional<double> generator = r.generatorMicrosPerDelivery();
        // The core columns are CPU time over window time, as a share of one core: 15 s of CPU in a
        // 10 s window prints 150 %, so several busy threads can exceed 100 %.
        out += fmt::format(
                "  {:>7} {:>7} {:>9} {:>17} {:>14} {:>11} {:>14} {:>11}\n", points[i].clients, r.threads,
                Percent(outcome),
                fmt::format("{:.2f} / {:.2f}", 1e3 * r.stateLatency.Quantile(0.5), 1e3 * r.stateLatency.Quantile(0.99)),
                server ? fmt::format("{:.2f}", *server) : std::string("n/a"),
                r.serverCpuSeconds ? fmt::format("{:.0f} %", 100.0 * *r.serverCpuSeconds / r.windowSeconds)
                                   : std::string("n/a"),
                generator ? fmt::format("{:.2f}", *generator) : std::string("n/a"),
                fmt::format("{:.0f} %", 100.0 * r.generatorCpuSeconds / r.windowSeconds));
    }
    out += "\n";
    // The measured text comes last because it may be a long reason instead of a short figure.
    for (const GoalRow& row : rows)
        out += fmt::format("  {:<48} {:>11}  {}  {}\n", row.goal, row.target, row.met ? "PASS" : "MISS", row.measured);
    return out;
}

std::vector<PointOutcome> RunGoals(const LoadOptions& options, const std::shared_ptr<spdlog::logger>& clientLogger) {
    std::vector<PointOutcome> outcomes;
    for (const GoalPoint& point : GoalPoints()) {
        std::fprintf(stderr, "hv-load --goals: %d clients...\n", point.clients);
        // A point's outcome is stored even when it failed, and the next point still runs, so
        // positions keep matching GoalPoints().
        outcomes.push_back(RunPoint(PointOptions(options, point), clientLogger));
    }
    return outcomes;
}

}  // namespace hvload
