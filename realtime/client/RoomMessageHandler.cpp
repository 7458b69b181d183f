/*
 * Turns the server's messages into changes of the shared client state and calls to the listeners.
 * Handle picks the handler by message type; most handlers first check that the connection state,
 * the lobby membership or the room still fits the message, then update the state, and call the
 * listeners last, so that a callback reads the new state. Leaving a room, a refused join and a
 * fresh connection can each lead to a lobby join sent through RoomRequests. Property writes are
 * tracked by request id until an echo or a refusal settles them, and a lost connection drops room,
 * lobby and open writes together.
 */
#include "realtime/client/RoomMessageHandler.h"

#include <spdlog/logger.h>

#include "realtime/client/ClientSettings.h"
#include "realtime/client/RoomClientState.h"
#include "realtime/client/RoomRequests.h"

namespace realtime {

// The state, the requests and the settings are held by reference and must outlive the handler.
// Settings are read when needed, so a later change to autoJoinLobby or nickName takes effect here.
RoomMessageHandler::RoomMessageHandler(RoomClientState& state, RoomRequests& requests, const ClientSettings& settings,
                                       std::shared_ptr<spdlog::logger> logger)
        : m_state(state), m_requests(requests), m_settings(settings), m_log(std::move(logger)) {}

// The message is not const because OnRoomJoined moves the property tables and player names out of
// it; a caller must not read those afterwards.
void RoomMessageHandler::Handle(AnyMessage& message) {
    std::visit(
            [this](auto& m) {
                using T = std::decay_t<decltype(m)>;
                // The branch is chosen at compile time for each message type. A type without a
                // handler falls to the last branch, which needs its T::Type for the log line.
                if constexpr (std::is_same_v<T, ConnectResult>)
                    OnConnectResult(m);
                else if constexpr (std::is_same_v<T, LobbyJoined>)
                    OnLobbyJoined(m);
                else if constexpr (std::is_same_v<T, LobbyLeft>)
                    OnLobbyLeft();
                else if constexpr (std::is_same_v<T, LobbyStats>)
                    OnLobbyStats(m);
                else if constexpr (std::is_same_v<T, RoomList>)
                    OnRoomList(m);
                else if constexpr (std::is_same_v<T, RoomListUpdate>)
                    OnRoomListUpdate(m);
                else if constexpr (std::is_same_v<T, FriendsResult>)
                    OnFriendsResult(m);
                else if constexpr (std::is_same_v<T, StaffLoginResult>)
                    OnStaffLoginResult(m);
                else if constexpr (std::is_same_v<T, RoomJoined>)
                    OnRoomJoined(m);
                else if constexpr (std::is_same_v<T, RoomLeft>)
                    OnRoomLeft();
                else if constexpr (std::is_same_v<T, PlayerJoined>)
                    OnPlayerJoined(m);
                else if constexpr (std::is_same_v<T, PlayerLeft>)
                    OnPlayerLeft(m);
                else if constexpr (std::is_same_v<T, MasterClientSwitched>)
                    OnMasterSwitched(m);
                else if constexpr (std::is_same_v<T, PropertiesChanged>)
                    OnPropertiesChanged(m);
                else if constexpr (std::is_same_v<T, RoomFlagsChanged>)
                    OnRoomFlagsChanged(m);
                else if constexpr (std::is_same_v<T, EventData>)
                    OnEvent(m);
                else if constexpr (std::is_same_v<T, OperationError>)
                    OnOperationError(m);
                else
                    m_log->debug("client: ignored {}", ToString(T::Type));
            },
            message);
}

// ---- Connection ----

void RoomMessageHandler::OnTransportConnected() {
    // The state stays at Connecting here; only a good ConnectResult moves it to ConnectedToMaster.
    if (m_state.connection == ConnectionState::Connecting)
        m_state.listeners.ForEach([](ClientListener& l) { l.OnConnected(); });
}

void RoomMessageHandler::OnConnectionLost(ClientDisconnectCause cause) {
    // A second report of the same end stops here, so the first cause stands and OnDisconnected is
    // called once.
    if (m_state.connection == ConnectionState::Disconnected) return;
    m_state.connection = ConnectionState::Disconnected;
    m_state.cause = cause;
    // Has to run before the room is reset, since it reads the local player's table from it.
    KeepLocalProperties();
    m_state.room.reset();
    m_state.writes.Clear();
    m_state.serverLobby = false;
    m_state.lobbyWanted = false;
    m_state.roomList.Clear();
    m_log->info("client: disconnected ({})", ToString(cause));
    m_state.listeners.ForEach([cause](ClientListener& l) { l.OnDisconnected(cause); });
}

void RoomMessageHandler::OnConnectResult(const ConnectResult& message) {
    // A refused connect, or a result that comes when the client is no longer connecting, changes
    // nothing here.
    if (message.result != ErrorCode::Ok || m_state.connection != ConnectionState::Connecting) return;
    m_state.connection = ConnectionState::ConnectedToMaster;
    m_log->info("client: connected as \"{}\" (user id \"{}\", region \"{}\")", m_settings.nickName,
                m_state.userId(m_settings), m_state.region);
    m_state.listeners.ForEach([](ClientListener& l) { l.OnConnectedToMaster(); });
    AfterBackOutsideRooms();
}

// Sends the lobby join that was put off, or the automatic one. It does so only from
// ConnectedToMaster: the listeners have mostly run just before and may have started something
// else, and after a refused join the client may still be in its lobby.
void RoomMessageHandler::AfterBackOutsideRooms() {
    if (m_state.connection != ConnectionState::ConnectedToMaster) return;
    if (m_state.lobbyWanted || m_settings.autoJoinLobby) {
        // Cleared before the request goes out, so one wish leads to one join.
        m_state.lobbyWanted = false;
        (void)m_requests.JoinLobby(m_state.wantedLobbyName);
    }
}

// ---- Lobby ----

void RoomMessageHandler::OnLobbyJoined(const LobbyJoined& message) {
    // The membership is recorded whatever the connection state. If this arrives while Joining, no
    // callback is made, but a refused join then puts the client back to ConnectedToLobby instead
    // of ConnectedToMaster.
    m_state.serverLobby = true;
    m_state.lobbyName = message.lobbyName;
    m_state.roomList.Clear();
    if (m_state.connection != ConnectionState::ConnectedToMaster &&
        m_state.connection != ConnectionState::ConnectedToLobby)
        return;
    m_state.connection = ConnectionState::ConnectedToLobby;
    m_state.listeners.ForEach([](ClientListener& l) { l.OnJoinedLobby(); });
}

void RoomMessageHandler::OnLobbyLeft() {
    // Also sent by the server when a join takes the client from the lobby into a room.
    if (!m_state.serverLobby) return;
    // Clearing the flag makes a repeated LobbyLeft, or one that comes after RoomJoined has already
    // cleared it, end at the check above without a second OnLeftLobby.
    m_state.serverLobby = false;
    m_state.roomList.Clear();
    // During a join the state is Joining and must stay so, or the RoomJoined that follows would be
    // dropped.
    if (m_state.connection == ConnectionState::ConnectedToLobby)
        m_state.connection = ConnectionState::ConnectedToMaster;
    m_state.listeners.ForEach([](ClientListener& l) { l.OnLeftLobby(); });
}

void RoomMessageHandler::OnLobbyStats(const LobbyStats& message) {
    // Stored before the callback, and taken whether or not the client is in a lobby.
    m_state.lobbyStats = message;
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnLobbyStatisticsUpdate(m_state.lobbyStats); });
}

