// hv-load: rooms of UDP clients streaming state messages through a room server on this machine, with the
// delivered rate, the delivery ratio, latencies and the CPU of the server and of hv-load itself as figures.
// The clients run on several threads (whole rooms each). By default it starts hv-server itself on free
// loopback ports; --server HOST:PORT uses a running one (loopback only), so several hv-load processes with
// their own --room-prefix and --user-prefix can load one server. --goals runs the goal points in one go.
// Every run is bounded: it stops by itself after the set-up, the duration and a short drain.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "bench/load/GoalRun.h"
#include "bench/load/LoadOptions.h"
#include "bench/load/LoadPoint.h"
#include "bench/load/LoadReport.h"

namespace {

/// The hv-server of this build: the build folder's apps/hv-server/hv-server, or, when the build folder has
/// moved, the same path beside this program's own folder (bench/../apps/hv-server).
std::string DefaultServerBinary() {
    namespace fs = std::filesystem;
    // HV_BINARY_DIR is fixed at compile time, so this path goes stale when the build folder is
    // moved or copied; the look-up through /proc below covers that case.
    const fs::path built = fs::path(HV_BINARY_DIR) / "apps" / "hv-server" / "hv-server";
    // With an error_code the filesystem calls report trouble instead of throwing, so an unreadable
    // folder counts as "not there" and the search goes on.
    std::error_code error;
    if (fs::exists(built, error)) return built.string();
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        // For a program at X/bench/hv-load the parent is X/bench and ".." leads to X, which gives
        // X/apps/hv-server/hv-server.
        const fs::path sibling = self.parent_path() / ".." / "apps" / "hv-server" / "hv-server";
        // Folds the ".." away, so the default shown in the help text is a plain path.
        if (fs::exists(sibling, error)) return fs::weakly_canonical(sibling, error).string();
    }
    // Neither place has the program, yet the compiled-in path is returned so that the option keeps
    // a default. Validate() tests this setting for emptiness, not for existence, so a missing
    // program shows up when the server is started.
    return built.string();
}

}  // namespace

