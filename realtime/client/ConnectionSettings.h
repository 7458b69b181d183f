#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"

namespace realtime {

/// How a client keeps its connection: the part of ClientSettings and ChatClientSettings their ClientSession
/// runs on. Defaults suit the game.
struct ConnectionSettings {
    /// The transport connect plus the handshake must finish within this, seconds.
    double connectTimeoutSeconds = 10.0;
    /// Nothing heard from the server for this long ends the session with Timeout, seconds.
    double serverTimeoutSeconds = 10.0;
    /// A keep-alive Ping goes out this often; its Pong feeds the round trip and server time, seconds.
    double pingIntervalSeconds = 1.0;
    /// A requested Disconnect gives the transport this long to say goodbye before dropping at once, seconds.
    double disconnectTimeoutSeconds = 1.0;
    /// Codec limits for frames both ways; must match the server's.
    CodecLimits codecLimits;
    /// Transport channels (0 reliable, 1.. unreliable); must match the server's.
    size_t channelCount = 4;

    /// Appends each problem as "field = value: rule"; minChannels: the fewest channels the client needs.
    void AppendProblems(std::vector<std::string>& problems, size_t minChannels) const;
};

/// Appends a problem unless value has minBytes..maxBytes bytes of UTF-8.
void CheckSettingText(std::vector<std::string>& problems, const char* field, const std::string& value, size_t minBytes,
                      size_t maxBytes);
/// Appends a problem unless value is a finite number of seconds in [low, high].
void CheckSettingSeconds(std::vector<std::string>& problems, const char* field, double value, double low, double high);

}  // namespace realtime