void RoomMessageHandler::OnFriendsResult(const FriendsResult& message) {
    m_state.friends = message.friends;
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnFriendListUpdate(m_state.friends); });
}

void RoomMessageHandler::OnStaffLoginResult(const StaffLoginResult& message) {
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnStaffLoginResult(message.result, message.role); });
}

void RoomMessageHandler::OnRoomList(const RoomList& message) {
    // A list that arrives after the client has left the lobby would fill a cache that was just
    // cleared, so it is ignored.
    if (!m_state.serverLobby) return;
    const std::vector<RoomListing> changes = m_state.roomList.Replace(message);
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnRoomListUpdate(changes); });
}

void RoomMessageHandler::OnRoomListUpdate(const RoomListUpdate& message) {
    if (!m_state.serverLobby) return;
    const std::vector<RoomListing> changes = m_state.roomList.Apply(message);
    // A delta without entries causes no callback, whereas a full list is passed on even when it is
    // empty.
    if (changes.empty()) return;
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnRoomListUpdate(changes); });
}

// ---- Rooms ----

void RoomMessageHandler::OnRoomJoined(RoomJoined& message) {
    // Only an open join attempt may be answered. A RoomJoined in another state is dropped before
    // anything is touched, so it cannot replace a room the client is in.
    if (m_state.connection != ConnectionState::Joining) {
        m_log->warn("client: dropped RoomJoined for \"{}\" in state {}", message.roomName,
                    ToString(m_state.connection));
        return;
    }
    auto room = std::make_unique<ClientRoomState>();
    // Counts the rooms this handler has entered, starting at 1. It is not reset between sessions,
    // so two stays differ even in a room of the same name.
    room->epoch = ++m_roomEpoch;
    room->name = message.roomName;
    room->settings = message.settings;
    room->properties.ResetConfirmed(std::move(message.roomProperties));
    room->localActor = message.actorNumber;
    room->masterActor = message.masterActorNumber;
    // Players are keyed by actor number; if a number came twice, the later entry would win.
    for (PlayerInfo& info : message.players) {
        ClientPlayerState player;
        player.actorNumber = info.actorNumber;
        player.nickName = std::move(info.nickName);
        player.userId = std::move(info.userId);
        player.properties.ResetConfirmed(std::move(info.properties));
        player.inactive = info.isInactive;
        room->players[player.actorNumber] = std::move(player);
    }
    // The local player must have an entry even when the server's list lacks it:
    // PublishLocalProperties uses the result of FindPlayer without a null check.
    if (!room->FindPlayer(room->localActor)) {
        ClientPlayerState self;
        self.actorNumber = room->localActor;
        self.nickName = m_settings.nickName;
        self.userId = m_state.userId(m_settings);
        room->players[self.actorNumber] = std::move(self);
    }
    // The new room is built completely before it is installed, and room and connection are both
    // set before PublishLocalProperties, which works on the installed room.
    m_state.room = std::move(room);
    m_state.serverLobby = false;
    m_state.roomList.Clear();
    m_state.connection = ConnectionState::Joined;
    m_log->info("client: joined room \"{}\" as actor {} ({} players, master {})", m_state.room->name,
                m_state.room->localActor, m_state.room->activeCount(), m_state.room->masterActor);
    PublishLocalProperties();

    // The creator gets both callbacks, OnCreatedRoom first.
    if (message.created) m_state.listeners.ForEach([](ClientListener& l) { l.OnCreatedRoom(); });
    m_state.listeners.ForEach([](ClientListener& l) { l.OnJoinedRoom(); });
}

