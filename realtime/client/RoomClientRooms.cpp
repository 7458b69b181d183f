// Lobby, matchmaking, in-room operations and events: checked locally, then sent.
#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/client/RoomClient.h"
#include "realtime/protocol/Limits.h"

namespace realtime {

// Checks each request against m_state and the shared rule functions, then sends it. An Ok result
// means accepted for sending, or remembered for later, not done: the server's answer comes back
// through the message queue, where the handlers change the room and lobby state. Joins go through
// StartJoin, which moves the client to Joining; LeaveRoom moves it to Leaving. Property writes
// differ in that they can show in the local copy at once, and are tracked in m_writes until the
// server answers.
Result<void> RoomClient::CheckReadyOutsideRoom(const char* operation) {
    if (m_state == ConnectionState::ConnectedToMaster || m_state == ConnectionState::ConnectedToLobby)
        return Result<void>::Ok();
    if (m_state == ConnectionState::Joined || m_state == ConnectionState::Joining || m_state == ConnectionState::Leaving)
        return Refuse(ErrorCode::AlreadyInRoom, fmt::format("{}: in a room (or joining/leaving one)", operation));
    return Refuse(ErrorCode::NotConnected, fmt::format("{}: not connected", operation));
}

Result<void> RoomClient::CheckInRoom(const char* operation) {
    // m_room still exists while Leaving, so the state is tested too; otherwise requests could go
    // out behind the LeaveRoom.
    if (m_state == ConnectionState::Joined && m_room) return Result<void>::Ok();
    return Refuse(ErrorCode::NotInRoom, fmt::format("{}: not in a room", operation));
}

// ---- Lobby ----

Result<void> RoomClient::JoinLobby(const std::string& lobbyName) {
    // No lobby join can be sent yet, so the wish is stored and Ok returned. AfterBackOutsideRooms
    // sends it once the client is connected or out of the room; a disconnect drops it.
    if (m_state == ConnectionState::Connecting || m_state == ConnectionState::Leaving) {
        m_lobbyWanted = true;
        m_wantedLobbyName = lobbyName;
        return Result<void>::Ok();
    }
    if (Result<void> ready = CheckReadyOutsideRoom("JoinLobby"); !ready) return ready;
    m_wantedLobbyName = lobbyName;
    return Send(realtime::JoinLobby{lobbyName});
}

Result<void> RoomClient::LeaveLobby() {
    // A stored wish has not been sent, so taking it back needs no message.
    if (m_lobbyWanted) {
        m_lobbyWanted = false;
        return Result<void>::Ok();
    }
    if (m_state != ConnectionState::ConnectedToLobby) return Refuse(ErrorCode::NotInLobby, "LeaveLobby: not in a lobby");
    return Send(realtime::LeaveLobby{});
}

Result<void> RoomClient::RequestLobbyStats() {
    if (!isConnectedAndReady()) return Refuse(ErrorCode::NotConnected, "RequestLobbyStats: not connected");
    return Send(GetLobbyStats{});
}

Result<void> RoomClient::FindFriends(std::vector<std::string> userIds) {
    if (!isConnectedAndReady()) return Refuse(ErrorCode::NotConnected, "FindFriends: not connected");
    return Send(realtime::FindFriends{std::move(userIds)});
}

// ---- Matchmaking ----

Result<void> RoomClient::StartJoin(MessageType operation, const AnyMessage& request) {
    if (Result<void> ready = CheckReadyOutsideRoom(ToString(operation)); !ready) return ready;
    // The state changes after a successful send. Set earlier, a failed send would leave the client
    // in Joining with no answer to end it.
    if (Result<void> sent = Send(request); !sent) return sent;
    // Offline, operation can differ from the type of request: it names the call that was made, not
    // the message sent.
    m_joinOperation = operation;
    m_state = ConnectionState::Joining;
    return Result<void>::Ok();
}

Result<void> RoomClient::CreateRoom(const std::string& roomName, const RoomOptions& options) {
    return StartJoin(MessageType::CreateRoom, realtime::CreateRoom{roomName, options, m_localProperties});
}

// Offline, every join gives a room of the local player's own (the offline server holds no other rooms), so
// a join goes out in its creating form: JoinRoom as JoinOrCreateRoom, JoinRandomRoom as CreateRoom.

Result<void> RoomClient::JoinRoom(const std::string& roomName, const std::string& password) {
    if (roomName.empty()) return Refuse(ErrorCode::InvalidArgument, "JoinRoom: no room name");
    if (m_offline) {
        RoomOptions options;
        options.password = password;
        return StartJoin(MessageType::JoinRoom, realtime::JoinOrCreateRoom{roomName, options, m_localProperties});
    }
    return StartJoin(MessageType::JoinRoom, realtime::JoinRoom{roomName, password, false, m_localProperties});
}

Result<void> RoomClient::JoinRandomRoom(const Hashtable& expectedProperties, int32_t expectedMaxPlayers,
                                        MatchmakingMode mode) {
    // Of the matchmaking arguments just expectedMaxPlayers is used offline, as the size of the new
    // room; there are no other rooms to filter or rank.
    if (m_offline) {
        RoomOptions options;
        options.maxPlayers = expectedMaxPlayers;
        return StartJoin(MessageType::JoinRandomRoom, realtime::CreateRoom{{}, options, m_localProperties});
    }
    return StartJoin(MessageType::JoinRandomRoom,
                     realtime::JoinRandomRoom{expectedProperties, expectedMaxPlayers, mode, m_localProperties});
}

Result<void> RoomClient::JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options) {
    if (roomName.empty()) return Refuse(ErrorCode::InvalidArgument, "JoinOrCreateRoom: no room name");
    return StartJoin(MessageType::JoinOrCreateRoom, realtime::JoinOrCreateRoom{roomName, options, m_localProperties});
}

