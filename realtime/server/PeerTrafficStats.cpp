/*
 * Looks up and formats the traffic counters, with the per-code maps written out as lists inside a
 * single log line.
 */
#include "realtime/server/PeerTrafficStats.h"

#include <fmt/format.h>

namespace realtime {
namespace {

// Uses find because the map is const and operator[] would insert; a code that never occurred
// counts as 0.
uint64_t CountOf(const std::map<ErrorCode, uint64_t>& counts, ErrorCode code) {
    auto it = counts.find(code);
    return it == counts.end() ? 0 : it->second;
}

// Gives "code count" pairs joined by commas, in the map's key order. An empty map gives an empty
// text, which ToString shows as "()".
std::string ListOf(const std::map<ErrorCode, uint64_t>& counts) {
    std::string text;
    for (const auto& [code, count] : counts) {
        if (!text.empty()) text += ", ";
        text += fmt::format("{} {}", realtime::ToString(code), count);
    }
    return text;
}

}  // namespace

uint64_t PeerTrafficStats::refusedFor(ErrorCode code) const { return CountOf(refusedByReason, code); }

uint64_t PeerTrafficStats::malformedFor(ErrorCode code) const { return CountOf(malformedByReason, code); }

std::string PeerTrafficStats::ToString() const {
    return fmt::format("in {} msgs {} B, out {} msgs {} B, send failures {}, unreliable unsent {} | refused {} ({}) "
                       "rate-limited {} malformed {} ({}) silent {} | timed out {} dropped {}",
                       messagesIn, bytesIn, messagesOut, bytesOut, sendFailures, unreliableDropped, refused,
                       ListOf(refusedByReason), rateLimited, malformedFrames, ListOf(malformedByReason),
                       errorRepliesSuppressed, peersTimedOut, peersDropped);
}

}  // namespace realtime
