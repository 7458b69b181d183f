/*
 * Turns lobby, matchmaking, room and event calls into protocol messages for the session. Each
 * public operation first checks the connection state it needs, then builds its request, runs the
 * room rules where there are any, and sends it. What a join, a leave or an in-room property write
 * changes in m_state is recorded only after the send has succeeded, so a failed send leaves the
 * client where it was. The connection state is the gate between operations: Joining blocks a
 * second join, and Leaving blocks everything that needs a room.
 */
#include "realtime/client/RoomRequests.h"

#include <fmt/format.h>

#include "realtime/client/ClientSession.h"
#include "realtime/client/RoomClientState.h"

namespace realtime {

// Refusals made in this class all end here, so each one reaches the session with the connection
// state at the time of the call, as text.
Result<void> RoomRequests::Refuse(ErrorCode code, const std::string& what) {
    return m_session.RefuseCall(code, what, ToString(m_state.connection));
}

Result<void> RoomRequests::Send(const AnyMessage& message) {
    // An offline client whose start is still pending is stopped here, before the session sees the
    // message. The error names the message type, which can differ from the operation the caller
    // used.
    if (m_state.offline && m_state.offlineStartPending)
        return Refuse(ErrorCode::NotConnected, fmt::format("{}: not connected", ToString(TypeOf(message))));
    return m_session.Send(message);
}

uint32_t RoomRequests::NextRequestId() {
    // Ids start at 1 and skip 0 on overflow: after 4294967295 the increment gives 0, which becomes
    // 1. SetLocalPlayerProperties returns 0 to say that no request was sent, so 0 must not be a
    // real id.
    if (++m_nextRequestId == 0) m_nextRequestId = 1;
    return m_nextRequestId;
}

Result<void> RoomRequests::CheckReadyOutsideRoom(const char* operation) {
    const ConnectionState state = m_state.connection;
    if (state == ConnectionState::ConnectedToMaster || state == ConnectionState::ConnectedToLobby)
        return Result<void>::Ok();
    // Joining and Leaving count as being in a room, so a second join cannot overtake one that is
    // under way. States left after this test are reported as not connected.
    if (state == ConnectionState::Joined || state == ConnectionState::Joining || state == ConnectionState::Leaving)
        return Refuse(ErrorCode::AlreadyInRoom, fmt::format("{}: in a room (or joining/leaving one)", operation));
    return Refuse(ErrorCode::NotConnected, fmt::format("{}: not connected", operation));
}

Result<void> RoomRequests::CheckInRoom(const char* operation) {
    // Both parts are needed: callers dereference m_state.room right after this check passes.
    if (m_state.connection == ConnectionState::Joined && m_state.room) return Result<void>::Ok();
    return Refuse(ErrorCode::NotInRoom, fmt::format("{}: not in a room", operation));
}

// ---- Lobby ----

Result<void> RoomRequests::JoinLobby(const std::string& lobbyName) {
    // In these two states the join is only noted, and Ok means remembered, not sent. A second call
    // before the wish is used replaces the lobby name.
    if (m_state.connection == ConnectionState::Connecting || m_state.connection == ConnectionState::Leaving) {
        m_state.lobbyWanted = true;
        m_state.wantedLobbyName = lobbyName;
        return Result<void>::Ok();
    }
    if (Result<void> ready = CheckReadyOutsideRoom("JoinLobby"); !ready) return ready;
    m_state.wantedLobbyName = lobbyName;
    return Send(realtime::JoinLobby{lobbyName});
}

Result<void> RoomRequests::LeaveLobby() {
    // With lobbyWanted set, clearing it is the whole operation: no message goes out and the
    // connection state is not looked at.
    if (m_state.lobbyWanted) {
        m_state.lobbyWanted = false;
        return Result<void>::Ok();
    }
    if (m_state.connection != ConnectionState::ConnectedToLobby)
        return Refuse(ErrorCode::NotInLobby, "LeaveLobby: not in a lobby");
    return Send(realtime::LeaveLobby{});
}

Result<void> RoomRequests::RequestLobbyStats() {
    if (!m_state.isConnectedAndReady()) return Refuse(ErrorCode::NotConnected, "RequestLobbyStats: not connected");
    return Send(GetLobbyStats{});
}

Result<void> RoomRequests::FindFriends(std::vector<std::string> userIds) {
    if (!m_state.isConnectedAndReady()) return Refuse(ErrorCode::NotConnected, "FindFriends: not connected");
    return Send(realtime::FindFriends{std::move(userIds)});
}

Result<void> RoomRequests::StaffLogin(const std::string& name, const std::string& password) {
    if (!m_state.isConnectedAndReady()) return Refuse(ErrorCode::NotConnected, "StaffLogin: not connected");
    if (name.empty()) return Refuse(ErrorCode::InvalidArgument, "StaffLogin: no name");
    return Send(realtime::StaffLogin{name, password});
}

// ---- Matchmaking ----

Result<void> RoomRequests::StartJoin(MessageType operation, const AnyMessage& request) {
    // operation only names the call in a refusal. Offline it can differ from the type of request,
    // as when JoinRoom sends a JoinOrCreateRoom.
    if (Result<void> ready = CheckReadyOutsideRoom(ToString(operation)); !ready) return ready;
    if (Result<void> sent = Send(request); !sent) return sent;
    // Set only after the send, so a failed join can be tried again at once. From here on
    // CheckReadyOutsideRoom answers AlreadyInRoom.
    m_state.connection = ConnectionState::Joining;
    // Keeps the request in the form that was sent, which offline is the creating form.
    m_state.joinRequest = request;
    return Result<void>::Ok();
}

Result<void> RoomRequests::CreateRoom(const std::string& roomName, const RoomOptions& options) {
    // An empty name is let through, unlike in JoinRoom and JoinOrCreateRoom. The local player's
    // properties travel with the request, as they do with every join.
    return StartJoin(MessageType::CreateRoom, realtime::CreateRoom{roomName, options, m_state.localProperties});
}

// Offline, every join gives a room of the local player's own (the offline server holds no other rooms), so
// a join goes out in its creating form: JoinRoom as JoinOrCreateRoom, JoinRandomRoom as CreateRoom.

Result<void> RoomRequests::JoinRoom(const std::string& roomName, const std::string& password) {
    if (roomName.empty()) return Refuse(ErrorCode::InvalidArgument, "JoinRoom: no room name");
    if (m_state.offline) {
        RoomOptions options;
        // The join creates the room here, so the password becomes an option of the new room
        // instead of a field of the join.
        options.password = password;
        return StartJoin(MessageType::JoinRoom, realtime::JoinOrCreateRoom{roomName, options, m_state.localProperties});
    }
    return StartJoin(MessageType::JoinRoom, realtime::JoinRoom{roomName, password, false, m_state.localProperties});
}

Result<void> RoomRequests::JoinRandomRoom(const Hashtable& expectedProperties, int32_t expectedMaxPlayers,
                                          MatchmakingMode mode) {
    if (m_state.offline) {
        RoomOptions options;
        // The expected player count becomes the limit of the new room. expectedProperties and mode
        // choose among existing rooms, so they have no part in the offline request.
        options.maxPlayers = expectedMaxPlayers;
        return StartJoin(MessageType::JoinRandomRoom, realtime::CreateRoom{{}, options, m_state.localProperties});
    }
    return StartJoin(MessageType::JoinRandomRoom,
                     realtime::JoinRandomRoom{expectedProperties, expectedMaxPlayers, mode, m_state.localProperties});
}

Result<void> RoomRequests::JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options) {
    if (roomName.empty()) return Refuse(ErrorCode::InvalidArgument, "JoinOrCreateRoom: no room name");
    return StartJoin(MessageType::JoinOrCreateRoom,
                     realtime::JoinOrCreateRoom{roomName, options, m_state.localProperties});
}

