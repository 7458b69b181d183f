/*
 * Turns the results of one point into a text table and a JSON file. Both draw on the same results
 * and the same percentage helpers, so their figures agree, but they treat missing data
 * differently. The table stops early after a failed set-up and prints "n/a" for an unknown CPU
 * figure, while the JSON keeps its full set of keys and writes null there. Times are held in
 * seconds and become milliseconds on the way out.
 */
#include "bench/load/LoadReport.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace hvload {
namespace {

double Ms(double seconds) { return seconds * 1000.0; }

/// Server CPU during the window as a share of one core, in percent; negative when unknown.
double ServerCorePercent(const LoadResults& results) {
    // A real share cannot be negative, so -1 can stand for "unknown"; callers test for below zero.
    // The test on the window also prevents a division by zero. Example: 3 s of CPU in a 10 s
    // window is 30 %, and a process busy on several cores can exceed 100 %.
    if (!results.serverCpuSeconds || results.windowSeconds <= 0.0) return -1.0;
    return 100.0 * *results.serverCpuSeconds / results.windowSeconds;
}

double GeneratorCorePercent(const LoadResults& results) {
    // hv-load's own CPU time is a plain number, not an optional, so an empty window gives 0 here
    // and there is no "unknown" value.
    return results.windowSeconds > 0.0 ? 100.0 * results.generatorCpuSeconds / results.windowSeconds : 0.0;
}

}  // namespace

std::string FormatTable(const LoadOptions& options, const ServerInfo& server, const LoadResults& results) {
    const int clients = options.clientCount();
    std::string out = fmt::format("hv-load: {} rooms x {} clients = {} clients, {:g} states/s each to the others "
                                  "(unreliable), {:g} s + {:g} s "
                                  "drain\n  server {} ({}); state content {} bytes, frame {} bytes\n",
                                  options.rooms, options.playersPerRoom, clients, options.statesPerSecond,
                                  options.durationSeconds, options.drainSeconds, server.address,
                                  !server.cluster.empty() ? server.cluster
                                  : server.child          ? fmt::format("child pid {}", server.pid)
                                  : server.pid > 0        ? fmt::format("external, pid {}", server.pid)
                                                          : std::string("external, CPU not known"),
                                  results.stateContentBytes, results.stateFrameBytes);
    // Without a complete set-up the rates and latencies would describe nothing, so the table ends
    // with the problems found.
    if (!results.setupComplete) {
        out += "  set-up failed: no figures\n";
        for (const std::string& problem : results.problems) out += fmt::format("  problem: {}\n", problem);
        return out;
    }
    // Pads the name to 34 columns so the values line up; a longer name is not cut, it just pushes
    // its value to the right.
    auto row = [&out](const std::string& name, const std::string& value) {
        out += fmt::format("  {:<34} {}\n", name, value);
    };
    const double corePercent = ServerCorePercent(results);
    row("set-up (connect + fill rooms)", fmt::format("{:.2f} s", results.setupSeconds));
    row("sending window", fmt::format("{:.2f} s", results.windowSeconds));
    row("states sent", fmt::format("{} ({} refused)", results.statesSent, results.statesRefused));
    row("deliveries expected", fmt::format("{}", results.expectedDeliveries));
    row("deliveries received", fmt::format("{}", results.delivered));
    // The ratio is a fraction, so 0.985 prints as "98.50 %".
    row("delivery ratio", fmt::format("{:.2f} %", 100.0 * results.deliveryRatio()));
    row("delivered messages/s", fmt::format("{:.0f}", results.deliveredPerSecond()));
    row("state latency p50 / p99 (one way)", fmt::format("{:.2f} / {:.2f} ms", Ms(results.stateLatency.Quantile(0.5)),
                                                         Ms(results.stateLatency.Quantile(0.99))));
    // With no answers there are no round trips to take quantiles from, and zeros would read as a
    // perfect result.
    row("round trip p50 / p99 (echo probe)",
        results.probesAnswered
                ? fmt::format("{:.2f} / {:.2f} ms ({} of {} probes)", Ms(results.probeRoundTrip.Quantile(0.5)),
                              Ms(results.probeRoundTrip.Quantile(0.99)), results.probesAnswered, results.probesSent)
                : std::string("n/a (no probe answered)"));
    row("client ping (mean, smoothed)", fmt::format("{:.2f} ms", Ms(results.meanClientPingSeconds())));
    row("server CPU", corePercent < 0.0 ? std::string("n/a") : fmt::format("{:.1f} % of a core", corePercent));
    // Empty when the figure cannot be worked out; the note about external servers below is tied to
    // it, so it appears only next to a real number.
    const std::optional<double> perDelivery = results.serverMicrosPerDelivery();
    row("server CPU per delivered message", perDelivery ? fmt::format("{:.2f} us", *perDelivery) : std::string("n/a"));
    if (!server.child && perDelivery)
        out += "  (an external server's CPU: other load processes on it share it, their deliveries are not counted "
               "here)\n";
    // The division relies on validated options, which guarantee at least 2 clients. Example: 30 %
    // of a core over 300 clients is 0.100 % each.
    row("server CPU per client",
        corePercent < 0.0 ? std::string("n/a") : fmt::format("{:.3f} % of a core", corePercent / clients));
    row(fmt::format("hv-load CPU ({} client threads)", results.threads),
        fmt::format("{:.1f} % of a core, {:.0f} passes/s (slowest thread)", GeneratorCorePercent(results),
                    results.servicePassesPerSecond()));
    const std::optional<double> generatorPerDelivery = results.generatorMicrosPerDelivery();
    row("hv-load CPU per delivered message",
        generatorPerDelivery ? fmt::format("{:.2f} us", *generatorPerDelivery) : std::string("n/a"));
    // Shown only when there are some, since a non-zero count also makes the point fail.
    if (results.malformedStates) row("malformed states received", fmt::format("{}", results.malformedStates));
    // An external server is not stopped by hv-load, so there is no ending to report for it.
    if (server.child) row("server exit", server.exit);
    for (const std::string& problem : results.problems) out += fmt::format("  problem: {}\n", problem);
    return out;
}

