#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "realtime/protocol/Limits.h"
#include "realtime/protocol/Messages.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// A lobby of one application version: its members and the room list they were last sent, so that changes
/// go out as deltas (added, changed, removed).
class Lobby {
public:
    Lobby(std::string appVersion, std::string name) : m_appVersion(std::move(appVersion)), m_name(std::move(name)) {}

    const std::string& appVersion() const { return m_appVersion; }
    const std::string& name() const { return m_name; }

    const std::set<PeerId>& members() const { return m_members; }
    void AddMember(PeerId peer) { m_members.insert(peer); }
    void RemoveMember(PeerId peer) { m_members.erase(peer); }

    /// Compares `current` (visible rooms by name) with what members have, remembers `current` and returns
    /// the difference; every vector empty when nothing changed.
    RoomListUpdate Update(std::map<std::string, RoomInfo> current);
    /// The list members have now (after the last Update).
    const std::map<std::string, RoomInfo>& published() const { return m_published; }

    /// Rotating position of SerialMatching.
    uint64_t serialCursor = 0;

private:
    std::string m_appVersion;
    std::string m_name;
    std::set<PeerId> m_members;
    std::map<std::string, RoomInfo> m_published;
};

/// The full room list as frames that each fit the limits: one RoomList, then RoomListUpdate.added batches.
std::vector<AnyMessage> FullRoomListMessages(const std::map<std::string, RoomInfo>& rooms, const CodecLimits& limits);
/// A delta split into frames that each fit the limits (no frame when the delta is empty).
std::vector<AnyMessage> SplitRoomListUpdate(RoomListUpdate update, const CodecLimits& limits);

}  // namespace realtime
