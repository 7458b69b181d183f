#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "realtime/server/cluster/DirectoryRecords.h"

namespace realtime {

/// The answer to a name claim.
struct ClaimOutcome {
    uint64_t token = 0;
    enum class Kind : uint8_t { Granted, Taken, Unavailable } kind = Kind::Unavailable;
    std::string holder;  // Taken: the id of the server holding the name
};

/// The answer to a look-up of users: per key asked, the room name ("" outside rooms), or nullopt when offline.
struct UserLookup {
    uint64_t token = 0;
    std::vector<std::optional<std::string>> rooms;
};

/// The room service's view of the directory the servers of a cluster share. Every call returns at once:
/// requests go out in the background and their answers are taken on a later poll, so the relay never
/// waits for the directory. An unreachable directory answers claims and look-ups Unavailable and keeps
/// the last view read.
class RoomDirectory {
public:
    virtual ~RoomDirectory() = default;

    /// Replaces what this server shows the cluster; written at once, and so renewed, by each call.
    virtual void Publish(DirectoryPublication publication) = 0;
    /// Claims a room-name key (DirectoryKeys::RoomName) for this server; the answer comes with `token`.
    virtual void Claim(uint64_t token, std::string roomNameKey) = 0;
    /// Gives a claimed room name back (only when this server still holds it).
    virtual void Release(std::string roomNameKey) = 0;
    /// Looks up the presence of users (DirectoryKeys::User keys); the answer comes with `token`.
    virtual void LookUpUsers(uint64_t token, std::vector<std::string> userKeys) = 0;

    /// Claim answers that have arrived since the last call.
    virtual std::vector<ClaimOutcome> TakeClaimOutcomes() = 0;
    /// Look-up answers that have arrived since the last call.
    virtual std::vector<UserLookup> TakeUserLookups() = 0;
    /// The cluster as last read (never null; empty before the first read).
    virtual std::shared_ptr<const ClusterView> view() const = 0;
};

}  // namespace realtime
