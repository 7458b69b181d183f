#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "realtime/client/ClientTypes.h"
#include "realtime/protocol/Messages.h"
#include "realtime/protocol/Result.h"
#include "realtime/protocol/RoomRules.h"

namespace realtime {

class ClientSession;
struct RoomClientState;

/// The operations a RoomClient asks of the room server: lobby, matchmaking, property writes, master and room
/// flags, events. Each is checked against the client's state and the room rules, then sent; a refusal is
/// counted and logged and comes back as the Result. What the server answers is RoomMessageHandler's.
class RoomRequests {
public:
    RoomRequests(RoomClientState& state, ClientSession& session) : m_state(state), m_session(session) {}

    // ---- Lobby ----
    Result<void> JoinLobby(const std::string& lobbyName);
    Result<void> LeaveLobby();
    Result<void> RequestLobbyStats();
    Result<void> FindFriends(std::vector<std::string> userIds);
    Result<void> StaffLogin(const std::string& name, const std::string& password);

    // ---- Matchmaking ----
    Result<void> CreateRoom(const std::string& roomName, const RoomOptions& options);
    Result<void> JoinRoom(const std::string& roomName, const std::string& password);
    Result<void> JoinRandomRoom(const Hashtable& expectedProperties, int32_t expectedMaxPlayers, MatchmakingMode mode);
    Result<void> JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options);
    Result<void> LeaveRoom(bool becomeInactive);

    // ---- The current room ----
    Result<uint32_t> SetRoomProperties(const Hashtable& properties, const Hashtable& expected);
    Result<uint32_t> SetPlayerProperties(int32_t actorNumber, const Hashtable& properties, const Hashtable& expected);
    Result<uint32_t> SetLocalPlayerProperties(const Hashtable& properties, const Hashtable& expected);
    /// Sends a property write for the room (targetActor 0) or a player of the current room, unchecked against
    /// the client's state; a plain write is applied to the local copy at once.
    Result<uint32_t> WriteProperties(int32_t targetActor, const Hashtable& properties, const Hashtable& expected);
    Result<void> SetMasterClient(int32_t actorNumber);
    Result<void> SetRoomOpen(bool open) { return SendRoomFlags(open, std::nullopt); }
    Result<void> SetRoomVisible(bool visible) { return SendRoomFlags(std::nullopt, visible); }

    // ---- Events ----
    Result<void> RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options);

    /// Counts and logs a refused local call; returns the failure.
    Result<void> Refuse(ErrorCode code, const std::string& what);

private:
    Result<void> Send(const AnyMessage& message);
    uint32_t NextRequestId();
    Result<void> CheckReadyOutsideRoom(const char* operation);
    Result<void> CheckInRoom(const char* operation);
    Result<void> StartJoin(MessageType operation, const AnyMessage& request);
    Result<void> SendRoomFlags(std::optional<bool> open, std::optional<bool> visible);
    /// The room as the room rules see it, from this client's view (in a room only).
    RoomRuleContext RuleContext() const;

    RoomClientState& m_state;
    ClientSession& m_session;
    uint32_t m_nextRequestId = 0;
};

}  // namespace realtime
