/*
 * Formats the chat statistics as one log line in four groups split by bars: current sizes, traffic
 * summary, message counts, and channels created and removed.
 */
#include "realtime/server/chat/ChatServerStats.h"

#include <fmt/format.h>

namespace realtime {

std::string ChatServerStats::ToString() const {
    return fmt::format(
            "peers {} users {} channels {} subscriptions {} | {} | published {} private {} status {} oversize {} | "
            "channels created {} removed {}",
            connectedPeers, users, channels, subscriptions, traffic.ToString(), published, privateMessages,
            statusChanges, oversizeMessages, channelsCreated, channelsRemoved);
}

}  // namespace realtime
