#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "realtime/protocol/Limits.h"

namespace realtime {

/// Everything a ChatClient is set up with; the first four fields are the identity and the address, the
/// rest have defaults that suit the game. Connect refuses settings that do not Validate().
struct ChatClientSettings {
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
    /// The transport connect plus the ChatConnect handshake must finish within this, seconds.
    double connectTimeoutSeconds = 10.0;
    /// Nothing received from the server for this long ends the session with Timeout, seconds.
    double serverTimeoutSeconds = 10.0;
    /// A keep-alive Ping goes out this often, seconds.
    double pingIntervalSeconds = 1.0;
    /// A requested Disconnect gives the transport this long to say goodbye before dropping at once, seconds.
    double disconnectTimeoutSeconds = 1.0;
    /// Codec limits for frames both ways; must match the server's.
    CodecLimits codecLimits;
    /// Transport channels (0 reliable, 1 unreliable); must match the server's.
    size_t channelCount = 4;

    /// The user id sent with ChatConnect: userId, or the nick name when userId is empty.
    const std::string& effectiveUserId() const { return userId.empty() ? nickName : userId; }
    /// Each problem as "field = value: rule"; empty when the settings are usable.
    std::vector<std::string> Validate() const;
};

} // namespace realtime
