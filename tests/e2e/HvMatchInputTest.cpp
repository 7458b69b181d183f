// hv-match refuses bad flags before it plays, with an exit status and a message naming the problem.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/ProgramRun.h"
#include "tests/support/net/FreePort.h"

using hve2e::MatchBinary;

namespace {

// Pairs a set of command line flags with a piece of the error text they must cause. The first test
// runs hv-match once for each pair and expects exit status 1 and that text on standard error. The
// second gives a well-formed server address where nothing is expected to answer, so the failure
// comes from the connect timeout and not from reading the flags.
struct BadInput {
    std::vector<std::string> flags;
    std::string message;  // part of what the program prints to standard error
};

}  // namespace

TEST(HvMatchInput, BadFlagsFailWithAClearMessage) {
    // Flags a case leaves out take the program's defaults, and some messages depend on them: with
    // three clients 4:5 names a client out of range, and with 60-second rounds 2:60 is just too
    // late because the time must be below 60. A change of those defaults changes the expected
    // texts.
    const std::vector<BadInput> cases = {
            {{"--mode", "XYZ"}, "--mode must be TDM, FFA or CTF (got XYZ)"},
            {{"--map", "Nowhere"}, "--map Nowhere: no such map; the maps are Arena, Outpost, Warehouse"},
            {{"--dt", "nan"}, "--dt must be between 0.005 and 0.1 (got nan)"},
            {{"--dt", "inf"}, "--dt must be between 0.005 and 0.1 (got inf)"},
            {{"--dt", "0"}, "--dt must be between"},
            {{"--dt=-0.02"}, "--dt must be between"},
            {{"--clients", "0"}, "--clients must be between 1 and 16"},
            {{"--time", "5"}, "--time must be between 10 and 3600"},
            {{"--connect-timeout", "nan"}, "--connect-timeout must be above 0"},
            {{"--connect-timeout", "0"}, "--connect-timeout must be above 0"},
            {{"--run-id", "a b"}, "--run-id must be 1 to 16 letters"},
            {{"--server", "localhost"}, "--server localhost:"},
            {{"--server", "no-such-host.invalid:7350"}, "cannot resolve host 'no-such-host.invalid'"},
            {{"--join-late", "2"}, "--join-late 2: expected CLIENT:SECONDS"},
            {{"--join-late", "1:5"}, "--join-late 1:5: the client must be between 2 and 3"},
            {{"--join-late", "4:5"}, "the client must be between 2 and 3"},
            {{"--join-late", "2:nan"}, "--join-late 2:nan: the time must be a number of seconds above 0 and below 30"},
            {{"--join-late", "2:40"}, "the room closes to joiners"},
            {{"--join-late", "2:5", "--join-late", "2:6"}, "--join-late: client 2 is given more than once"},
            {{"--leave", "0:5"}, "--leave 0:5: the client must be between 1 and 3"},
            {{"--leave", "2:-1"}, "--leave 2:-1: the time must be a number of seconds above 0 and below 60"},
            {{"--leave", "2:60"}, "below 60 (the rounds' length)"},
            {{"--leave", "2:5", "--join-late", "2:10"}, "client 2 joins late at 10 s, so it can only leave after that"},
            {{"--drop-master", "nan"}, "--drop-master nan: the time must be"},
            {{"--drop-master", "1e9"}, "below 60 (the rounds' length)"},
            {{"--report", "/nonexistent-dir/report.json"}, "cannot open the report file /nonexistent-dir/report.json"},
            // Played to its end, then the report cannot be written.
            {{"--time", "10", "--report", "/dev/full"}, "writing the report to /dev/full failed"},
    };
    for (const BadInput& c : cases) {
        // Logging is off, yet the message must still appear: it goes to standard error whatever
        // the log level is.
        std::vector<std::string> args = {MatchBinary(), "--log-level", "off"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const hve2e::ProgramRun run = hve2e::RunProgram(args);
        // The size check is needed because a case can be a single argument, such as --dt=-0.02,
        // which has no flags[1].
        SCOPED_TRACE(c.flags[0] + (c.flags.size() > 1 ? " " + c.flags[1] : std::string()));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

TEST(HvMatchInput, AnUnreachableServerFailsAfterTheConnectTimeOut) {
    // No free port becomes 0, which the next line rejects before it can end up in an address.
    const int port = testsupport::FreeUdpPort().value_or(0);
    ASSERT_NE(port, 0);
    const std::string server = "127.0.0.1:" + std::to_string(port);
    // One client and a one-second timeout keep the wait short; the same 1 comes back in the
    // message as "within 1 s".
    const hve2e::ProgramRun run = hve2e::RunProgram(
            {MatchBinary(), "--server", server, "--connect-timeout", "1", "--clients", "1", "--log-level", "off"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("no answer from the room server " + server + " within 1 s"), std::string::npos)
            << run.errors;
}
