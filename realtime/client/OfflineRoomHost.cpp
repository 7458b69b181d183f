/*
 * Plays the server for a single local player without any network: a request goes into Handle, and
 * the messages a server would send back are appended to a list the caller owns. At most one room
 * exists at a time, and having it decides whether room requests are carried out or refused. The
 * four ways into a room all end in EnterRoom, which builds a new room; leaving or connecting again
 * discards it. Connect should come first, since it stores the nick name and user id that later
 * answers repeat.
 */
#include "realtime/client/OfflineRoomHost.h"

#include <algorithm>

namespace realtime {

OperationError OfflineRoomHost::Refusal(MessageType operation, ErrorCode code, std::string text, uint32_t requestId) {
    OperationError error;
    error.operation = operation;
    error.code = code;
    error.message = std::move(text);
    error.requestId = requestId;
    return error;
}

void OfflineRoomHost::EnterRoom(MessageType operation, std::string name, const RoomOptions& options, double serverTime,
                                std::vector<AnyMessage>& answers) {
    // A refused entry changes nothing: the current room, its properties and the room counter stay
    // as they were.
    if (m_room) {
        answers.push_back(Refusal(operation, ErrorCode::AlreadyInRoom, "already in a room"));
        return;
    }
    ++m_rooms;
    // The counter also rises for named rooms, so an unnamed room entered after two named ones is
    // "offline-3".
    if (name.empty()) name = "offline-" + std::to_string(m_rooms);
    // The last member, the player's own properties, starts empty, so nothing set in an earlier
    // room carries over.
    m_room = OfflineRoom{name, SettingsOf(options), options.customProperties, {}};
    m_inLobby = false;

    RoomJoined joined;
    joined.roomName = name;
    joined.actorNumber = LocalActor;
    joined.masterActorNumber = LocalActor;
    PlayerInfo self;
    self.actorNumber = LocalActor;
    self.nickName = m_nickName;
    self.userId = m_userId;
    joined.players.push_back(self);
    joined.roomProperties = m_room->properties;
    joined.settings = m_room->settings;
    // True for a plain JoinRoom as well: no earlier room is kept to be found, so each entry makes
    // a new one.
    joined.created = true;
    joined.serverTime = serverTime;
    answers.push_back(std::move(joined));
}

// Tests the request against one message type after another; a type without a branch gets no
// answer.
void OfflineRoomHost::Handle(const AnyMessage& request, double serverTime, std::vector<AnyMessage>& answers) {
    if (const auto* connect = std::get_if<Connect>(&request)) {
        m_nickName = connect->nickName;
        // An empty user id falls back to the nick name, and FindFriends later compares against
        // this stored result.
        m_userId = connect->userId.empty() ? connect->nickName : connect->userId;
        m_inLobby = false;
        // Connecting again drops the room without a RoomLeft, while the session and room counters
        // run on.
        m_room.reset();
        ConnectResult result;
        result.sessionId = ++m_sessions;
        result.serverTime = serverTime;
        result.userId = m_userId;
        result.regionCode = connect->regionCode;
        answers.push_back(std::move(result));
    } else if (const auto* ping = std::get_if<Ping>(&request)) {
        answers.push_back(Pong{ping->clientTime, serverTime});
    } else if (const auto* lobby = std::get_if<JoinLobby>(&request)) {
        if (m_room) {
            answers.push_back(Refusal(MessageType::JoinLobby, ErrorCode::AlreadyInRoom, "leave the room first"));
            return;
        }
        m_inLobby = true;
        answers.push_back(LobbyJoined{lobby->lobbyName});
        // The list is empty because the lobby can only be joined while no room exists.
        answers.push_back(RoomList{});
    } else if (std::holds_alternative<LeaveLobby>(request)) {
        m_inLobby = false;
        answers.push_back(LobbyLeft{});
    } else if (std::holds_alternative<GetLobbyStats>(request)) {
        LobbyStats stats;
        stats.roomCount = m_room ? 1 : 0;
        stats.playersOnline = 1;
        stats.playersInRooms = m_room ? 1 : 0;
        stats.playersInLobby = m_inLobby ? 1 : 0;
        answers.push_back(std::move(stats));
    } else if (const auto* create = std::get_if<CreateRoom>(&request)) {
        EnterRoom(MessageType::CreateRoom, create->roomName, create->options, serverTime, answers);
    } else if (const auto* join = std::get_if<JoinRoom>(&request)) {
        EnterRoom(MessageType::JoinRoom, join->roomName, RoomOptions{}, serverTime, answers);
    } else if (const auto* random = std::get_if<JoinRandomRoom>(&request)) {
        RoomOptions options;
        // Only the player limit is taken over from the request; the empty name makes EnterRoom
        // generate one.
        options.maxPlayers = random->expectedMaxPlayers;
        EnterRoom(MessageType::JoinRandomRoom, {}, options, serverTime, answers);
    } else if (const auto* joinOrCreate = std::get_if<JoinOrCreateRoom>(&request)) {
        EnterRoom(MessageType::JoinOrCreateRoom, joinOrCreate->roomName, joinOrCreate->options, serverTime, answers);
    } else if (std::holds_alternative<LeaveRoom>(request)) {
        if (!m_room) {
            answers.push_back(Refusal(MessageType::LeaveRoom, ErrorCode::NotInRoom, "not in a room"));
            return;
        }
        m_room.reset();
        answers.push_back(RoomLeft{});
    } else if (const auto* set = std::get_if<SetProperties>(&request)) {
        if (!m_room) {
            answers.push_back(Refusal(MessageType::SetProperties, ErrorCode::NotInRoom, "not in a room", set->requestId));
            return;
        }
        if (set->targetActor != 0 && set->targetActor != LocalActor) {
            answers.push_back(
                Refusal(MessageType::SetProperties, ErrorCode::ActorNotFound, "no such actor", set->requestId));
            return;
        }
        Hashtable& table = set->targetActor == 0 ? m_room->properties : m_room->playerProperties;
        // The conditions are tested before the merge, so a mismatch leaves the table untouched; an
        // empty set of conditions is a plain write.
        if (!set->expectedValues.empty() && !table.Matches(set->expectedValues)) {
            answers.push_back(Refusal(MessageType::SetProperties, ErrorCode::CompareAndSetFailed,
                                      "expected values do not match", set->requestId));
            return;
        }
        table.MergeFrom(set->properties);
        // Without broadcast a successful write is silent; only refusals are answered.
        if (set->broadcast)
            answers.push_back(PropertiesChanged{set->targetActor, set->properties, LocalActor, set->requestId});
    } else if (const auto* flags = std::get_if<SetRoomFlags>(&request)) {
        if (!m_room) {
            answers.push_back(Refusal(MessageType::SetRoomFlags, ErrorCode::NotInRoom, "not in a room", flags->requestId));
            return;
        }
        if (flags->isOpen) m_room->settings.isOpen = *flags->isOpen;
        if (flags->isVisible) m_room->settings.isVisible = *flags->isVisible;
        // The answer carries both flags as they now stand, even if the request set just one.
        answers.push_back(RoomFlagsChanged{m_room->settings.isOpen, m_room->settings.isVisible, LocalActor, flags->requestId});
    } else if (const auto* master = std::get_if<SetMasterClient>(&request)) {
        if (!m_room) {
            answers.push_back(Refusal(MessageType::SetMasterClient, ErrorCode::NotInRoom, "not in a room"));
        } else if (master->newMasterActor != LocalActor) {
            // Naming actor 1 gets no answer, since the local player is already the master.
            answers.push_back(Refusal(MessageType::SetMasterClient, ErrorCode::ActorNotFound, "no such actor"));
        }
    } else if (const auto* raise = std::get_if<RaiseEvent>(&request)) {
        if (!m_room) {
            answers.push_back(Refusal(MessageType::RaiseEvent, ErrorCode::NotInRoom, "not in a room"));
            return;
        }
        // Cache removals end here without an answer, as no event is ever stored.
        if (raise->caching == EventCaching::RemoveFromRoomCache ||
            raise->caching == EventCaching::RemoveFromCacheForActorsLeft)
            return;
        bool toSelf = false;
        // Target actors outrank the receiver group: targets {2} with ReceiverGroup::All yield
        // nothing, while {1, 2} bring one event back.
        if (!raise->targetActors.empty())
            toSelf = std::find(raise->targetActors.begin(), raise->targetActors.end(), LocalActor) !=
                     raise->targetActors.end();
        else
            toSelf = raise->receivers != ReceiverGroup::Others;
        if (toSelf)
            answers.push_back(EventData{raise->code, raise->content, LocalActor, serverTime, false, raise->channel});
    } else if (const auto* friends = std::get_if<FindFriends>(&request)) {
        FriendsResult result;
        for (const std::string& id : friends->userIds) {
            FriendInfo info;
            info.userId = id;
            info.isOnline = id == m_userId;
            info.isInRoom = info.isOnline && m_room.has_value();
            if (info.isInRoom) info.roomName = m_room->name;
            result.friends.push_back(std::move(info));
        }
        answers.push_back(std::move(result));
    }
}

} // namespace realtime