void RoomMessageHandler::PublishLocalProperties() {
    // The local player's table kept outside rooms travelled with the join request, and the server applied it
    // before anyone saw the player. Only what changed while the join was out is written now; the local copy
    // has it at once, so OnJoinedRoom already reads it.
    Hashtable publish;
    Hashtable wanted = m_state.localProperties;
    // Writes made while leaving are newer than the kept table, so they are merged over it. They
    // are then cleared, because this join has taken them over.
    wanted.MergeFrom(m_state.leavingWrites);
    m_state.leavingWrites.Clear();
    const Hashtable& confirmed = m_state.room->FindPlayer(m_state.room->localActor)->properties.visible();
    // A nil value stands for a removal and is worth sending only if the room still holds the key.
    // With a=1, b=2 and c=nil wanted, and a=1 and b=5 held, only b=2 is written. Keys that only
    // the room holds are left alone.
    for (const auto& [key, value] : wanted) {
        const Value* held = confirmed.Find(key);
        if (value.isNil() ? held != nullptr : (!held || !(*held == value))) publish.Set(key, value);
    }
    if (!publish.empty()) (void)m_requests.WriteProperties(m_state.room->localActor, publish, {});
}

// Replaces the kept table as a whole with what the room shows now. Without a room, or without an
// entry for the local player, the kept table stays as it was.
void RoomMessageHandler::KeepLocalProperties() {
    if (!m_state.room) return;
    if (const ClientPlayerState* self = m_state.room->FindPlayer(m_state.room->localActor))
        m_state.localProperties = self->properties.visible();
}

// Also runs when the server refuses a LeaveRoom. Without a room there is nothing to leave, so a
// repeated RoomLeft has no effect.
void RoomMessageHandler::OnRoomLeft() {
    if (!m_state.room) return;
    // The order matters: KeepLocalProperties overwrites localProperties, so the writes made while
    // leaving must be merged afterwards or they would be lost. Both steps come before the reset
    // that destroys the room.
    KeepLocalProperties();
    m_state.localProperties.MergeFrom(m_state.leavingWrites);
    m_state.leavingWrites.Clear();
    m_log->info("client: left room \"{}\"", m_state.room->name);
    m_state.room.reset();
    m_state.writes.Clear();
    // Joined is included because a RoomLeft can come without the client having asked to leave.
    // Other states belong to another operation and are kept.
    if (m_state.connection == ConnectionState::Leaving || m_state.connection == ConnectionState::Joined)
        m_state.connection = ConnectionState::ConnectedToMaster;
    m_state.listeners.ForEach([](ClientListener& l) { l.OnLeftRoom(); });
    AfterBackOutsideRooms();
}

