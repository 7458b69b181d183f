#include "realtime/client/chat/ChatClientSettings.h"

#include <cmath>

#include <fmt/format.h>

#include "realtime/protocol/Utf8.h"
#include "realtime/transport/TransportConfig.h"

namespace realtime {
namespace {

void CheckSeconds(std::vector<std::string>& problems, const char* field, double value, double low, double high) {
    if (!std::isfinite(value) || value < low || value > high)
        problems.push_back(fmt::format("{} = {}: must be seconds in [{}, {}]", field, value, low, high));
}

void CheckText(std::vector<std::string>& problems, const char* field, const std::string& value, size_t minBytes,
               size_t maxBytes) {
    if (value.size() < minBytes || value.size() > maxBytes)
        problems.push_back(fmt::format("{} = '{}': must have {} to {} bytes", field, value, minBytes, maxBytes));
    else if (!IsValidUtf8(value))
        problems.push_back(fmt::format("{}: must be UTF-8", field));
}

}  // namespace

std::vector<std::string> ChatClientSettings::Validate() const {
    std::vector<std::string> problems;
    CheckText(problems, userId.empty() ? "nickName (as user id)" : "userId", effectiveUserId(), 1, MaxUserIdBytes);
    CheckText(problems, "nickName", nickName, 0, MaxNickNameBytes);
    CheckText(problems, "appVersion", appVersion, 1, MaxAppVersionBytes);
    if (serverAddress.empty()) problems.push_back("serverAddress = '': must name the chat server");
    if (maxMessagesPerChannel < 1 || maxMessagesPerChannel > 10'000)
        problems.push_back(fmt::format("maxMessagesPerChannel = {}: must be in [1, 10000]", maxMessagesPerChannel));
    CheckSeconds(problems, "connectTimeoutSeconds", connectTimeoutSeconds, 0.1, 3600.0);
    CheckSeconds(problems, "serverTimeoutSeconds", serverTimeoutSeconds, 0.5, 3600.0);
    CheckSeconds(problems, "pingIntervalSeconds", pingIntervalSeconds, 0.05, 600.0);
    if (std::isfinite(pingIntervalSeconds) && std::isfinite(serverTimeoutSeconds) && pingIntervalSeconds >= serverTimeoutSeconds)
        problems.push_back(fmt::format("pingIntervalSeconds = {}: must be below serverTimeoutSeconds ({})",
                                       pingIntervalSeconds, serverTimeoutSeconds));
    CheckSeconds(problems, "disconnectTimeoutSeconds", disconnectTimeoutSeconds, 0.0, 60.0);
    if (channelCount < 1 || channelCount > MaxTransportChannels)
        problems.push_back(fmt::format("channelCount = {}: must be in [1, {}]", channelCount, MaxTransportChannels));
    for (const std::string& problem : codecLimits.Validate()) problems.push_back("codecLimits: " + problem);
    return problems;
}

} // namespace realtime
