#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "realtime/client/ConnectionSettings.h"
#include "realtime/protocol/Limits.h"

namespace realtime {

/// Everything a ChatClient is set up with; the first four fields are the identity and the address, the
/// rest (and the ConnectionSettings) have defaults that suit the game. Connect refuses settings that do not
/// Validate().
struct ChatClientSettings : ConnectionSettings {
    ChatClientSettings() = default;
    /// The identity and the address; everything else keeps its default.
    ChatClientSettings(std::string userId, std::string nickName, std::string appVersion, std::string serverAddress)
            : userId(std::move(userId)), nickName(std::move(nickName)), appVersion(std::move(appVersion)),
              serverAddress(std::move(serverAddress)) {}

    /// The identity others see as sender and address private messages to. Empty: the nick name is used.
    std::string userId;
    std::string nickName;
    /// Chat users of different application versions never meet.
    std::string appVersion = "1.0";
    /// "host:port" of the chat server (UDP), or the name of a loopback server.
    std::string serverAddress = "127.0.0.1:7351";

    /// Messages kept per channel on this client (the oldest go first), 1..10000.
    size_t maxMessagesPerChannel = static_cast<size_t>(MaxChatHistory);
    /// The user id sent with ChatConnect: userId, or the nick name when userId is empty.
    const std::string& effectiveUserId() const { return userId.empty() ? nickName : userId; }
    /// Each problem as "field = value: rule"; empty when the settings are usable.
    std::vector<std::string> Validate() const;
};

}  // namespace realtime
