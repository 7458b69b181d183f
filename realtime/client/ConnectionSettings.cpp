/*
 * Checks connection settings by appending a message for each broken rule to the caller's list,
 * which stays unchanged when all is well. AppendProblems checks the time spans one by one first,
 * then the rules that depend on other values.
 */
#include "realtime/client/ConnectionSettings.h"

#include <cmath>

#include <fmt/format.h>

#include "base/Utf8.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {

void CheckSettingText(std::vector<std::string>& problems, const char* field, const std::string& value, size_t minBytes,
                      size_t maxBytes) {
    // Length counts bytes, not characters, and is tested first, so text of the wrong length is not
    // also reported as invalid UTF-8.
    if (value.size() < minBytes || value.size() > maxBytes)
        problems.push_back(fmt::format("{} = \"{}\": must be {} to {} bytes", field, value, minBytes, maxBytes));
    else if (!base::Utf8::IsValid(value))
        problems.push_back(fmt::format("{}: must be valid UTF-8", field));
}

void CheckSettingSeconds(std::vector<std::string>& problems, const char* field, double value, double low, double high) {
    // NaN compares false with both bounds and would pass without the isfinite test.
    if (!std::isfinite(value) || value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be a number of seconds in [{}, {}]", field, value, low, high));
}

void ConnectionSettings::AppendProblems(std::vector<std::string>& problems, size_t minChannels) const {
    CheckSettingSeconds(problems, "connectTimeoutSeconds", connectTimeoutSeconds, 0.01, 3600.0);
    CheckSettingSeconds(problems, "serverTimeoutSeconds", serverTimeoutSeconds, 0.01, 3600.0);
    CheckSettingSeconds(problems, "pingIntervalSeconds", pingIntervalSeconds, 0.01, 60.0);
    CheckSettingSeconds(problems, "disconnectTimeoutSeconds", disconnectTimeoutSeconds, 0.0, 60.0);
    // Equal values are refused too: a ping every 10 s with a 10 s timeout fails. Non-finite values
    // were already reported above.
    if (std::isfinite(pingIntervalSeconds) && std::isfinite(serverTimeoutSeconds) &&
        pingIntervalSeconds >= serverTimeoutSeconds)
        problems.push_back(fmt::format("pingIntervalSeconds = {}: must be below serverTimeoutSeconds ({})",
                                       pingIntervalSeconds, serverTimeoutSeconds));
    if (channelCount < minChannels || channelCount > MaxTransportChannels)
        problems.push_back(
                fmt::format("channelCount = {}: must be in [{}, {}]", channelCount, minChannels, MaxTransportChannels));
    // The prefix shows which nested struct the field belongs to.
    for (const std::string& problem : codecLimits.Validate()) problems.push_back("codecLimits." + problem);
}

}  // namespace realtime