void RoomMessageHandler::OnPlayerJoined(const PlayerJoined& message) {
    ClientRoomState* room = m_state.room.get();
    // The local player's entry was made in OnRoomJoined; replacing it here would discard its table
    // and its unanswered writes.
    if (!room || message.player.actorNumber == room->localActor) return;
    ClientPlayerState player;
    player.actorNumber = message.player.actorNumber;
    player.nickName = message.player.nickName;
    player.userId = message.player.userId;
    player.properties.ResetConfirmed(message.player.properties);
    player.inactive = message.player.isInactive;
    // The whole record is replaced, so a player who was kept as inactive returns with the
    // properties and the inactive flag from this message.
    ClientPlayerState& stored = room->players[player.actorNumber] = std::move(player);
    const Player snapshot = room->Snapshot(stored);
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnPlayerEnteredRoom(snapshot); });
}

void RoomMessageHandler::OnPlayerLeft(const PlayerLeft& message) {
    ClientRoomState* room = m_state.room.get();
    if (!room) return;
    ClientPlayerState* player = room->FindPlayer(message.actorNumber);
    // An unknown actor is ignored, and so is the local one, whose own departure is handled by
    // OnRoomLeft.
    if (!player || message.actorNumber == room->localActor) return;
    // The flag is set before the snapshot so that listeners can tell an inactive player, who stays
    // in the table, from one who is gone. The snapshot in turn has to precede the erase, which
    // leaves player dangling.
    player->inactive = message.becameInactive;
    const Player snapshot = room->Snapshot(*player);
    if (!message.becameInactive) room->players.erase(message.actorNumber);
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnPlayerLeftRoom(snapshot); });
}

void RoomMessageHandler::OnMasterSwitched(const MasterClientSwitched& message) {
    ClientRoomState* room = m_state.room.get();
    if (!room) return;
    room->masterActor = message.newMasterActor;
    const ClientPlayerState* master = room->FindPlayer(message.newMasterActor);
    Player snapshot;
    // The switch is reported even if the new master is not in the table; the snapshot then carries
    // just the actor number.
    if (master)
        snapshot = room->Snapshot(*master);
    else
        snapshot.actorNumber = message.newMasterActor;
    m_log->info("client: the master is now actor {}", message.newMasterActor);
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnMasterClientSwitched(snapshot); });
}

void RoomMessageHandler::OnPropertiesChanged(const PropertiesChanged& message) {
    if (!m_state.room) return;
    // The own echo is known by the sender the server stamped and the request id it carries back; another
    // client's write of the same keys and values is not it.
    const bool own =
            message.senderActor != 0 && message.senderActor == m_state.room->localActor && message.requestId != 0;
    // Zero stands for "not our write", so another client's request id, which may equal one of
    // ours, is not taken for an answer to a local write.
    const uint32_t ownRequest = own ? message.requestId : 0;
    // The answered write is closed first, then the older open ones are failed, and only then is
    // the echo applied. With writes 3, 4 and 5 open, an echo of 5 closes 5, takes back 3 and 4,
    // and then confirms the values of 5.
    const bool answered = own && m_state.writes.Answer(message.requestId);
    if (own) SettleUnansweredWrites(message.requestId);
    const uint32_t requestId = ownRequest;
    const int32_t target = message.targetActor;
    // Target 0 is the room's own table; other values name the player whose table changed.
    if (message.targetActor == 0) {
        m_state.room->properties.ApplyConfirmed(message.properties, ownRequest);
        // Every listener gets the plain update before the first one gets the variant that names
        // the sender.
        m_state.listeners.ForEach([&](ClientListener& l) { l.OnRoomPropertiesUpdate(message.properties); });
        m_state.listeners.ForEach(
                [&](ClientListener& l) { l.OnRoomPropertiesUpdateFrom(message.properties, message.senderActor); });
    } else {
        ClientPlayerState* player = m_state.room->FindPlayer(message.targetActor);
        if (!player) {
            m_log->debug("client: properties for actor {}, who is not in the room", message.targetActor);
        } else {
            player->properties.ApplyConfirmed(message.properties, ownRequest);
            const Player snapshot = m_state.room->Snapshot(*player);
            m_state.listeners.ForEach(
                    [&](ClientListener& l) { l.OnPlayerPropertiesUpdate(snapshot, message.properties); });
        }
    }
    // Comes last, so a listener told that its write was applied has already seen the update. It is
    // skipped when the id was not among the open writes.
    if (answered) m_state.listeners.ForEach([&](ClientListener& l) { l.OnPropertiesWriteApplied(requestId, target); });
}