Result<void> RoomRequests::LeaveRoom(bool becomeInactive) {
    if (Result<void> in = CheckInRoom("LeaveRoom"); !in) return in;
    if (Result<void> sent = Send(realtime::LeaveRoom{becomeInactive}); !sent) return sent;
    // The room object is not released here. While the state is Leaving, CheckInRoom refuses room
    // operations, JoinLobby notes its wish, and SetLocalPlayerProperties collects its writes in
    // leavingWrites.
    m_state.connection = ConnectionState::Leaving;
    return Result<void>::Ok();
}

// ---- The current room ----

Result<uint32_t> RoomRequests::WriteProperties(int32_t targetActor, const Hashtable& properties,
                                               const Hashtable& expected) {
    // Needs a current room, since m_state.room is dereferenced below without a test. The callers
    // in this class check that first.
    SetProperties request;
    request.targetActor = targetActor;
    request.properties = properties;
    request.expectedValues = expected;
    request.broadcast = true;
    // A player not in the room (as far as this client knows) is the server's to refuse: the refusal comes
    // back through OnPropertiesWriteFailed like any other.
    if (RoomRuleResult breach = CheckPropertyWriteContent(request, PasswordMarkerKey)) {
        // Refuse gives a Result<void>, so its error is taken out to fit this method's
        // Result<uint32_t>.
        Result<void> refused = Refuse(breach->code, "SetProperties: " + breach->text);
        return refused.error();
    }
    ClientRoomState& room = *m_state.room;
    // player is null in two cases, a write to the room and an actor this client does not know.
    // targetActor tells them apart below.
    ClientPlayerState* player = targetActor != 0 ? room.FindPlayer(targetActor) : nullptr;
    // Taken after the content check, so a rejected write uses up no id. A failed send does, which
    // leaves a gap in the sequence.
    request.requestId = NextRequestId();
    if (Result<void> sent = Send(request); !sent) return sent.error();

    // A write with expected values may fail on the server, so it waits for the answer. For
    // example, target 0 without expected values is applied now, target 5 is applied now only if
    // player 5 is known, and either one with expected values is not.
    const bool applyNow = expected.empty() && (targetActor == 0 || player);
    if (applyNow) {
        if (player)
            player->properties.AddPending(request.requestId, properties);
        else
            room.properties.AddPending(request.requestId, properties);
    }
    // Every sent write is recorded under its id, with applyNow telling whether a pending copy was
    // added to the local table.
    m_state.writes.Add(request.requestId, targetActor, properties, expected, applyNow);
    return request.requestId;
}

