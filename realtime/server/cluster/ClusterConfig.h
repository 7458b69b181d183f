#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Result.h"
#include "realtime/transport/HostPort.h"

namespace realtime {

/// What a server does in a cluster of room servers behind one lobby.
enum class ClusterRole : uint8_t {
    Both,   // lists the rooms of every server, places and redirects requests, hosts rooms itself
    Lobby,  // lists and places only: every room goes to another server
    Room,   // hosts rooms only: creates and joins arrive with a ticket from a lobby
};
const char* ToString(ClusterRole role);
/// "both", "lobby" or "room"; false for anything else.
bool ParseClusterRole(const std::string& text, ClusterRole& role);

/// The cluster settings of a room server. With an empty directoryUrl the server stands alone.
struct ClusterConfig {
    std::string directoryUrl;   // "redis://HOST:PORT" of the shared directory; empty: no cluster
    std::string publicAddress;  // "HOST:PORT" clients reach this server's room service at (also its id)
    ClusterRole role = ClusterRole::Both;
    std::string secretFile;              // file holding the key tickets are signed with (at least 32 bytes)
    uint32_t directoryTtlMs = 10'000;    // expiry of everything this server writes; heartbeats every third of it
    uint32_t ticketLifetimeMs = 10'000;  // how long a redirect's ticket may be redeemed

    bool enabled() const { return !directoryUrl.empty(); }
    /// Seconds between two heartbeats.
    double heartbeatSeconds() const { return directoryTtlMs / 3000.0; }
    /// Each problem as "field = value: rule"; empty when usable (or when the cluster is off).
    std::vector<std::string> Validate() const;
};

/// Host and port of "redis://HOST:PORT" (host not empty, port not 0); InvalidArgument otherwise.
Result<HostPort> ParseDirectoryUrl(std::string_view url);

}  // namespace realtime
