/*
 * Converts cluster settings from text and checks them before use. ParseClusterRole compares
 * against what ToString writes, so both directions share one spelling of the roles. Validate
 * collects the problems it finds instead of stopping at the first, and it runs the directory
 * address through ParseDirectoryUrl, so the rules for that address live in one place.
 */
#include "realtime/server/cluster/ClusterConfig.h"

#include <fmt/format.h>

#include "realtime/server/ConfigChecks.h"

namespace realtime {
namespace {

constexpr std::string_view DirectoryScheme = "redis://";

}  // namespace

const char* ToString(ClusterRole role) {
    switch (role) {
    case ClusterRole::Both: return "both";
    case ClusterRole::Lobby: return "lobby";
    case ClusterRole::Room: return "room";
    }
    return "?";
}

bool ParseClusterRole(const std::string& text, ClusterRole& role) {
    // A new role has to be added to this list as well as to ToString. When nothing matches, role
    // keeps its previous value.
    for (ClusterRole candidate : {ClusterRole::Both, ClusterRole::Lobby, ClusterRole::Room}) {
        if (text == ToString(candidate)) {
            role = candidate;
            return true;
        }
    }
    return false;
}

Result<HostPort> ParseDirectoryUrl(std::string_view url) {
    // substr clamps to the length of the text, so a url shorter than the scheme fails the
    // comparison instead of throwing.
    if (url.substr(0, DirectoryScheme.size()) != DirectoryScheme)
        return Error{ErrorCode::InvalidArgument, "must start with redis://"};
    auto parsed = ParseHostPort(url.substr(DirectoryScheme.size()));
    if (!parsed) return parsed.error();
    if (parsed->host.empty() || parsed->host == "*" || parsed->port == 0)
        return Error{ErrorCode::InvalidArgument, "must name a host and a port other than 0"};
    return parsed;
}

std::vector<std::string> ClusterConfig::Validate() const {
    std::vector<std::string> problems;
    if (!enabled()) {
        // A server that stands alone must leave these three at their defaults; the two durations
        // are not checked in that case.
        if (!publicAddress.empty() || !secretFile.empty() || role != ClusterRole::Both)
            problems.push_back("directoryUrl = '': publicAddress, secretFile and role need a directory");
        return problems;
    }
    if (auto url = ParseDirectoryUrl(directoryUrl); !url)
        problems.push_back(fmt::format("directoryUrl = '{}': {}", directoryUrl, url.error().message));
    if (auto address = ParseHostPort(publicAddress); !address)
        problems.push_back(fmt::format("publicAddress = '{}': {}", publicAddress, address.error().message));
    else if (address->host.empty() || address->host == "*" || address->host == "0.0.0.0" || address->port == 0)
        problems.push_back(fmt::format("publicAddress = '{}': clients must be able to reach it (a host and a port)",
                                       publicAddress));
    if (secretFile.empty()) problems.push_back("secretFile = '': the cluster's tickets need a secret key file");
    // heartbeatSeconds divides this value by 3000, so the limits correspond to heartbeats 0.1 and
    // 200 seconds apart.
    CheckCount(problems, "directoryTtlMs", directoryTtlMs, 300, 600'000);
    CheckCount(problems, "ticketLifetimeMs", ticketLifetimeMs, 100, 600'000);
    return problems;
}

}  // namespace realtime
