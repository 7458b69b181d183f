/*
 * Gathers every broken rule instead of stopping at the first, so one call shows all that must be
 * corrected.
 */
#include "realtime/client/chat/ChatClientSettings.h"

#include <fmt/format.h>

namespace realtime {

std::vector<std::string> ChatClientSettings::Validate() const {
    std::vector<std::string> problems;
    // With userId empty and nickName "ann", "ann" is checked under the nick name's label. The
    // minimum of 1 applies here, while nickName itself may be empty below.
    CheckSettingText(problems, userId.empty() ? "nickName (as user id)" : "userId", effectiveUserId(), 1,
                     MaxUserIdBytes);
    CheckSettingText(problems, "nickName", nickName, 0, MaxNickNameBytes);
    CheckSettingText(problems, "appVersion", appVersion, 1, MaxAppVersionBytes);
    if (serverAddress.empty()) problems.push_back("serverAddress = '': must name the chat server");
    if (maxMessagesPerChannel < 1 || maxMessagesPerChannel > 10'000)
        problems.push_back(fmt::format("maxMessagesPerChannel = {}: must be in [1, 10000]", maxMessagesPerChannel));
    // Everything may travel reliably on the control channel alone.
    AppendProblems(problems, 1);
    return problems;
}

}  // namespace realtime
