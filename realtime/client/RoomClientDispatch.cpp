// Delivery of queued messages: each is applied to the client's state, then handed to the listeners.
#include <algorithm>

#include <spdlog/logger.h>

#include "realtime/client/RoomClient.h"

namespace realtime {
// Takes items off the client's queue one at a time, updates the connection, lobby, room and player
// state from each, then calls the listeners. An item is either a LocalNotice about the transport
// or a server message, which a visitor routes to its handler by type. The handlers share m_state,
// m_room, m_writes and the lobby fields, and change them before the callbacks that report the
// change, so a listener asking the client sees the new situation. A property write stays open in
// m_writes until an echo or error settles it, or until the room is gone.
void RoomClient::DispatchQueue() {
    if (m_dispatching) return;  // Service called from inside a callback: the outer loop carries on
    m_dispatching = true;
    // Both conditions are read again after each item, so a callback that clears m_queueRunning
    // ends delivery after the current item, and the rest waits in the queue for a later call.
    while (m_queueRunning && !m_queue.empty()) {
        // Moved out and popped before delivery: a callback may add to the queue or empty it, and
        // the item in hand must outlive that.
        QueueItem item = std::move(m_queue.front());
        m_queue.pop_front();
        Deliver(item);
    }
    m_dispatching = false;
}

void RoomClient::Deliver(QueueItem& item) {
    if (auto* notice = std::get_if<LocalNotice>(&item)) DeliverNotice(*notice);
    else DeliverMessage(std::get<AnyMessage>(item));
}

void RoomClient::DeliverNotice(const LocalNotice& notice) {
    if (notice.kind == LocalNotice::Kind::TransportConnected) {
        // m_state stays Connecting here; OnConnectResult moves it on once the server has accepted
        // the client. OnConnected therefore comes before OnConnectedToMaster. In another state the
        // notice is out of date and is dropped.
        if (m_state == ConnectionState::Connecting) m_listeners.ForEach([](ClientListener& l) { l.OnConnected(); });
        return;
    }
    // The other notices end the connection. A second one finds the state already Disconnected, so
    // one lost connection gives one OnDisconnected and m_cause keeps the first cause.
    if (m_state == ConnectionState::Disconnected) return;
    m_state = ConnectionState::Disconnected;
    m_cause = notice.cause;
    // In a room the player's current values live in the room's player entry, so they must be
    // copied out before m_room is reset. The next join request then carries them.
    if (m_room)
        if (const ClientPlayerState* self = m_room->FindPlayer(m_room->localActor))
            m_localProperties = self->properties.visible();
    m_room.reset();
    // Open writes belong to the room that is gone. A lobby wish left standing would make
    // AfterBackOutsideRooms act on it after the next connect.
    m_writes.Clear();
    m_serverLobby = false;
    m_lobbyWanted = false;
    m_roomList.Clear();
    m_log->info("client: disconnected ({})", ToString(notice.cause));
    const ClientDisconnectCause cause = notice.cause;
    m_listeners.ForEach([cause](ClientListener& l) { l.OnDisconnected(cause); });
}

// The message is taken by non-const reference so that OnRoomJoined can move the tables out of it.
// A type without a branch of its own ends in the last else and is just logged, so a new message
// type needs a branch above that.
void RoomClient::DeliverMessage(AnyMessage& message) {
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ConnectResult>) OnConnectResult(m);
            else if constexpr (std::is_same_v<T, LobbyJoined>) OnLobbyJoined(m);
            else if constexpr (std::is_same_v<T, LobbyLeft>) OnLobbyLeft();
            else if constexpr (std::is_same_v<T, LobbyStats>) {
                m_lobbyStats = m;
                m_listeners.ForEach([&](ClientListener& l) { l.OnLobbyStatisticsUpdate(m_lobbyStats); });
            } else if constexpr (std::is_same_v<T, RoomList>) OnRoomList(m);
            else if constexpr (std::is_same_v<T, RoomListUpdate>) OnRoomListUpdate(m);
            else if constexpr (std::is_same_v<T, FriendsResult>) {
                m_friends = m.friends;
                m_listeners.ForEach([&](ClientListener& l) { l.OnFriendListUpdate(m_friends); });
            } else if constexpr (std::is_same_v<T, RoomJoined>) OnRoomJoined(m);
            else if constexpr (std::is_same_v<T, RoomLeft>) OnRoomLeft();
            else if constexpr (std::is_same_v<T, PlayerJoined>) OnPlayerJoined(m);
            else if constexpr (std::is_same_v<T, PlayerLeft>) OnPlayerLeft(m);
            else if constexpr (std::is_same_v<T, MasterClientSwitched>) OnMasterSwitched(m);
            else if constexpr (std::is_same_v<T, PropertiesChanged>) OnPropertiesChanged(m);
            else if constexpr (std::is_same_v<T, RoomFlagsChanged>) OnRoomFlagsChanged(m);
            else if constexpr (std::is_same_v<T, EventData>) {
                // An event queued behind RoomLeft finds m_room already reset and is dropped. While
                // the client is still Leaving, m_room exists and events go on reaching the
                // listeners.
                if (!m_room) {
                    m_log->debug("client: dropped event {} outside rooms", m.code);
                    return;
                }
                m_listeners.ForEach([&](ClientListener& l) { l.OnEvent(m); });
            } else if constexpr (std::is_same_v<T, OperationError>) OnOperationError(m);
            else m_log->debug("client: ignored {}", ToString(T::Type));
        },
        message);
}