Result<uint32_t> RoomRequests::SetRoomProperties(const Hashtable& properties, const Hashtable& expected) {
    if (Result<void> in = CheckInRoom("SetRoomProperties"); !in) return in.error();
    return WriteProperties(0, properties, expected);
}

Result<uint32_t> RoomRequests::SetPlayerProperties(int32_t actorNumber, const Hashtable& properties,
                                                   const Hashtable& expected) {
    if (Result<void> in = CheckInRoom("SetPlayerProperties"); !in) return in.error();
    if (actorNumber == 0) {  // 0 names the room's table
        // WriteProperties would take 0 as the room and change the room's properties instead of a
        // player's.
        Result<void> refused = Refuse(ErrorCode::ActorNotFound, "SetPlayerProperties: actor 0");
        return refused.error();
    }
    return WriteProperties(actorNumber, properties, expected);
}

Result<uint32_t> RoomRequests::SetLocalPlayerProperties(const Hashtable& properties, const Hashtable& expected) {
    if (m_state.connection == ConnectionState::Joined && m_state.room)
        return WriteProperties(m_state.room->localActor, properties, expected);
    // Outside a room the values are only merged locally, with no server to compare the expected
    // ones, so such a call is refused rather than applied without its condition.
    if (!expected.empty()) {
        Result<void> refused =
                Refuse(ErrorCode::InvalidOperation, "SetLocalPlayerProperties: expected values need a room");
        return refused.error();
    }
    if (RoomRuleResult breach = CheckClientPlayerProperties(properties)) {
        Result<void> refused = Refuse(breach->code, "SetLocalPlayerProperties: " + breach->text);
        return refused.error();
    }
    // Writes made while leaving are kept apart from localProperties. In the other states they go
    // straight into localProperties, which the create and join requests carry.
    if (m_state.connection == ConnectionState::Leaving)
        m_state.leavingWrites.MergeFrom(properties);
    else
        m_state.localProperties.MergeFrom(properties);
    // No request was sent, so there is no id to match with a later answer.
    return uint32_t{0};
}

Result<void> RoomRequests::SetMasterClient(int32_t actorNumber) {
    if (Result<void> in = CheckInRoom("SetMasterClient"); !in) return in;
    const realtime::SetMasterClient request{actorNumber};
    // RuleContext dereferences the room, so it may be built only after CheckInRoom has passed.
    if (RoomRuleResult breach = CheckSetMasterClient(request, RuleContext()))
        return Refuse(breach->code, "SetMasterClient: " + breach->text);
    return Send(request);
}

RoomRuleContext RoomRequests::RuleContext() const {
    const ClientRoomState& room = *m_state.room;
    RoomRuleContext context;
    context.senderActor = room.localActor;
    context.masterActor = room.masterActor;
    // Splits the players by their inactive flag, so each actor lands in exactly one of the two
    // lists. They are built anew on every call and show the room as this client knows it.
    for (const auto& [actor, player] : room.players)
        (player.inactive ? context.inactiveActors : context.activeActors).push_back(actor);
    return context;
}

Result<void> RoomRequests::SendRoomFlags(std::optional<bool> open, std::optional<bool> visible) {
    if (Result<void> in = CheckInRoom("SetRoomFlags"); !in) return in;
    SetRoomFlags request;
    request.requestId = NextRequestId();
    // SetRoomOpen and SetRoomVisible each fill one of the two flags and pass nullopt for the
    // other, so a request names only the flag being changed.
    request.isOpen = open;
    request.isVisible = visible;
    return Send(request);
}

// ---- Events ----

Result<void> RoomRequests::RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options) {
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
    // The rules run on the finished request, so they judge exactly what would be sent.
    if (RoomRuleResult breach = CheckRaiseEvent(request)) return Refuse(breach->code, "RaiseEvent: " + breach->text);
    return Send(request);
}

}  // namespace realtime
