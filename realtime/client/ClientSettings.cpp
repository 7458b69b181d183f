#include "realtime/client/ClientSettings.h"

#include <cmath>

#include <fmt/format.h>

#include "realtime/protocol/Utf8.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {
namespace {

void CheckText(std::vector<std::string>& problems, const char* field, const std::string& value, size_t minBytes,
               size_t maxBytes) {
    if (value.size() < minBytes || value.size() > maxBytes)
        problems.push_back(fmt::format("{} = \"{}\": must be {} to {} bytes", field, value, minBytes, maxBytes));
    else if (!IsValidUtf8(value))
        problems.push_back(fmt::format("{}: must be valid UTF-8", field));
}

void CheckSeconds(std::vector<std::string>& problems, const char* field, double value, double low, double high) {
    if (!std::isfinite(value) || value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be a number of seconds in [{}, {}]", field, value, low, high));
}

}  // namespace

std::vector<std::string> ClientSettings::Validate() const {
    std::vector<std::string> problems;
    CheckText(problems, "appVersion", appVersion, 1, MaxAppVersionBytes);
    CheckText(problems, "nickName", nickName, 0, MaxNickNameBytes);
    CheckText(problems, "userId", userId, 0, MaxUserIdBytes);
    CheckText(problems, "regionCode", regionCode, 0, MaxRegionCodeBytes);
    if (ResolvedAddress().empty()) problems.push_back("serverAddress = \"\": must name a server");
    CheckSeconds(problems, "connectTimeoutSeconds", connectTimeoutSeconds, 0.01, 3600.0);
    CheckSeconds(problems, "serverTimeoutSeconds", serverTimeoutSeconds, 0.01, 3600.0);
    CheckSeconds(problems, "pingIntervalSeconds", pingIntervalSeconds, 0.01, 60.0);
    CheckSeconds(problems, "disconnectTimeoutSeconds", disconnectTimeoutSeconds, 0.0, 60.0);
    if (std::isfinite(pingIntervalSeconds) && std::isfinite(serverTimeoutSeconds) &&
        pingIntervalSeconds >= serverTimeoutSeconds)
        problems.push_back(fmt::format("pingIntervalSeconds = {}: must be below serverTimeoutSeconds ({})",
                                       pingIntervalSeconds, serverTimeoutSeconds));
    if (channelCount < 2 || channelCount > MaxTransportChannels)
        problems.push_back(fmt::format("channelCount = {}: must be in [2, {}]", channelCount, MaxTransportChannels));
    for (const std::string& problem : codecLimits.Validate()) problems.push_back("codecLimits." + problem);
    return problems;
}

std::string ClientSettings::ResolvedAddress() const {
    auto it = regionAddresses.find(regionCode);
    if (it != regionAddresses.end() && !it->second.empty()) return it->second;
    return serverAddress;
}

} // namespace realtime
