// Matchmaking and room membership of the room server: create, join, join random, leave, master hand-over.
#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/RoomServer.h"

namespace realtime {
namespace {

/// The marker the server keeps under passwordMarkerKey.
Value PasswordMarker(bool hasPassword) { return Value(std::string(hasPassword ? "*" : "")); }

}  // namespace

// The session holds only the room's name, and the room is looked up anew for each request, so a
// room that has been removed gives null instead of a stale pointer. The version is part of the
// key: equal names in two versions are different rooms.
Room* RoomServer::RoomOf(const PeerSession& session) {
    if (!session.isInRoom()) return nullptr;
    auto it = m_rooms.find(Key(session.appVersion, session.roomName));
    return it == m_rooms.end() ? nullptr : it->second.get();
}

// The state moves on by a fixed step and only a copy is scrambled, so the sequence depends on the
// starting state and the number of calls alone. Overflow is intended: uint64_t wraps modulo 2^64.
uint64_t RoomServer::NextRandom() {
    // splitmix64: small, seeded from the config, the same choices for the same seed.
    uint64_t z = (m_random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// One counter serves all versions, and names already taken are passed over. With the counter at 4
// and a client's own room called room-5, the loop skips 5 and returns room-6.
std::string RoomServer::GenerateRoomName(const std::string& appVersion) {
    for (;;) {
        std::string name = fmt::format("room-{}", ++m_generatedNames);
        if (!m_rooms.count(Key(appVersion, name))) return name;
    }
}

// ---- Requests ----

void RoomServer::OnCreateRoom(PeerSession& session, const CreateRoom& message) {
    // EnterRoom overwrites the session's room name and actor number, so a session that is still in
    // a room must be refused first; otherwise its old player would stay behind with no session
    // pointing to it.
    if (session.isInRoom())
        return Refuse(session, MessageType::CreateRoom, ErrorCode::AlreadyInRoom, "already in a room");
    CreateAndEnter(session, MessageType::CreateRoom, message.roomName, message.options);
}

// The only request that passes a rejoin wish on to JoinExisting. The lookup uses the session's own
// version, so a room of that name in another version counts as not found.
void RoomServer::OnJoinRoom(PeerSession& session, const JoinRoom& message) {
    if (session.isInRoom()) return Refuse(session, MessageType::JoinRoom, ErrorCode::AlreadyInRoom, "already in a room");
    auto it = m_rooms.find(Key(session.appVersion, message.roomName));
    if (it == m_rooms.end())
        return Refuse(session, MessageType::JoinRoom, ErrorCode::RoomNotFound,
                      fmt::format("no room named '{}'", message.roomName));
    JoinExisting(session, MessageType::JoinRoom, *it->second, message.password, message.rejoin);
}

// The password in the options serves both outcomes: it is checked against an existing room or
// becomes that of the new one. The other options have no effect when the room exists. Rejoin is
// false, so a slot kept for this user is not taken up.
void RoomServer::OnJoinOrCreateRoom(PeerSession& session, const JoinOrCreateRoom& message) {
    if (session.isInRoom())
        return Refuse(session, MessageType::JoinOrCreateRoom, ErrorCode::AlreadyInRoom, "already in a room");
    auto it = m_rooms.find(Key(session.appVersion, message.roomName));
    if (it != m_rooms.end()) {
        JoinExisting(session, MessageType::JoinOrCreateRoom, *it->second, message.options.password, false);
        return;
    }
    // An empty name ends up here as well, since CreateAndEnter replaces it with a generated one
    // and no room is stored under an empty name.
    CreateAndEnter(session, MessageType::JoinOrCreateRoom, message.roomName, message.options);
}

// Filters the rooms of the session's version and lobby, then picks one by mode. It calls EnterRoom
// directly, because the filter has already covered what JoinExisting checks: open, not full, no
// password, nick name free.
void RoomServer::OnJoinRandomRoom(PeerSession& session, const JoinRandomRoom& message) {
    if (session.isInRoom())
        return Refuse(session, MessageType::JoinRandomRoom, ErrorCode::AlreadyInRoom, "already in a room");
    // A session outside any lobby searches the lobby with the empty name, the same fallback
    // CreateAndEnter uses, so rooms created without a lobby can be found this way.
    const std::string lobbyName = session.lobbyName.value_or(std::string());
    std::vector<Room*> candidates;
    // Keys sort by version, then name, so the rooms of one version lie side by side. The scan
    // starts at the smallest possible name and stops at the first key of another version.
    auto it = m_rooms.lower_bound(Key(session.appVersion, std::string()));
    for (; it != m_rooms.end() && it->first.first == session.appVersion; ++it) {
        Room& room = *it->second;
        if (room.lobbyName() != lobbyName || !room.isOpen() || !room.isVisible() || room.hasPassword() ||
            room.isFull())
            continue;
        // 0 accepts any size; otherwise the size must be equal, so a request for 4 does not match
        // a room for 8.
        if (message.expectedMaxPlayers != 0 && room.settings().maxPlayers != message.expectedMaxPlayers) continue;
        if (!room.properties().Matches(message.expectedProperties)) continue;
        // A clash of nick names only drops this room from the choice; the request fails only when
        // no candidate is left.
        if (room.IsNickNameTaken(session.nickName)) continue;
        candidates.push_back(&room);
    }
    if (candidates.empty())
        return Refuse(session, MessageType::JoinRandomRoom, ErrorCode::NoMatchFound, "no open room matches");

    // Candidates come in name order; creation order breaks ties so the choice does not depend on names.
    std::sort(candidates.begin(), candidates.end(),
              [](const Room* a, const Room* b) { return a->creationOrder() < b->creationOrder(); });
    Room* chosen = candidates.front();
    switch (message.mode) {
    case MatchmakingMode::FillRoom:
        // Active counts of 2, 5 and 5, oldest first, choose the second room. Players whose slot is
        // merely kept do not add to the count.
        chosen = *std::max_element(candidates.begin(), candidates.end(), [](const Room* a, const Room* b) {
            return a->activeCount() < b->activeCount();  // max_element keeps the first (oldest) of equals
        });
        break;
    case MatchmakingMode::SerialMatching: {
        Lobby& lobby = LobbyFor(session.appVersion, lobbyName);
        // The cursor belongs to the lobby and carries on between requests. With 3 candidates and a
        // cursor of 4, index 1 is chosen and the cursor becomes 5. The modulo keeps the index
        // valid when the number of candidates changes.
        chosen = candidates[lobby.serialCursor++ % candidates.size()];
        break;
    }
    case MatchmakingMode::RandomMatching: chosen = candidates[NextRandom() % candidates.size()]; break;
    }
    EnterRoom(session, MessageType::JoinRandomRoom, *chosen, false, 0);
}

// RoomLeft goes out after LeaveRoomOf has cleared the session's room, so a client that reacts to
// it can enter another room at once. The wish to become inactive counts only if the room keeps
// slots at all.
void RoomServer::OnLeaveRoom(PeerSession& session, const LeaveRoom& message) {
    Room* room = RoomOf(session);
    if (!room) return Refuse(session, MessageType::LeaveRoom, ErrorCode::NotInRoom, "not in a room");
    LeaveRoomOf(session, message.becomeInactive);
    Send(session.peer, RoomLeft{});
}

// ---- Create and join ----

bool RoomServer::CreateAndEnter(PeerSession& session, MessageType operation, std::string name, const RoomOptions& options) {
    // The limit covers the rooms of all application versions together, as they share one map.
    if (m_rooms.size() >= m_config.maxRooms) {
        Refuse(session, operation, ErrorCode::ServerFull, fmt::format("the server holds its maximum of {} rooms", m_config.maxRooms));
        return false;
    }
    // The name must be settled before the key is built, so that the map, the room and the session
    // all use the same one.
    if (name.empty()) name = GenerateRoomName(session.appVersion);
    const Key key(session.appVersion, name);
    if (m_rooms.count(key)) {
        Refuse(session, operation, ErrorCode::RoomAlreadyExists, fmt::format("a room named '{}' exists", name));
        return false;
    }

    Hashtable properties;
    for (const auto& [k, value] : options.customProperties)
        if (!value.isNil()) properties.Set(k, value);
    std::string password = options.password;
    const std::string& markerKey = m_config.passwordMarkerKey;
    if (!markerKey.empty()) {
        // The marker is the server's: a secret put there the old way becomes the room password and is never
        // stored as a property.
        if (const auto typed = properties.GetAs<std::string>(HashKey(markerKey)); typed && password.empty())
            password = *typed;
        // Overwrites whatever the client put under this key. A typed "abc" with no password in the
        // options becomes the password and leaves "*" as the property; a password given in the
        // options wins over the typed one. The marker is set before measuring, so it counts
        // towards the size limit.
        properties.Set(HashKey(markerKey), PasswordMarker(!password.empty()));
    }
    auto measured = MeasureValue(Value(properties), m_limits);
    if (!measured || *measured > m_config.maxRoomPropertiesBytes) {
        Refuse(session, operation, ErrorCode::InvalidArgument,
               fmt::format("room properties exceed {} bytes", m_config.maxRoomPropertiesBytes));
        return false;
    }

    RoomSettings settings = SettingsOf(options);
    // With a server cap of 16, a request for 0 or 40 becomes 16 and a request for 8 stays 8.
    if (settings.maxPlayers <= 0 || settings.maxPlayers > m_config.maxPlayersPerRoom)
        settings.maxPlayers = m_config.maxPlayersPerRoom;
    const std::string lobbyName = session.lobbyName.value_or(std::string());
    auto room = std::make_unique<Room>(name, session.appVersion, lobbyName, std::move(settings), std::move(password),
                                       std::move(properties), m_now, ++m_roomOrder);
    // Taken before the pointer is moved into the map. The Room object itself stays where it is, so
    // the reference holds until the map entry is erased.
    Room& created = *room;
    // The room must be in the map before EnterRoom runs. EnterRoom takes the creator out of the
    // lobby, and ForgetLobbyIfUnused would drop the lobby if the creator was its last member and
    // no stored room named it.
    m_rooms.emplace(key, std::move(room));
    LobbyFor(session.appVersion, lobbyName);  // the room's lobby exists while it does
    // EnterRoom has already sent the refusal when it returns false; all that remains is to take
    // the room out again, before it is counted or logged as created.
    if (!EnterRoom(session, operation, created, true, 0)) {
        m_rooms.erase(key);
        return false;
    }
    ++m_stats.roomsCreated;
    m_log->info("room '{}' created by peer {} ({}) in lobby '{}' of version '{}'{}", LogText(name), session.peer,
                LogText(session.nickName), LogText(lobbyName), LogText(session.appVersion),
                created.hasPassword() ? " with a password" : "");
    return true;
}

bool RoomServer::JoinExisting(PeerSession& session, MessageType operation, Room& room, std::string_view password,
                              bool rejoin) {
    // Slot is the entry this user already has in the room. When a rejoin finds none, the request
    // carries on as an ordinary join under all the usual checks.
    RoomPlayer* slot = rejoin ? room.FindByUserId(session.userId) : nullptr;
    if (slot && !slot->inactive) {
        Refuse(session, operation, ErrorCode::AlreadyInRoom, "this user is active in the room");
        return false;
    }
    // Someone returning to a kept slot may enter a closed or full room, as the entry already
    // exists. Password and nick name are still checked.
    if (!slot) {
        if (!room.isOpen()) {
            Refuse(session, operation, ErrorCode::RoomClosed, fmt::format("room '{}' is closed", room.name()));
            return false;
        }
        if (room.isFull()) {
            Refuse(session, operation, ErrorCode::RoomFull, fmt::format("room '{}' is full", room.name()));
            return false;
        }
    }
    // A missing password and a wrong one get different codes, so a client can tell when to ask for
    // one and when to ask again.
    if (room.hasPassword() && password.empty()) {
        Refuse(session, operation, ErrorCode::PasswordRequired, fmt::format("room '{}' needs a password", room.name()));
        return false;
    }
    if (room.hasPassword() && !room.CheckPassword(password)) {
        Refuse(session, operation, ErrorCode::WrongPassword, "wrong password");
        return false;
    }
    // Only active players block a nick name; one held by an inactive player can be used.
    for (const auto& [actor, player] : room.players()) {
        if (&player != slot && !player.inactive && player.nickName == session.nickName) {
            Refuse(session, operation, ErrorCode::NickNameTaken,
                   fmt::format("the nick name '{}' is taken in room '{}'", session.nickName, room.name()));
            return false;
        }
    }
    return EnterRoom(session, operation, room, false, slot ? slot->actorNumber : 0);
}

// The common last step of creating, joining and rejoining; callers have already checked that the
// session may enter. The room is changed first, because the reply must show the new player, and
// the session only once the reply is encoded. A rejoinActor of 0 adds a new player.
bool RoomServer::EnterRoom(PeerSession& session, MessageType operation, Room& room, bool created, int32_t rejoinActor) {
    const int32_t previousMaster = room.masterActor();
    int32_t actor = rejoinActor;
    if (rejoinActor != 0) {
        room.Reactivate(rejoinActor, session.peer);
        // The client may have logged in under another nick name since it left, so the slot takes
        // the current one.
        room.FindPlayer(rejoinActor)->nickName = session.nickName;
    } else {
        actor = room.AddPlayer(session.peer, session.nickName, session.userId).actorNumber;
    }
    // The first to enter becomes master, as does anyone entering a room whose master is not
    // active. This comes before the reply is built, so that masterActorNumber is already right.
    if (room.masterActor() == 0 || !room.FindActive(room.masterActor())) room.setMasterActor(actor);

    RoomJoined joined;
    joined.roomName = room.name();
    joined.actorNumber = actor;
    joined.masterActorNumber = room.masterActor();
    joined.players = room.PlayerInfos(actor);
    joined.roomProperties = room.properties();
    joined.settings = room.settings();
    joined.created = created;
    joined.serverTime = m_now;
    auto frame = EncodeMessage(AnyMessage(std::move(joined)), m_limits);
    if (!frame) {
        // Cannot happen within a validated config; undo rather than leave a player who never got the room.
        if (rejoinActor != 0) room.Deactivate(rejoinActor, m_now);
        else room.RemovePlayer(actor);
        room.setMasterActor(previousMaster);
        Refuse(session, operation, ErrorCode::FrameTooLarge, "the room state does not fit a frame");
        return false;
    }

    // The lobby is left only now that entry is certain; a refused client stays in its lobby and
    // keeps its list.
    LeaveLobbyOf(session, true);
    session.roomName = room.name();
    session.actorNumber = actor;
    // The joiner gets the room state, then the cache in order, then live traffic.
    SendEncoded(session.peer, *frame, DeliveryLane::Reliable, 0);
    for (const CachedEvent& cached : room.cache().events()) {
        EventData replay;
        replay.code = cached.code;
        replay.content = cached.content;
        // Sender and server time are those of the original event, even if that sender has since
        // left; fromCache lets the client tell a replay from live traffic.
        replay.senderActor = cached.senderActor;
        replay.serverTime = cached.serverTime;
        replay.fromCache = true;
        replay.channel = cached.channel;
        Send(session.peer, replay);
    }
    const RoomPlayer& player = *room.FindPlayer(actor);
    SendToRoom(room, PlayerJoined{room.InfoOf(player, 0)}, actor);
    MarkListingDirty(room);
    m_log->info("peer {} ({}) {} room '{}' as actor {}{}", session.peer, LogText(session.nickName),
                rejoinActor ? "rejoined" : "joined", LogText(room.name()), actor,
                room.masterActor() == actor ? " (master)" : "");
    return true;
}

// ---- Leaving ----

void RoomServer::LeaveRoomOf(PeerSession& session, bool keepSlot) {
    // Room and actor number are read before the session is cleared, since RoomOf relies on the
    // session's room name. Clearing comes before the early return, so the session ends up outside
    // even when the room no longer exists.
    Room* room = RoomOf(session);
    const int32_t actor = session.actorNumber;
    session.roomName.clear();
    session.actorNumber = 0;
    if (!room || !room->FindPlayer(actor)) return;
    // A slot is kept only if the caller asks for it and the room has a positive time to keep it;
    // otherwise the player is removed for good.
    if (keepSlot && room->settings().playerTtlMs > 0) {
        room->Deactivate(actor, m_now);
        m_log->info("peer {} ({}) left room '{}' (actor {} kept for {} ms)", session.peer, LogText(session.nickName),
                    LogText(room->name()), actor, room->settings().playerTtlMs);
        SendToRoom(*room, PlayerLeft{actor, true});
        // The election follows the PlayerLeft notice, so clients learn of the departure before
        // they hear of a new master. RemoveActor keeps the same order.
        ElectMasterIfNeeded(*room);
    } else {
        m_log->info("peer {} ({}) left room '{}' (actor {})", session.peer, LogText(session.nickName),
                    LogText(room->name()), actor);
        RemoveActor(*room, actor);
    }
    // Needed for the kept-slot path, as RemoveActor does this itself. A time already set is left
    // alone, so the room's empty period is not restarted.
    if (room->activeCount() == 0 && !room->emptySince()) room->setEmptySince(m_now);
    MarkListingDirty(*room);
}

// Takes a player out for good, using only the room and the actor number, so it needs no session.
// The player is removed before the notice and the election, so neither involves the one who left.
void RoomServer::RemoveActor(Room& room, int32_t actor) {
    room.RemovePlayer(actor);
    if (room.settings().cleanupCacheOnLeave) {
        if (const size_t removed = room.cache().RemoveOwnedBy(actor))
            m_log->debug("room '{}': {} cached events of actor {} removed", LogText(room.name()), removed, actor);
    }
    SendToRoom(room, PlayerLeft{actor, false});
    ElectMasterIfNeeded(room);
    if (room.activeCount() == 0 && !room.emptySince()) room.setEmptySince(m_now);
    MarkListingDirty(room);
}

// An active master stays. Otherwise the lowest active number takes over: if master 2 leaves actors
// 3, 5 and 7, actor 3 is next. With nobody active the master becomes 0 without a notice, and the
// next to enter takes the role in EnterRoom.
void RoomServer::ElectMasterIfNeeded(Room& room) {
    const int32_t current = room.masterActor();
    if (current != 0 && room.FindActive(current)) return;
    const int32_t next = room.LowestActiveActor();
    if (next == 0) {
        room.setMasterActor(0);
        return;
    }
    SwitchMaster(room, next);
}

// Does not check newMaster; both callers pass an active actor. The previous number is read before
// it is overwritten and may belong to someone who has already left.
void RoomServer::SwitchMaster(Room& room, int32_t newMaster) {
    const int32_t previous = room.masterActor();
    room.setMasterActor(newMaster);
    SendToRoom(room, MasterClientSwitched{newMaster, previous});
    m_log->info("room '{}': master is now actor {} (was {})", LogText(room.name()), newMaster, previous);
}

void RoomServer::RemoveRoom(const Key& key) {
    auto it = m_rooms.find(key);
    if (it == m_rooms.end()) return;
    MarkListingDirty(*it->second);
    // The lobby key is copied while the room still exists. The room is erased before
    // ForgetLobbyIfUnused runs, which would otherwise find it and keep the lobby. The key
    // parameter is not read after the erase, so it may refer to the map's own key.
    const Key lobby(key.first, it->second->lobbyName());
    m_log->info("room '{}' of version '{}' removed", LogText(key.second), LogText(key.first));
    m_rooms.erase(it);
    ++m_stats.roomsRemoved;
    ForgetLobbyIfUnused(lobby);
}

} // namespace realtime