void RoomClient::OnConnectResult(const ConnectResult& message) {
    // A late or repeated result finds a state other than Connecting and is ignored, so one connect
    // enters ConnectedToMaster once.
    if (message.result != ErrorCode::Ok || m_state != ConnectionState::Connecting) return;
    m_state = ConnectionState::ConnectedToMaster;
    m_log->info("client: connected as \"{}\" (user id \"{}\", region \"{}\")", m_settings.nickName, userId(), m_region);
    m_listeners.ForEach([](ClientListener& l) { l.OnConnectedToMaster(); });
    // Comes after the callback because a listener may have started a room join from it.
    // AfterBackOutsideRooms checks m_state again and then sends no lobby join.
    AfterBackOutsideRooms();
}

void RoomClient::AfterBackOutsideRooms() {
    if (m_state != ConnectionState::ConnectedToMaster) return;
    // The wish comes from a JoinLobby call made while Connecting or Leaving. With autoJoinLobby
    // alone, m_wantedLobbyName still holds the name last accepted by JoinLobby, so the client goes
    // back to that lobby.
    if (m_lobbyWanted || m_settings.autoJoinLobby) {
        m_lobbyWanted = false;
        (void)JoinLobby(m_wantedLobbyName);
    }
}

void RoomClient::OnLobbyJoined(const LobbyJoined& message) {
    // m_serverLobby tells where the server has the client, m_state what the client is doing. If
    // JoinLobby and JoinRoom go out back to back, this message arrives while Joining: the flag is
    // set, the state stays and no callback runs. Should the join then fail, EndJoinAttempt uses
    // the flag to go to ConnectedToLobby.
    m_serverLobby = true;
    m_lobbyName = message.lobbyName;
    m_roomList.Clear();
    if (m_state != ConnectionState::ConnectedToMaster && m_state != ConnectionState::ConnectedToLobby) return;
    m_state = ConnectionState::ConnectedToLobby;
    m_listeners.ForEach([](ClientListener& l) { l.OnJoinedLobby(); });
}

void RoomClient::OnLobbyLeft() {
    // Also sent by the server when a join takes the client from the lobby into a room.
    if (!m_serverLobby) return;
    m_serverLobby = false;
    m_roomList.Clear();
    // While Joining the state must stay as it is, or OnRoomJoined would drop the RoomJoined that
    // follows.
    if (m_state == ConnectionState::ConnectedToLobby) m_state = ConnectionState::ConnectedToMaster;
    m_listeners.ForEach([](ClientListener& l) { l.OnLeftLobby(); });
}

void RoomClient::OnRoomList(const RoomList& message) {
    if (!m_serverLobby) return;
    // A full list is reported even when nothing differs, so listeners learn that it has come;
    // OnRoomListUpdate stays silent on an empty change.
    const std::vector<RoomListing> changes = m_roomList.Replace(message);
    m_listeners.ForEach([&](ClientListener& l) { l.OnRoomListUpdate(changes); });
}

