#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "realtime/protocol/Result.h"

namespace realtime {

/// A UDP address as text parts.
struct HostPort {
    std::string host;  // name or dotted IPv4; empty or "*" means every local address (servers only)
    uint16_t port = 0;

    /// "host:port".
    std::string ToString() const;
};

/// Splits "host:port" (the last ':' separates). The host is letters, digits, '.', '-', '_' or "*", at most
/// 253 characters, and may be empty; the port is 1 to 5 decimal digits up to 65535 (0 allowed).
/// InvalidArgument naming the problem otherwise.
Result<HostPort> ParseHostPort(std::string_view text);

}  // namespace realtime