Result<void> RoomClient::LeaveRoom(bool becomeInactive) {
    if (Result<void> in = CheckInRoom("LeaveRoom"); !in) return in;
    if (Result<void> sent = Send(realtime::LeaveRoom{becomeInactive}); !sent) return sent;
    // m_room is kept until OnRoomLeft, which still needs the player's table from it. In-room
    // requests are refused from here on by CheckInRoom.
    m_state = ConnectionState::Leaving;
    return Result<void>::Ok();
}

// ---- The current room ----

RoomView RoomClient::currentRoom() const { return m_room ? RoomView(this, m_room->epoch) : RoomView(); }

Player RoomClient::localPlayer() const {
    if (m_room)
        if (const ClientPlayerState* self = m_room->FindPlayer(m_room->localActor)) return m_room->Snapshot(*self);
    // Outside rooms the player is put together from the settings and the tables kept between
    // rooms, and has no actor number from a server.
    Player out;
    out.nickName = m_settings.nickName;
    out.userId = userId();
    out.customProperties = m_localProperties;
    out.customProperties.MergeFrom(m_leavingWrites);
    out.isLocal = true;
    return out;
}

std::optional<Player> RoomClient::GetPlayer(int32_t actorNumber) const { return currentRoom().GetPlayer(actorNumber); }

bool RoomClient::isMasterClient() const { return m_room && m_room->masterActor == m_room->localActor; }

// Callers must make sure m_room is set. The returned id is the one that OnPropertiesWriteApplied
// and OnPropertiesWriteFailed report later. Target 0 is the room's own table, other numbers are
// players.
Result<uint32_t> RoomClient::WriteProperties(int32_t targetActor, const Hashtable& properties, const Hashtable& expected) {
    SetProperties request;
    request.targetActor = targetActor;
    request.properties = properties;
    request.expectedValues = expected;
    request.broadcast = true;
    // A player not in the room (as far as this client knows) is the server's to refuse: the refusal comes
    // back through OnPropertiesWriteFailed like any other.
    if (RoomRuleResult breach = CheckPropertyWriteContent(request, PasswordMarkerKey)) {
        Result<void> refused = Refuse(breach->code, "SetProperties: " + breach->text);
        return refused.error();
    }
    ClientPlayerState* player = targetActor != 0 ? m_room->FindPlayer(targetActor) : nullptr;
    request.requestId = NextRequestId();
    // Sent before the local copy is touched, so a failed send leaves nothing to roll back.
    if (Result<void> sent = Send(request); !sent) return sent.error();

    // A write with expected values may be refused by the server's comparison, so it is not shown
    // until confirmed. A write for an unknown player has no local table to go into, but is still
    // tracked.
    const bool applyNow = expected.empty() && (targetActor == 0 || player);
    if (applyNow) {
        if (player) player->properties.AddPending(request.requestId, properties);
        else m_room->properties.AddPending(request.requestId, properties);
    }
    // applyNow is recorded so that FailWrite can tell whether there is a pending value to drop.
    m_writes.Add(request.requestId, targetActor, properties, expected, applyNow);
    return request.requestId;
}