void RoomClient::OnRoomListUpdate(const RoomListUpdate& message) {
    if (!m_serverLobby) return;
    const std::vector<RoomListing> changes = m_roomList.Apply(message);
    if (changes.empty()) return;
    m_listeners.ForEach([&](ClientListener& l) { l.OnRoomListUpdate(changes); });
}

void RoomClient::OnRoomJoined(RoomJoined& message) {
    // StartJoin sets Joining once the request is sent. Taking RoomJoined in another state could
    // replace a room the client is in, or put it in one it no longer expects.
    if (m_state != ConnectionState::Joining) {
        m_log->warn("client: dropped RoomJoined for \"{}\" in state {}", message.roomName, ToString(m_state));
        return;
    }
    auto room = std::make_unique<ClientRoomState>();
    // currentRoom puts this number into the RoomView it hands out. It goes up with each join, so
    // two stays differ even in a room of the same name.
    room->epoch = ++m_roomEpoch;
    room->name = message.roomName;
    room->settings = message.settings;
    room->properties.ResetConfirmed(std::move(message.roomProperties));
    room->localActor = message.actorNumber;
    room->masterActor = message.masterActorNumber;
    for (PlayerInfo& info : message.players) {
        ClientPlayerState player;
        player.actorNumber = info.actorNumber;
        player.nickName = std::move(info.nickName);
        player.userId = std::move(info.userId);
        player.properties.ResetConfirmed(std::move(info.properties));
        player.inactive = info.isInactive;
        room->players[player.actorNumber] = std::move(player);
    }
    // Later code looks up the local actor without a null check, so the entry must exist even if
    // the server's list leaves it out. It starts without properties, and the comparison below then
    // publishes the values the client holds.
    if (!room->FindPlayer(room->localActor)) {
        ClientPlayerState self;
        self.actorNumber = room->localActor;
        self.nickName = m_settings.nickName;
        self.userId = userId();
        room->players[self.actorNumber] = std::move(self);
    }
    m_room = std::move(room);
    // With the flag cleared, a LobbyLeft that arrives after RoomJoined is ignored; one that
    // arrives before it still raises OnLeftLobby.
    m_serverLobby = false;
    m_roomList.Clear();
    m_state = ConnectionState::Joined;
    m_log->info("client: joined room \"{}\" as actor {} ({} players, master {})", m_room->name, m_room->localActor,
                m_room->activeCount(), m_room->masterActor);

    // The local player's table kept outside rooms travelled with the join request, and the server applied it
    // before anyone saw the player. Only what changed while the join was out is written now; the local copy
    // has it at once, so OnJoinedRoom already reads it.
    Hashtable publish;
    Hashtable wanted = m_localProperties;
    wanted.MergeFrom(m_leavingWrites);
    m_leavingWrites.Clear();
    const Hashtable& confirmed = m_room->FindPlayer(m_room->localActor)->properties.visible();
    for (const auto& [key, value] : wanted) {
        const Value* held = confirmed.Find(key);
        // A nil value stands for removing the key, so it is worth sending just when the server
        // holds that key. With wanted {a: 1, b: nil, c: 2} and confirmed {a: 1, b: 5}, a is equal
        // and skipped, while b: nil and c: 2 are published.
        if (value.isNil() ? held != nullptr : (!held || !(*held == value))) publish.Set(key, value);
    }
    // WriteProperties uses m_room directly, so this must follow the move into m_room above.
    if (!publish.empty()) (void)WriteProperties(m_room->localActor, publish, {});

    if (message.created) m_listeners.ForEach([](ClientListener& l) { l.OnCreatedRoom(); });
    m_listeners.ForEach([](ClientListener& l) { l.OnJoinedRoom(); });
}