void RoomMessageHandler::OnRoomFlagsChanged(const RoomFlagsChanged& message) {
    if (!m_state.room) return;
    // The message carries both flags, so both are overwritten even if just one changed.
    m_state.room->settings.isOpen = message.isOpen;
    m_state.room->settings.isVisible = message.isVisible;
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnRoomFlagsUpdate(message.isOpen, message.isVisible); });
}

void RoomMessageHandler::OnEvent(const EventData& message) {
    if (!m_state.room) {
        m_log->debug("client: dropped event {} outside rooms", message.code);
        return;
    }
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnEvent(message); });
}

// ---- Refusals ----

void RoomMessageHandler::FailWrite(uint32_t requestId, ErrorCode code, const std::string& text) {
    // An id that is not open yields no failure and ends here, so a write is reported as failed at
    // most once.
    std::optional<PropertyWriteFailure> failure = m_state.writes.Fail(requestId, code, text);
    if (!failure) return;
    // Only a write shown locally ahead of the answer has a pending value to take back. The room or
    // the target player may be gone by now; the failure is still reported.
    if (failure->wasAppliedLocally && m_state.room) {
        if (failure->targetActor == 0)
            m_state.room->properties.DropPending(requestId);
        else if (ClientPlayerState* player = m_state.room->FindPlayer(failure->targetActor))
            player->properties.DropPending(requestId);
    }
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnPropertiesWriteFailed(*failure); });
}

void RoomMessageHandler::SettleUnansweredWrites(uint32_t answeredRequestId) {
    // The server answers one client's writes in the order sent (echo or error), so an earlier write still
    // open when a later one is answered was refused without an answer (the server limits its error replies).
    // Take it back rather than keep it in the local copy for ever.
    for (uint32_t stale : m_state.writes.OpenBefore(answeredRequestId)) {
        m_log->warn("client: property write {} got no answer; taking it back", stale);
        // Goes the same way as a real refusal, so the local value is dropped and the listeners
        // hear of it, with Unknown as the code.
        FailWrite(stale, ErrorCode::Unknown, "the server did not answer this write");
    }
}

// Leaves Joining before the failure callbacks run, so a listener that tries another room from its
// callback no longer finds the old attempt open.
void RoomMessageHandler::EndJoinAttempt() {
    if (m_state.connection != ConnectionState::Joining) return;
    // Returning to a lobby the client never left makes no OnJoinedLobby call, since the membership
    // did not change.
    m_state.connection = m_state.serverLobby ? ConnectionState::ConnectedToLobby : ConnectionState::ConnectedToMaster;
    // A redirected join took the client out of its lobby; refused there, it goes back to it.
    if (m_state.lobbyWanted) AfterBackOutsideRooms();
}

void RoomMessageHandler::OnOperationError(const OperationError& message) {
    m_log->warn("client: the server refused {}: {} \"{}\"", ToString(message.operation), ToString(message.code),
                message.message);
    const ErrorCode code = message.code;
    const std::string& text = message.message;
    // A refused create or join counts only while an attempt is open. Otherwise its specific
    // callback is skipped, the state is left alone, and just the general OnOperationError below is
    // sent.
    const bool joining = m_state.connection == ConnectionState::Joining;
    switch (message.operation) {
    case MessageType::CreateRoom:
        if (!joining) break;
        EndJoinAttempt();
        m_state.listeners.ForEach([&](ClientListener& l) { l.OnCreateRoomFailed(code, text); });
        break;
    case MessageType::JoinRoom:
    case MessageType::JoinOrCreateRoom:
        if (!joining) break;
        EndJoinAttempt();
        m_state.listeners.ForEach([&](ClientListener& l) { l.OnJoinRoomFailed(code, text); });
        break;
    case MessageType::JoinRandomRoom:
        if (!joining) break;
        EndJoinAttempt();
        m_state.listeners.ForEach([&](ClientListener& l) { l.OnJoinRandomFailed(code, text); });
        break;
    case MessageType::LeaveRoom:
        // The server does not count us in a room: we are out.
        if (m_state.connection == ConnectionState::Leaving) OnRoomLeft();
        break;
    case MessageType::SetProperties:
        // Older open writes are failed before this one, so the listeners hear of the failures in
        // the order the writes were sent.
        SettleUnansweredWrites(message.requestId);
        FailWrite(message.requestId, code, text);
        break;
    default: break;
    }
    // Sent for each refusal, after the specific callback if there was one. A listener that
    // implements both therefore hears of the same refusal twice.
    m_state.listeners.ForEach([&](ClientListener& l) { l.OnOperationError(message.operation, code, text); });
}

}  // namespace realtime
