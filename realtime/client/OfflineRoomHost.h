#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "realtime/protocol/Messages.h"

namespace realtime {

/// The server of offline mode: answers the requests a RoomClient would send with the messages a real server
/// would send back, for a single local player. Rooms hold only the local player (actor 1, the master);
/// events to All, MasterClient or actor 1 come back, events to Others go nowhere; nothing is cached since
/// nobody can join later.
class OfflineRoomHost {
public:
    /// Handles one request at server time serverTime (seconds) and appends the answers.
    void Handle(const AnyMessage& request, double serverTime, std::vector<AnyMessage>& answers);
    bool inRoom() const { return m_room.has_value(); }

private:
    struct OfflineRoom {
        std::string name;
        RoomSettings settings;
        Hashtable properties;
        Hashtable playerProperties;
    };
    static constexpr int32_t LocalActor = 1;

    void EnterRoom(MessageType operation, std::string name, const RoomOptions& options, double serverTime,
                   std::vector<AnyMessage>& answers);
    static OperationError Refusal(MessageType operation, ErrorCode code, std::string text, uint32_t requestId = 0);

    std::string m_nickName;
    std::string m_userId;
    bool m_inLobby = false;
    uint32_t m_sessions = 0;
    uint32_t m_rooms = 0;
    std::optional<OfflineRoom> m_room;
};

} // namespace realtime