// Returns an empty string on success and otherwise the reason, which the caller prints. The whole
// document is built in memory first, so the file is opened only once the content is ready.
std::string WriteJson(const std::string& path, const LoadOptions& options, const ServerInfo& server,
                      const LoadResults& results) {
    // nlohmann::json keeps object keys sorted, so the file lists them alphabetically and the order
    // of the assignments below has no effect on it.
    nlohmann::json json;
    json["rooms"] = options.rooms;
    json["playersPerRoom"] = options.playersPerRoom;
    json["clients"] = options.clientCount();
    json["statesPerSecond"] = options.statesPerSecond;
    json["durationSeconds"] = options.durationSeconds;
    json["drainSeconds"] = options.drainSeconds;
    json["probesPerSecond"] = options.probesPerSecond;
    json["threads"] = results.threads;
    json["roomPrefix"] = options.roomPrefix;
    json["userPrefix"] = options.userPrefix;
    // A braced list of pairs that each start with a string becomes a JSON object, not an array.
    json["server"] = {{"address", server.address}, {"child", server.child}, {"pid", server.pid}, {"exit", server.exit}, {"cluster", server.cluster}};
    json["stateContentBytes"] = results.stateContentBytes;
    json["stateFrameBytes"] = results.stateFrameBytes;
    // There is no early return for a failed set-up, so the figures after this key are written
    // either way; a reader should look at this one before using them.
    json["setupComplete"] = results.setupComplete;
    json["setupSeconds"] = results.setupSeconds;
    json["windowSeconds"] = results.windowSeconds;
    json["statesSent"] = results.statesSent;
    json["statesRefused"] = results.statesRefused;
    json["expectedDeliveries"] = results.expectedDeliveries;
    json["delivered"] = results.delivered;
    json["deliveryRatio"] = results.deliveryRatio();
    json["deliveredPerSecond"] = results.deliveredPerSecond();
    json["malformedStates"] = results.malformedStates;
    // The maximum is given here in addition to the two quantiles the table shows.
    json["stateLatencyMs"] = {{"p50", Ms(results.stateLatency.Quantile(0.5))},
                              {"p99", Ms(results.stateLatency.Quantile(0.99))},
                              {"max", Ms(results.stateLatency.maxSeconds())}};
    json["probeRoundTripMs"] = {{"p50", Ms(results.probeRoundTrip.Quantile(0.5))},
                                {"p99", Ms(results.probeRoundTrip.Quantile(0.99))},
                                {"max", Ms(results.probeRoundTrip.maxSeconds())},
                                {"sent", results.probesSent},
                                {"answered", results.probesAnswered}};
    json["clientPingMeanMs"] = Ms(results.meanClientPingSeconds());
    const double corePercent = ServerCorePercent(results);
    // The -1 for "unknown" must not reach the file, where it would look like a measurement; both
    // keys stay present with null instead.
    if (corePercent < 0.0) {
        json["serverCpuCorePercent"] = nullptr;
        json["serverCpuCorePercentPerClient"] = nullptr;
    } else {
        json["serverCpuCorePercent"] = corePercent;
        json["serverCpuCorePercentPerClient"] = corePercent / options.clientCount();
    }
    const std::optional<double> perDelivery = results.serverMicrosPerDelivery();
    // Both arms are wrapped as json because the conditional operator needs one common type for a
    // number and a null.
    json["serverCpuMicrosPerDelivery"] = perDelivery ? nlohmann::json(*perDelivery) : nlohmann::json(nullptr);
    json["generatorCpuCorePercent"] = GeneratorCorePercent(results);
    const std::optional<double> generatorPerDelivery = results.generatorMicrosPerDelivery();
    json["generatorCpuMicrosPerDelivery"] =
            generatorPerDelivery ? nlohmann::json(*generatorPerDelivery) : nlohmann::json(nullptr);
    json["servicePassesPerSecond"] = results.servicePassesPerSecond();
    json["problems"] = results.problems;

    // An earlier report at this path is replaced, not added to.
    std::ofstream file(path, std::ios::trunc);
    if (!file) return fmt::format("cannot write '{}': {}", path, std::strerror(errno));
    file << json.dump(2) << '\n';
    // The stream buffers its output, so a full disk may show up only when close() flushes it; the
    // state is therefore tested again afterwards.
    file.close();
    if (!file) return fmt::format("cannot write '{}': {}", path, std::strerror(errno));
    return {};
}

}  // namespace hvload
