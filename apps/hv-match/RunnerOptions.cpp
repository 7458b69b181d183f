/*
 * Parses scripted client events and checks a complete set of match options before anything is
 * played. Validate runs the checks in turn, and they append to one shared list instead of stopping
 * at the first problem, so a user sees several mistakes at once. Parsing judges only the form of
 * an event; whether its client and time fit the match is decided in Validate, against the client
 * count and the total length of the rounds.
 */
#include "apps/hv-match/RunnerOptions.h"

#include "apps/hv-match/BotMatch.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "game/match/MatchTimeManager.h"
#include "realtime/transport/HostPort.h"

namespace hvmatch {

namespace {

constexpr float MinDt = 0.005f, MaxDt = 0.1f;
constexpr double MaxConnectTimeout = 300.0;
constexpr size_t MaxRunIdLength = 16;

// T is deduced from value, min and max together, so the bounds must have exactly the value's type:
// MinDt and MaxDt are float because dt is, and a double bound would not compile.
template <class T>
void CheckRange(std::vector<std::string>& problems, std::string_view flag, T value, T min, T max) {
    if (!(value >= min && value <= max))  // also refuses NaN
        problems.push_back(fmt::format("{} must be between {} and {} (got {})", flag, min, max, value));
}

bool RunIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The host must resolve to an IPv4 address now, so that a mistyped name fails before anything is played.
void CheckServer(std::vector<std::string>& problems, const std::string& server) {
    const realtime::Result<realtime::HostPort> parsed = realtime::ParseHostPort(server);
    if (!parsed) {
        problems.push_back(fmt::format("--server {}: {}", server, parsed.error().message));
        return;
    }
    // Refused even when the text parses, since a client needs one definite host and port to
    // connect to.
    if (parsed->host.empty() || parsed->host == "*" || parsed->port == 0) {
        problems.push_back(fmt::format("--server {}: needs HOST:PORT with a host and a port from 1", server));
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int failed = getaddrinfo(parsed->host.c_str(), nullptr, &hints, &found);
    // The addresses are dropped at once: only the success of the lookup counts here. On failure
    // found can still be null, hence the test.
    if (found) freeaddrinfo(found);
    if (failed != 0)
        problems.push_back(
                fmt::format("--server {}: cannot resolve host '{}': {}", server, parsed->host, gai_strerror(failed)));
}

// Client numbers in range, each client at most once per flag, times finite, above 0 and below `before`.
void CheckClientEvents(std::vector<std::string>& problems, std::string_view flag, const std::vector<ClientAt>& events,
                       int firstClient, double before, std::string_view why, const RunnerOptions& o) {
    // Holds only clients that passed the range test, so an out-of-range number given twice is
    // reported twice as out of range and not as a duplicate.
    std::set<int> seen;
    for (const ClientAt& e : events) {
        if (e.client < firstClient || e.client > o.clients)
            problems.push_back(fmt::format("{} {}:{}: the client must be between {} and {} (--clients)", flag, e.client,
                                           e.seconds, firstClient, o.clients));
        else if (!seen.insert(e.client).second)
            problems.push_back(fmt::format("{}: client {} is given more than once", flag, e.client));
        // Checked apart from the client, so one event can yield two problems. The negated form
        // also catches NaN, which from_chars accepts as a number.
        if (!(e.seconds > 0.0 && e.seconds < before))
            problems.push_back(fmt::format("{} {}:{}: the time must be a number of seconds above 0 and below {} ({})",
                                           flag, e.client, e.seconds, before, why));
    }
}

}  // namespace

std::optional<ClientAt> ParseClientAt(std::string_view text) {
    const size_t colon = text.find(':');
    // Both sides must be non-empty, so ":15" and "2:" are refused. Only the first colon splits:
    // "2:1:5" leaves "1:5" as the seconds, and the end check below refuses it.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    ClientAt at;
    const std::string_view client = text.substr(0, colon), seconds = text.substr(colon + 1);
    // from_chars stops at the first character that does not fit, so the pointer must reach the end
    // or "2x" would pass as 2. It takes no leading space or plus sign, but does take "-1", which
    // is left to Validate.
    const auto c = std::from_chars(client.data(), client.data() + client.size(), at.client);
    if (c.ec != std::errc() || c.ptr != client.data() + client.size()) return std::nullopt;
    const auto s = std::from_chars(seconds.data(), seconds.data() + seconds.size(), at.seconds);
    if (s.ec != std::errc() || s.ptr != seconds.data() + seconds.size()) return std::nullopt;
    return at;
}

std::vector<std::string> RunnerOptions::Validate(const std::vector<std::string>& maps) const {
    std::vector<std::string> problems;
    if (std::find(maps.begin(), maps.end(), map) == maps.end())
        problems.push_back(fmt::format("--map {}: no such map; the maps are {}", map, fmt::join(maps, ", ")));
    if (mode != "TDM" && mode != "FFA" && mode != "CTF")
        problems.push_back(fmt::format("--mode must be TDM, FFA or CTF (got {})", mode));
    CheckRange(problems, "--clients", clients, 1, 16);
    CheckRange(problems, "--time", time, 10, 3600);
    CheckRange(problems, "--goal", goal, 1, 1000);
    CheckRange(problems, "--rounds", rounds, 1, 20);
    CheckRange(problems, "--dt", dt, MinDt, MaxDt);
    // Not a CheckRange call because the lower bound is open: 0 is refused while 300 is allowed.
    if (!(connectTimeout > 0.0 && connectTimeout <= MaxConnectTimeout))
        problems.push_back(fmt::format("--connect-timeout must be above 0 and at most {} s (got {})", MaxConnectTimeout,
                                       connectTimeout));
    if (runId.empty() || runId.size() > MaxRunIdLength || !std::all_of(runId.begin(), runId.end(), RunIdCharacter))
        problems.push_back(
                fmt::format("--run-id must be 1 to {} letters, digits or '-' (got '{}')", MaxRunIdLength, runId));
    if (!server.empty()) CheckServer(problems, server);
    // Player1 creates the room, so it cannot join late; any client may leave. The room refuses joiners in the
    // last seconds of a round.
    CheckClientEvents(problems, "--join-late", joinLate, 2,
                      matchSeconds() - game::hv_MatchTimeManager::CloseRoomSeconds,
                      fmt::format("the room closes to joiners in a round's last {} s",
                                  game::hv_MatchTimeManager::CloseRoomSeconds),
                      *this);
    CheckClientEvents(problems, "--leave", leave, 1, matchSeconds(), "the rounds' length", *this);
    // Only clients in both lists are compared, and equal times are refused too: with a late join
    // of 2:15, a leave of 2:15 fails and 2:16 passes.
    for (const ClientAt& left : leave)
        for (const ClientAt& joined : joinLate)
            if (left.client == joined.client && left.seconds <= joined.seconds)
                problems.push_back(
                        fmt::format("--leave {}:{}: client {} joins late at {} s, so it can only leave after that",
                                    left.client, left.seconds, left.client, joined.seconds));
    // The optional tells a flag that was not given from an explicit 0, which is refused.
    if (dropMaster && !(*dropMaster > 0.0 && *dropMaster < matchSeconds()))
        problems.push_back(fmt::format(
                "--drop-master {}: the time must be a number of seconds above 0 and below {} (the rounds' length)",
                *dropMaster, matchSeconds()));
    CheckBotOptions(problems, *this);
    return problems;
}

}  // namespace hvmatch
