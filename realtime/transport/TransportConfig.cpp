/*
 * Compares the fields of a TransportConfig with fixed ranges whose ends are allowed, and collects
 * a text for each violation. Nothing stops at the first problem, so a config with three bad fields
 * yields three entries, in the order of the checks.
 */
#include "realtime/transport/TransportConfig.h"

#include <cmath>

#include <fmt/format.h>

namespace realtime {
namespace {

void CheckSeconds(std::vector<std::string>& problems, const char* field, double value, double low, double high) {
    // NaN compares false with both bounds, so without the isfinite test it would pass as in range.
    if (!std::isfinite(value) || value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be a number of seconds in [{}, {}]", field, value, low, high));
}

void CheckCount(std::vector<std::string>& problems, const char* field, size_t value, size_t low, size_t high) {
    if (value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be in [{}, {}]", field, value, low, high));
}

}  // namespace

std::vector<std::string> TransportConfig::Validate() const {
    std::vector<std::string> problems;
    CheckCount(problems, "channelCount", channelCount, 1, MaxTransportChannels);
    CheckCount(problems, "maxFrameBytes", maxFrameBytes, 1, MaxTransportFrameBytes);
    CheckCount(problems, "maxPeers", maxPeers, 1, MaxTransportPeers);
    // Zero is refused because a Poll limited to 0 events could never hand any out.
    CheckCount(problems, "maxEventsPerPoll", maxEventsPerPoll, 1, 1'000'000);
    CheckCount(problems, "socketBufferBytes", socketBufferBytes, 0, MaxSocketBufferBytes);
    CheckSeconds(problems, "peerTimeoutSeconds", peerTimeoutSeconds, 0.01, 3600.0);
    CheckSeconds(problems, "connectTimeoutSeconds", connectTimeoutSeconds, 0.01, 3600.0);
    CheckSeconds(problems, "pingIntervalSeconds", pingIntervalSeconds, 0.001, 60.0);
    CheckSeconds(problems, "disconnectTimeoutSeconds", disconnectTimeoutSeconds, 0.0, 60.0);
    return problems;
}

}  // namespace realtime