void RoomClient::OnRoomLeft() {
    if (!m_room) return;
    // The room's copy replaces m_localProperties, then the values set while Leaving go on top. The
    // other order would lose them.
    if (const ClientPlayerState* self = m_room->FindPlayer(m_room->localActor)) m_localProperties = self->properties.visible();
    m_localProperties.MergeFrom(m_leavingWrites);
    m_leavingWrites.Clear();
    m_log->info("client: left room \"{}\"", m_room->name);
    m_room.reset();
    m_writes.Clear();
    // Joined is included because RoomLeft can arrive without a LeaveRoom call having set Leaving.
    if (m_state == ConnectionState::Leaving || m_state == ConnectionState::Joined)
        m_state = ConnectionState::ConnectedToMaster;
    m_listeners.ForEach([](ClientListener& l) { l.OnLeftRoom(); });
    AfterBackOutsideRooms();
}

void RoomClient::OnPlayerJoined(const PlayerJoined& message) {
    // The local player's entry was made in OnRoomJoined; replacing it here would discard its
    // pending writes.
    if (!m_room || message.player.actorNumber == m_room->localActor) return;
    ClientPlayerState player;
    player.actorNumber = message.player.actorNumber;
    player.nickName = message.player.nickName;
    player.userId = message.player.userId;
    player.properties.ResetConfirmed(message.player.properties);
    player.inactive = message.player.isInactive;
    // Overwrites an existing entry, so a player who was kept as inactive and returns under the
    // same actor number starts from the server's current data.
    ClientPlayerState& stored = m_room->players[player.actorNumber] = std::move(player);
    const Player snapshot = m_room->Snapshot(stored);
    m_listeners.ForEach([&](ClientListener& l) { l.OnPlayerEnteredRoom(snapshot); });
}

void RoomClient::OnPlayerLeft(const PlayerLeft& message) {
    if (!m_room) return;
    ClientPlayerState* player = m_room->FindPlayer(message.actorNumber);
    if (!player || message.actorNumber == m_room->localActor) return;
    player->inactive = message.becameInactive;
    // The snapshot must be taken before the erase, which leaves the player pointer dangling. A
    // player who became inactive stays in the table with the flag set.
    const Player snapshot = m_room->Snapshot(*player);
    if (!message.becameInactive) m_room->players.erase(message.actorNumber);
    m_listeners.ForEach([&](ClientListener& l) { l.OnPlayerLeftRoom(snapshot); });
}

void RoomClient::OnMasterSwitched(const MasterClientSwitched& message) {
    if (!m_room) return;
    m_room->masterActor = message.newMasterActor;
    const ClientPlayerState* master = m_room->FindPlayer(message.newMasterActor);
    Player snapshot;
    // If the new master is not in the table, listeners still get a Player, with just the actor
    // number filled in.
    if (master) snapshot = m_room->Snapshot(*master);
    else snapshot.actorNumber = message.newMasterActor;
    m_log->info("client: the master is now actor {}", message.newMasterActor);
    m_listeners.ForEach([&](ClientListener& l) { l.OnMasterClientSwitched(snapshot); });
}

void RoomClient::OnPropertiesChanged(const PropertiesChanged& message) {
    if (!m_room) return;
    // The own echo is known by the sender the server stamped and the request id it carries back; another
    // client's write of the same keys and values is not it.
    const bool own = message.senderActor != 0 && message.senderActor == m_room->localActor && message.requestId != 0;
    const uint32_t ownRequest = own ? message.requestId : 0;
    const bool answered = own && m_writes.Answer(message.requestId);
    // Earlier open writes are taken back before this echo is applied, so their failures reach the
    // listeners before the news of this one.
    if (own) SettleUnansweredWrites(message.requestId);
    const uint32_t requestId = ownRequest;
    const int32_t target = message.targetActor;
    if (message.targetActor == 0) {
        m_room->properties.ApplyConfirmed(message.properties, ownRequest);
        m_listeners.ForEach([&](ClientListener& l) { l.OnRoomPropertiesUpdate(message.properties); });
    } else {
        ClientPlayerState* player = m_room->FindPlayer(message.targetActor);
        if (!player) {
            m_log->debug("client: properties for actor {}, who is not in the room", message.targetActor);
        } else {
            player->properties.ApplyConfirmed(message.properties, ownRequest);
            const Player snapshot = m_room->Snapshot(*player);
            m_listeners.ForEach([&](ClientListener& l) { l.OnPlayerPropertiesUpdate(snapshot, message.properties); });
        }
    }
    // Raised after the update callback, so the new values are already in place. It also comes when
    // the target player is unknown here, since the server did answer the write.
    if (answered) m_listeners.ForEach([&](ClientListener& l) { l.OnPropertiesWriteApplied(requestId, target); });
}