Result<uint32_t> RoomClient::SetRoomProperties(const Hashtable& properties, const Hashtable& expected) {
    if (Result<void> in = CheckInRoom("SetRoomProperties"); !in) return in.error();
    return WriteProperties(0, properties, expected);
}

Result<uint32_t> RoomClient::SetPlayerProperties(int32_t actorNumber, const Hashtable& properties, const Hashtable& expected) {
    if (Result<void> in = CheckInRoom("SetPlayerProperties"); !in) return in.error();
    if (actorNumber == 0) {  // 0 names the room's table
        Result<void> refused = Refuse(ErrorCode::ActorNotFound, "SetPlayerProperties: actor 0");
        return refused.error();
    }
    return WriteProperties(actorNumber, properties, expected);
}

Result<uint32_t> RoomClient::SetLocalPlayerProperties(const Hashtable& properties, const Hashtable& expected) {
    // Takes one of three ways. In a room it is a normal tracked write. While Leaving, values go to
    // m_leavingWrites, because OnRoomLeft overwrites m_localProperties. Otherwise they go to
    // m_localProperties: if the join request carried color 1 and color 2 is set while Joining,
    // OnRoomJoined finds the difference and publishes 2.
    if (m_state == ConnectionState::Joined && m_room) return WriteProperties(m_room->localActor, properties, expected);
    // The comparison with expected values is made by the server, so without a room there is
    // nothing to compare against.
    if (!expected.empty()) {
        Result<void> refused =
            Refuse(ErrorCode::InvalidOperation, "SetLocalPlayerProperties: expected values need a room");
        return refused.error();
    }
    if (m_state == ConnectionState::Leaving) m_leavingWrites.MergeFrom(properties);
    else m_localProperties.MergeFrom(properties);
    // 0 means no request was sent and no write callback will follow; OnPropertiesChanged likewise
    // does not count id 0 as an own write.
    return uint32_t{0};
}

Result<void> RoomClient::SetMasterClient(int32_t actorNumber) {
    if (Result<void> in = CheckInRoom("SetMasterClient"); !in) return in;
    const realtime::SetMasterClient request{actorNumber};
    if (RoomRuleResult breach = CheckSetMasterClient(request, RuleContext()))
        return Refuse(breach->code, "SetMasterClient: " + breach->text);
    // masterActor is not changed here. It changes when MasterClientSwitched arrives, so
    // isMasterClient keeps its old answer until then.
    return Send(request);
}

// Needs m_room, so CheckInRoom must have passed. With actors 1 and 2 present and 3 inactive,
// activeActors holds 1 and 2 and inactiveActors holds 3.
RoomRuleContext RoomClient::RuleContext() const {
    RoomRuleContext context;
    context.senderActor = m_room->localActor;
    context.masterActor = m_room->masterActor;
    for (const auto& [actor, player] : m_room->players)
        (player.inactive ? context.inactiveActors : context.activeActors).push_back(actor);
    return context;
}

// The callers set one flag and leave the other as nullopt, so changing one does not send a
// possibly outdated value for the other. The local settings follow when RoomFlagsChanged arrives.
Result<void> RoomClient::SendRoomFlags(std::optional<bool> open, std::optional<bool> visible) {
    if (Result<void> in = CheckInRoom("SetRoomFlags"); !in) return in;
    SetRoomFlags request;
    request.requestId = NextRequestId();
    request.isOpen = open;
    request.isVisible = visible;
    return Send(request);
}

Result<void> RoomClient::SetRoomOpen(bool open) { return SendRoomFlags(open, std::nullopt); }

Result<void> RoomClient::SetRoomVisible(bool visible) { return SendRoomFlags(std::nullopt, visible); }

// ---- Events ----

Result<void> RoomClient::RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options) {
    if (Result<void> in = CheckInRoom("RaiseEvent"); !in) return in;
    realtime::RaiseEvent request;
    request.code = code;
    request.content = content;
    request.receivers = options.receivers;
    request.targetActors = options.targetActors;
    request.reliable = options.reliable;
    request.channel = options.channel;
    request.caching = options.caching;
    request.filter = options.filter;
    // Checked on the finished request, so the rules see exactly what would be sent. This check
    // needs no RuleContext.
    if (RoomRuleResult breach = CheckRaiseEvent(request)) return Refuse(breach->code, "RaiseEvent: " + breach->text);
    return Send(request);
}

} // namespace realtime
