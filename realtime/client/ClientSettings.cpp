/*
 * Checks the settings and picks the address to dial; Validate goes on after a problem, so one call
 * can report several.
 */
#include "realtime/client/ClientSettings.h"

namespace realtime {

std::vector<std::string> ClientSettings::Validate() const {
    std::vector<std::string> problems;
    CheckSettingText(problems, "appVersion", appVersion, 1, MaxAppVersionBytes);
    CheckSettingText(problems, "nickName", nickName, 0, MaxNickNameBytes);
    CheckSettingText(problems, "userId", userId, 0, MaxUserIdBytes);
    CheckSettingText(problems, "regionCode", regionCode, 0, MaxRegionCodeBytes);
    if (ResolvedAddress().empty()) problems.push_back("serverAddress = \"\": must name a server");
    // Unreliable events need a channel beside the control channel.
    AppendProblems(problems, 2);
    return problems;
}

std::string ClientSettings::ResolvedAddress() const {
    auto it = regionAddresses.find(regionCode);
    // An empty address stored for the region counts as no entry, so serverAddress is used and an
    // empty result means neither was set.
    if (it != regionAddresses.end() && !it->second.empty()) return it->second;
    return serverAddress;
}

}  // namespace realtime
