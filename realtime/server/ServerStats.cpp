#include "realtime/server/ServerStats.h"

#include <fmt/format.h>

namespace realtime {

std::string ServerStats::ToString() const {
    auto list = [](const std::map<ErrorCode, uint64_t>& counts) {
        std::string text;
        for (const auto& [code, count] : counts) {
            if (!text.empty()) text += ", ";
            text += fmt::format("{} {}", realtime::ToString(code), count);
        }
        return text;
    };
    return fmt::format(
        "peers {} sessions {} rooms {} in rooms {} in lobbies {} | in {} msgs {} B, out {} msgs {} B, send failures {} | "
        "refused {} ({}) rate-limited {} malformed {} ({}) silent {} | rooms created {} removed {} | timed out {} dropped {}",
        connectedPeers, sessions, rooms, playersInRooms, playersInLobbies, messagesIn, bytesIn, messagesOut, bytesOut,
        sendFailures, refused, list(refusedByReason), rateLimited, malformedFrames, list(malformedByReason),
        errorRepliesSuppressed, roomsCreated, roomsRemoved,
        peersTimedOut, peersDropped);
}

} // namespace realtime