// Settings pass through fixed stages: defaults, flags, the smoke and goals adjustments,
// Validate(), then the run. After parsing, the exit code is 2 when the settings are refused or a
// single point could not run, 1 when a run broke or its JSON could not be written, and 0
// otherwise. Under --goals a point that could not run does not change the code.
int main(int argc, char** argv) {
    hvload::LoadOptions options;
    // Must be set before the options are registered, because capture_default_str() copies the
    // field's value at that moment into the help text.
    options.serverBinary = DefaultServerBinary();
    // spdlog's from_str() turns an unknown name into "off", so a mistyped level would silence the
    // log without a word; the IsMember checks refuse it while parsing.
    const std::vector<std::string> levels{"trace", "debug", "info", "warn", "error", "critical", "off"};

    // Each option writes straight into its field of options. Most ranges are left to Validate(),
    // which sees the values after the presets have been applied.
    CLI::App app{"hv-load: rooms of UDP clients streaming state messages through an hv-server on this machine "
                 "(loopback only); prints delivered messages/s, delivery ratio, latencies, and the server's and its "
                 "own CPU."};
    app.add_option("--rooms", options.rooms, "rooms")->capture_default_str();
    app.add_option("--players", options.playersPerRoom, "clients per room")->capture_default_str();
    app.add_option("--rate", options.statesPerSecond, "state messages per client per second")->capture_default_str();
    app.add_option("--duration", options.durationSeconds, "sending time, seconds")->capture_default_str();
    app.add_option("--drain", options.drainSeconds, "servicing after the last send, seconds")->capture_default_str();
    app.add_option("--probe-rate", options.probesPerSecond,
                   "reliable echo probes per client per second (round trip through the server; 0: none)")
            ->capture_default_str();
    app.add_option("--setup-timeout", options.setupTimeoutSeconds, "connecting and filling rooms, seconds")
            ->capture_default_str();
    app.add_option("--sleep-us", options.sleepMicros, "pause after each pass over the clients, microseconds")
            ->capture_default_str();
    app.add_option(
               "--threads", options.threads,
               fmt::format("client threads, whole rooms each (0: half the cores, here {})", hvload::DefaultThreads()))
            ->capture_default_str();
    app.add_option("--room-prefix", options.roomPrefix,
                   "room names are this prefix + the room's number (several hv-load processes: one prefix each)")
            ->capture_default_str();
    app.add_option("--user-prefix", options.userPrefix, "user ids are this prefix + \"room-seat\"")
            ->capture_default_str();
    app.add_option("--server", options.server,
                   "use a running server at HOST:PORT (127.0.0.0/8 or localhost only) instead of starting one");
    app.add_option("--server-pid", options.serverPid,
                   "process id of the --server, so its CPU is measured (per delivered message of this process)");
    app.add_option("--server-binary", options.serverBinary, "the hv-server program to start")->capture_default_str();
    app.add_option("--server-log-level", options.serverLogLevel, "the started server's --log-level")
            ->check(CLI::IsMember(levels))
            ->capture_default_str();
    // The range is enforced here at parsing, since Validate() has no rule for this field.
    app.add_option("--server-poll-tick-us", options.serverPollTickMicros,
                   "the started server's --poll-tick-us (shortest time between its polls)")
            ->check(CLI::Range(0, 20000))
            ->capture_default_str();
    app.add_option("--client-log-level", options.clientLogLevel, "log level of the clients")
            ->check(CLI::IsMember(levels))
            ->capture_default_str();
    app.add_option("--json", options.jsonFile, "also write the figures as JSON to this file");
    app.add_flag("--smoke", options.smoke,
                 "small quick run (1 room x 2 clients, 5/s, 2 s) for `make bench`; explicit flags still win");
    app.add_flag("--goals", options.goals,
                 "run 100, 1,000 and 10,000 clients (rooms of 10, 10 states/s) and judge the goals; "
                 "--rooms, --players and --rate are not used, --sleep-us defaults to 100");
    app.add_flag("--lobby", options.lobby,
                 "drive a cluster: start redis-server, --room-servers room servers and a lobby; the clients "
                 "create and join through the lobby and follow its redirects");
    app.add_option("--room-servers", options.roomServers, "room servers behind the lobby (with --lobby)")
            ->capture_default_str();
    app.add_option("--redis-binary", options.redisBinary, "the redis-server program (with --lobby)")
            ->capture_default_str();
    // The macro returns from main by itself on a parse error and also after --help, so nothing
    // below runs in those cases.
    CLI11_PARSE(app, argc, argv);

    // The preset goes into a copy, and a field is taken over from it when its flag was not given.
    // Asking for the flag's count, not comparing with the default, keeps an explicit "--rooms 4"
    // apart from no flag at all. Example: "--smoke --rate 20" runs 1 room of 2 clients at 20
    // states per second for 2 seconds.
    if (options.smoke) {
        hvload::LoadOptions preset = options;
        hvload::ApplySmokePreset(preset);
        if (app.count("--rooms") == 0) options.rooms = preset.rooms;
        if (app.count("--players") == 0) options.playersPerRoom = preset.playersPerRoom;
        if (app.count("--rate") == 0) options.statesPerSecond = preset.statesPerSecond;
        if (app.count("--duration") == 0) options.durationSeconds = preset.durationSeconds;
        if (app.count("--drain") == 0) options.drainSeconds = preset.drainSeconds;
    }
    // Comes after parsing, when it is known whether the flag was given, and before Validate(), so
    // the replaced value is held to the same range.
    if (options.goals && app.count("--sleep-us") == 0) options.sleepMicros = hvload::GoalSleepMicros;
    // WriteJson() takes the results of one point, while a goal run gives several.
    if (options.goals && !options.jsonFile.empty()) {
        std::fprintf(stderr, "hv-load: --json: not with --goals (the goal table is printed)\n");
        return 2;
    }
    // Validate() gathers its findings instead of stopping at the first, so one attempt shows them
    // together, before a server is started.
    if (const auto problems = options.Validate(); !problems.empty()) {
        for (const std::string& problem : problems) std::fprintf(stderr, "hv-load: %s\n", problem.c_str());
        return 2;
    }

    // Log lines go to stderr so they never mix with the figures on stdout. The _mt sink locks,
    // which matters because the client threads share this logger.
    auto clientLogger = std::make_shared<spdlog::logger>("hv-load", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    clientLogger->set_level(spdlog::level::from_str(options.clientLogLevel));

    if (options.goals) {
        // Outcome i belongs to GoalPoints()[i]; the loop below pairs them by index, so the order
        // must stay the same. Each outcome is judged with the options of its own point, not with
        // the ones from the command line.
        const std::vector<hvload::PointOutcome> outcomes = hvload::RunGoals(options, clientLogger);
        const std::vector<hvload::GoalRow> rows = hvload::JudgeGoals(options, outcomes);
        std::fputs(hvload::FormatGoals(options, outcomes, rows).c_str(), stdout);
        // A goal missed is a figure, and so is a size the server refuses; a point that ran and broke is a failure.
        for (size_t i = 0; i < outcomes.size(); ++i)
            if (outcomes[i].problem.empty() &&
                outcomes[i].failed(hvload::PointOptions(options, hvload::GoalPoints()[i]))) {
                std::fprintf(stderr, "hv-load: a goal point failed (see the problems above)\n");
                return 1;
            }
        return 0;
    }

    // A problem here means there are no figures to print, unlike a run that took place and failed,
    // which still gets its table below.
    const hvload::PointOutcome outcome = hvload::RunPoint(options, clientLogger);
    if (!outcome.problem.empty()) {
        std::fprintf(stderr, "hv-load: %s\n", outcome.problem.c_str());
        return 2;
    }
    std::fputs(hvload::FormatTable(options, outcome.server, outcome.results).c_str(), stdout);
    // stdout is buffered in full when it goes to a pipe or a file; flushing puts the figures ahead
    // of the messages that may follow on stderr.
    std::fflush(stdout);
    // The report is written before the verdict, so a failed run leaves its JSON too, with its
    // problems listed in it.
    if (!options.jsonFile.empty()) {
        if (const std::string problem = hvload::WriteJson(options.jsonFile, options, outcome.server, outcome.results);
            !problem.empty()) {
            std::fprintf(stderr, "hv-load: %s\n", problem.c_str());
            return 1;
        }
    }
    if (outcome.failed(options)) {
        std::fprintf(stderr, "hv-load: the run failed (see the problems above)\n");
        return 1;
    }
    return 0;
}
