#include "realtime/server/chat/ChatServerStats.h"

#include <fmt/format.h>

namespace realtime {

std::string ChatServerStats::ToString() const {
    std::string reasons;
    for (const auto& [code, count] : refusedByReason) {
        if (!reasons.empty()) reasons += ", ";
        reasons += fmt::format("{} {}", realtime::ToString(code), count);
    }
    return fmt::format(
        "peers {} users {} channels {} subscriptions {} | in {} msgs {} B, out {} msgs {} B, send failures {} | "
        "published {} private {} status {} | refused {} ({}) rate-limited {} oversize {} malformed {} silent {} | "
        "channels created {} removed {} | timed out {} dropped {}",
        connectedPeers, users, channels, subscriptions, messagesIn, bytesIn, messagesOut, bytesOut, sendFailures,
        published, privateMessages, statusChanges, refused, reasons, rateLimited, oversizeMessages, malformedFrames,
        errorRepliesSuppressed, channelsCreated, channelsRemoved, peersTimedOut, peersDropped);
}

} // namespace realtime