void RoomClient::OnRoomFlagsChanged(const RoomFlagsChanged& message) {
    if (!m_room) return;
    m_room->settings.isOpen = message.isOpen;
    m_room->settings.isVisible = message.isVisible;
    m_listeners.ForEach([&](ClientListener& l) { l.OnRoomFlagsUpdate(message.isOpen, message.isVisible); });
}

void RoomClient::FailWrite(uint32_t requestId, ErrorCode code, const std::string& text) {
    std::optional<PropertyWriteFailure> failure = m_writes.Fail(requestId, code, text);
    // An id that is not open gives no failure, so a write already settled is not reported again.
    if (!failure) return;
    // A write with expected values was not shown locally and has nothing to take back. The
    // rollback raises no update callback of its own; listeners learn of it from
    // OnPropertiesWriteFailed.
    if (failure->wasAppliedLocally && m_room) {
        if (failure->targetActor == 0) m_room->properties.DropPending(requestId);
        else if (ClientPlayerState* player = m_room->FindPlayer(failure->targetActor))
            player->properties.DropPending(requestId);
    }
    m_listeners.ForEach([&](ClientListener& l) { l.OnPropertiesWriteFailed(*failure); });
}

// With writes 5, 6 and 7 open, an answer to 7 makes 5 and 6 fail with ErrorCode::Unknown, each
// through FailWrite.
void RoomClient::SettleUnansweredWrites(uint32_t answeredRequestId) {
    // The server answers one client's writes in the order sent (echo or error), so an earlier write still
    // open when a later one is answered was refused without an answer (the server limits its error replies).
    // Take it back rather than keep it in the local copy for ever.
    for (uint32_t stale : m_writes.OpenBefore(answeredRequestId)) {
        m_log->warn("client: property write {} got no answer; taking it back", stale);
        FailWrite(stale, ErrorCode::Unknown, "the server did not answer this write");
    }
}

void RoomClient::EndJoinAttempt() {
    if (m_state == ConnectionState::Joining)
        m_state = m_serverLobby ? ConnectionState::ConnectedToLobby : ConnectionState::ConnectedToMaster;
}

void RoomClient::OnOperationError(const OperationError& message) {
    m_log->warn("client: the server refused {}: {} \"{}\"", ToString(message.operation), ToString(message.code),
                message.message);
    const ErrorCode code = message.code;
    const std::string& text = message.message;
    switch (message.operation) {
        case MessageType::CreateRoom:
            // An error that comes when no join is under way must not touch the state; it still
            // reaches the general callback at the end. The other join cases do the same.
            if (m_state != ConnectionState::Joining) break;
            EndJoinAttempt();
            m_listeners.ForEach([&](ClientListener& l) { l.OnCreateRoomFailed(code, text); });
            break;
        case MessageType::JoinRoom:
        case MessageType::JoinOrCreateRoom:
            if (m_state != ConnectionState::Joining) break;
            EndJoinAttempt();
            m_listeners.ForEach([&](ClientListener& l) { l.OnJoinRoomFailed(code, text); });
            break;
        case MessageType::JoinRandomRoom:
            if (m_state != ConnectionState::Joining) break;
            EndJoinAttempt();
            m_listeners.ForEach([&](ClientListener& l) { l.OnJoinRandomFailed(code, text); });
            break;
        case MessageType::LeaveRoom:
            // The server does not count us in a room: we are out.
            if (m_state == ConnectionState::Leaving) OnRoomLeft();
            break;
        case MessageType::SetProperties: {
            // Older writes fail first, so failures are reported in the order sent: with 5 and 6
            // open and an error for 6, 5 fails as unanswered, then 6 with the server's code.
            SettleUnansweredWrites(message.requestId);
            FailWrite(message.requestId, code, text);
            break;
        }
        default: break;
    }
    // Runs for each refused operation, after the specific callback if there was one. Operations
    // without a case above are reported here alone.
    m_listeners.ForEach([&](ClientListener& l) { l.OnOperationError(message.operation, code, text); });
}

} // namespace realtime
