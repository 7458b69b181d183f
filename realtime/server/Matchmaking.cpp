/*
 * Turns lobby, create and join requests into changes to a map of rooms and a map of lobbies, both
 * sorted by application version and then name, so the entries of one version lie side by side. The
 * create and join handlers check the session first, then ask the cluster when one is attached, and
 * local entry into a room goes through EnterRoom, which changes room and session together. A room
 * change only marks its lobby dirty; FlushLobbies later works out the difference and sends it.
 * FlushLobbies, PushLobbyStats and ExpireEmptyRooms need repeated calls, as they act on the state
 * and time they find.
 */
#include "realtime/server/Matchmaking.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/cluster/ClusterNode.h"

namespace realtime {
namespace {

/// The marker the server keeps under passwordMarkerKey.
Value PasswordMarker(bool hasPassword) { return Value(std::string(hasPassword ? "*" : "")); }

// Length of the sliding window in MayCreateRoom. The refusal text there says "per minute", so the
// two have to change together.
constexpr double RoomCreationWindowSeconds = 60.0;

}  // namespace

// Both references are kept, so the context and the session registry must outlive this object.
Matchmaking::Matchmaking(RoomServiceContext& context, const SessionRegistry& sessions)
        : m_context(context), m_sessions(sessions), m_random(context.config().randomSeed) {}

// Sessions are not touched: one may still hold the name of a room or lobby that is gone, which
// RoomOf and LeaveLobbyOf tolerate because they look the name up again. The counters for room
// order and generated names also run on.
void Matchmaking::Clear() {
    m_rooms.clear();
    m_lobbies.clear();
    m_dirtyLobbies.clear();
}

// The session holds only a room name, so the result is null both for a session outside any room
// and for one whose room has been erased. The pointer is good until the room leaves m_rooms.
Room* Matchmaking::RoomOf(const PeerSession& session) {
    if (!session.isInRoom()) return nullptr;
    auto it = m_rooms.find(Key(session.appVersion, session.roomName));
    return it == m_rooms.end() ? nullptr : it->second.get();
}

const Room* Matchmaking::FindRoom(std::string_view appVersion, std::string_view name) const {
    auto it = m_rooms.find(Key(std::string(appVersion), std::string(name)));
    return it == m_rooms.end() ? nullptr : it->second.get();
}

// The state advances by a fixed step and only a copy is mixed, so m_random stays a plain wrapping
// counter.
uint64_t Matchmaking::NextRandom() {
    // splitmix64: small, seeded from the config, the same choices for the same seed.
    uint64_t z = (m_random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// One counter serves all versions, and the loop steps over names that clients chose themselves.
// With an empty tag, the counter at 4 and a client's room named "room-5", the result is "room-6".
std::string Matchmaking::GenerateRoomName(const std::string& appVersion) {
    // In a cluster the server's own tag keeps the names of two servers apart.
    const std::string tag = m_cluster ? m_cluster->roomNameTag() : std::string();
    for (;;) {
        std::string name = fmt::format("room-{}{}", tag, ++m_generatedNames);
        if (!m_rooms.count(Key(appVersion, name))) return name;
    }
}

// ---- Lobbies ----

Lobby& Matchmaking::LobbyFor(const std::string& appVersion, const std::string& name) {
    // Creates the lobby on first use. Map nodes do not move, so the returned reference survives
    // later inserts and ends only when this lobby is erased.
    auto it = m_lobbies.find(Key(appVersion, name));
    if (it == m_lobbies.end()) it = m_lobbies.emplace(Key(appVersion, name), Lobby(appVersion, name)).first;
    return it->second;
}

std::map<std::string, RoomInfo> Matchmaking::CurrentListing(const Lobby& lobby) const {
    std::map<std::string, RoomInfo> listing;
    // The empty string sorts before every other name, so lower_bound lands on the first room of
    // the version, and the loop stops at the first key of another version.
    auto it = m_rooms.lower_bound(Key(lobby.appVersion(), std::string()));
    for (; it != m_rooms.end() && it->first.first == lobby.appVersion(); ++it) {
        const Room& room = *it->second;
        // Only visibility decides here: closed and full rooms stay in the list.
        if (room.lobbyName() == lobby.name() && room.isVisible()) listing.emplace(room.name(), room.ListingInfo());
    }
    if (m_cluster) m_cluster->AddRemoteRooms(lobby.appVersion(), lobby.name(), listing);
    return listing;
}

// The set absorbs repeats, so many changes in one lobby between two flushes cost a single
// comparison.
void Matchmaking::MarkListingDirty(const Room& room) {
    m_dirtyLobbies.insert(Key(room.appVersion(), room.lobbyName()));
}

void Matchmaking::MarkAllListingsDirty() {
    for (const auto& [key, lobby] : m_lobbies) m_dirtyLobbies.insert(key);
}

void Matchmaking::OnJoinLobby(PeerSession& session, const JoinLobby& message) {
    if (session.isInRoom())
        return m_context.Refuse(session, MessageType::JoinLobby, ErrorCode::AlreadyInRoom,
                                "leave the room before joining a lobby");
    // Switching lobbies sends no LobbyLeft, since the LobbyJoined below already tells the client
    // where it is. Joining the same lobby again skips this step and just gets the full list once
    // more.
    if (session.lobbyName && *session.lobbyName != message.lobbyName) LeaveLobbyOf(session, false);
    Lobby& lobby = LobbyFor(session.appVersion, message.lobbyName);
    // Members already there get the pending changes first, so the list the newcomer gets is the one they have.
    m_dirtyLobbies.insert(Key(lobby.appVersion(), lobby.name()));
    // This must come before AddMember, or the newcomer would receive a delta against a list it
    // never had.
    FlushLobbies();
    lobby.AddMember(session.peer);
    session.lobbyName = message.lobbyName;
    PeerServiceCore& core = m_context.core();
    core.Send(session.peer, LobbyJoined{message.lobbyName});
    for (const AnyMessage& frame : FullRoomListMessages(lobby.published(), core.codecLimits()))
        core.Send(session.peer, frame);
    m_context.log().debug("peer {} ({}) in lobby '{}' of version '{}'", session.peer, LogText(session.nickName),
                          LogText(lobby.name()), LogText(lobby.appVersion()));
}

void Matchmaking::OnLeaveLobby(PeerSession& session) {
    if (!session.lobbyName)
        return m_context.Refuse(session, MessageType::LeaveLobby, ErrorCode::NotInLobby, "not in a lobby");
    LeaveLobbyOf(session, true);
}

void Matchmaking::LeaveLobbyOf(PeerSession& session, bool notify) {
    if (!session.lobbyName) return;
    // The key is copied first because the reset below destroys the name, which is still needed to
    // forget the lobby at the end.
    const Key key(session.appVersion, *session.lobbyName);
    auto it = m_lobbies.find(key);
    if (it != m_lobbies.end()) it->second.RemoveMember(session.peer);
    session.lobbyName.reset();
    if (notify) m_context.core().Send(session.peer, LobbyLeft{});
    ForgetLobbyIfUnused(key);
}

// May erase the lobby, so a Lobby reference held across this call can dangle. A dirty mark for the
// erased lobby may stay behind; FlushLobbies skips it.
void Matchmaking::ForgetLobbyIfUnused(const Key& key) {
    auto it = m_lobbies.find(key);
    if (it == m_lobbies.end() || !it->second.members().empty()) return;
    auto room = m_rooms.lower_bound(Key(key.first, std::string()));
    for (; room != m_rooms.end() && room->first.first == key.first; ++room)
        if (room->second->lobbyName() == key.second) return;
    m_lobbies.erase(it);
}

LobbyStats Matchmaking::ComputeLobbyStats(const std::string& appVersion) const {
    LobbyStats stats;
    for (const auto& [peer, session] : m_sessions.sessions()) {
        if (session.appVersion != appVersion) continue;
        ++stats.playersOnline;
        if (session.isInRoom()) ++stats.playersInRooms;
        if (session.lobbyName) ++stats.playersInLobby;
    }
    std::map<std::string, LobbyStatEntry> entries;
    for (const auto& [key, lobby] : m_lobbies) {
        if (lobby.appVersion() != appVersion) continue;
        // Entries are merged by name, so people waiting in a lobby and people playing in its rooms
        // add up. Three members plus two rooms with 4 and 2 active players give playerCount 9 and
        // roomCount 2.
        LobbyStatEntry& entry = entries[lobby.name()];
        entry.lobbyName = lobby.name();
        entry.playerCount += static_cast<int32_t>(lobby.members().size());
    }
    auto it = m_rooms.lower_bound(Key(appVersion, std::string()));
    for (; it != m_rooms.end() && it->first.first == appVersion; ++it) {
        ++stats.roomCount;
        LobbyStatEntry& entry = entries[it->second->lobbyName()];
        entry.lobbyName = it->second->lobbyName();
        ++entry.roomCount;
        entry.playerCount += static_cast<int32_t>(it->second->activeCount());
    }
    for (auto& [name, entry] : entries) {
        // The map runs in name order, so above the cap the lobbies whose names sort last are left
        // out. The totals in stats still include them.
        if (stats.lobbies.size() >= MaxLobbyStatEntries) break;
        stats.lobbies.push_back(std::move(entry));
    }
    return stats;
}

void Matchmaking::OnGetLobbyStats(const PeerSession& session) {
    m_context.core().Send(session.peer, ComputeLobbyStats(session.appVersion));
}

void Matchmaking::FlushLobbies() {
    PeerServiceCore& core = m_context.core();
    // The marks are taken out before the work starts, so a mark set during the loop would wait for
    // the next flush. The clear below is needed because a moved-from set has no guaranteed
    // content.
    const std::set<Key> dirty = std::move(m_dirtyLobbies);
    m_dirtyLobbies.clear();
    for (const Key& key : dirty) {
        auto it = m_lobbies.find(key);
        // The lobby may have been forgotten after it was marked.
        if (it == m_lobbies.end()) continue;
        Lobby& lobby = it->second;
        // The update runs even when the lobby is empty, because OnJoinLobby flushes before it adds
        // the first member and then sends published().
        RoomListUpdate update = lobby.Update(CurrentListing(lobby));
        if (lobby.members().empty()) continue;
        for (const AnyMessage& frame : SplitRoomListUpdate(std::move(update), core.codecLimits())) {
            // Each frame is encoded once and the same bytes go to every member, so the encoding
            // cost does not grow with the lobby.
            const auto bytes = core.Encode(frame);
            if (!bytes) continue;
            for (PeerId member : lobby.members()) core.SendEncoded(member, *bytes, DeliveryLane::Reliable, 0);
        }
    }
}

void Matchmaking::PushLobbyStats() {
    const double interval = m_context.config().lobbyStatsIntervalSeconds;
    // An interval of zero or less turns the pushes off.
    if (interval <= 0.0 || m_context.now() < m_nextStatsPush) return;
    // The next push counts from now, not from the time this one was due, so a late call causes no
    // burst. With an interval of 5, a push due at 10 but made at 12 sets the next to 17.
    m_nextStatsPush = m_context.now() + interval;
    PeerServiceCore& core = m_context.core();
    std::map<std::string, std::optional<std::vector<uint8_t>>> perVersion;
    for (const auto& [key, lobby] : m_lobbies) {
        if (lobby.members().empty()) continue;
        // The statistics cover a whole version, so its first lobby with members computes them and
        // the others reuse the bytes. A failed encoding is remembered as nullopt and not tried
        // again in this push.
        auto [it, fresh] = perVersion.try_emplace(lobby.appVersion());
        if (fresh) it->second = core.Encode(ComputeLobbyStats(lobby.appVersion()));
        if (!it->second) continue;
        for (PeerId member : lobby.members()) core.SendEncoded(member, *it->second, DeliveryLane::Reliable, 0);
    }
}

// ---- Requests ----

void Matchmaking::OnCreateRoom(PeerSession& session, const CreateRoom& message) {
    if (session.isInRoom())
        return m_context.Refuse(session, MessageType::CreateRoom, ErrorCode::AlreadyInRoom, "already in a room");
    if (RefusesPlayerProperties(session, MessageType::CreateRoom, message.playerProperties)) return;
    // In a cluster the name must be settled between the servers first, so nothing is created here
    // directly. ResumeClaimedCreate does the local part once the name is granted.
    if (m_cluster) {
        const Admission admission = m_cluster->Admit(session, MessageType::CreateRoom, message.roomName);
        return m_cluster->RouteCreate(session, MessageType::CreateRoom, admission, message.roomName, message.options,
                                      message.playerProperties);
    }
    CreateAndEnter(session, MessageType::CreateRoom, message.roomName, message.options, message.playerProperties);
}

bool Matchmaking::ResumeClaimedCreate(PeerSession& session, MessageType operation, const std::string& name,
                                      const RoomOptions& options, const Hashtable& playerProperties) {
    // The room is looked up again because one of that name may have appeared here since the
    // request came in. JoinOrCreateRoom then joins it with the password from its options, while a
    // plain create is refused.
    if (auto it = m_rooms.find(Key(session.appVersion, name)); it != m_rooms.end()) {
        if (operation == MessageType::JoinOrCreateRoom)
            return JoinExisting(session, operation, *it->second, options.password, false, playerProperties);
        m_context.Refuse(session, operation, ErrorCode::RoomAlreadyExists,
                         fmt::format("a room named '{}' exists", name));
        return false;
    }
    return CreateAndEnter(session, operation, name, options, playerProperties);
}

void Matchmaking::OnJoinRoom(PeerSession& session, const JoinRoom& message) {
    if (session.isInRoom())
        return m_context.Refuse(session, MessageType::JoinRoom, ErrorCode::AlreadyInRoom, "already in a room");
    if (RefusesPlayerProperties(session, MessageType::JoinRoom, message.playerProperties)) return;
    // Without a cluster the admission is Open, and the local lookup alone decides.
    const Admission admission =
            m_cluster ? m_cluster->Admit(session, MessageType::JoinRoom, message.roomName) : Admission::Open;
    if (admission == Admission::Refused) return;
    auto it = m_rooms.find(Key(session.appVersion, message.roomName));
    // A local room wins over a redirect, and a redirect is tried only for an Open admission. Any
    // other admission without a local room ends in RoomNotFound.
    if (it == m_rooms.end() && admission == Admission::Open && m_cluster &&
        m_cluster->RedirectToRoom(session, MessageType::JoinRoom, message.roomName))
        return;
    if (it == m_rooms.end())
        return m_context.Refuse(session, MessageType::JoinRoom, ErrorCode::RoomNotFound,
                                fmt::format("no room named '{}'", message.roomName));
    JoinExisting(session, MessageType::JoinRoom, *it->second, message.password, message.rejoin,
                 message.playerProperties);
}

void Matchmaking::OnJoinOrCreateRoom(PeerSession& session, const JoinOrCreateRoom& message) {
    if (session.isInRoom())
        return m_context.Refuse(session, MessageType::JoinOrCreateRoom, ErrorCode::AlreadyInRoom, "already in a room");
    if (RefusesPlayerProperties(session, MessageType::JoinOrCreateRoom, message.playerProperties)) return;
    const Admission admission =
            m_cluster ? m_cluster->Admit(session, MessageType::JoinOrCreateRoom, message.roomName) : Admission::Open;
    if (admission == Admission::Refused) return;
    auto it = m_rooms.find(Key(session.appVersion, message.roomName));
    if (it != m_rooms.end()) {
        // When the room exists, the password is the only part of the options that counts; the
        // settings and properties in them are ignored.
        JoinExisting(session, MessageType::JoinOrCreateRoom, *it->second, message.options.password, false,
                     message.playerProperties);
        return;
    }
    if (m_cluster)
        return m_cluster->RouteCreate(session, MessageType::JoinOrCreateRoom, admission, message.roomName,
                                      message.options, message.playerProperties);
    CreateAndEnter(session, MessageType::JoinOrCreateRoom, message.roomName, message.options, message.playerProperties);
}

void Matchmaking::OnJoinRandomRoom(PeerSession& session, const JoinRandomRoom& message) {
    if (session.isInRoom())
        return m_context.Refuse(session, MessageType::JoinRandomRoom, ErrorCode::AlreadyInRoom, "already in a room");
    if (RefusesPlayerProperties(session, MessageType::JoinRandomRoom, message.playerProperties)) return;
    if (m_cluster && m_cluster->Admit(session, MessageType::JoinRandomRoom, std::string()) == Admission::Refused)
        return;
    // A session outside any lobby searches the lobby with the empty name, which is also where
    // CreateAndEnter puts the rooms of such sessions.
    const std::string lobbyName = session.lobbyName.value_or(std::string());
    std::vector<Room*> candidates;
    auto it = m_rooms.lower_bound(Key(session.appVersion, std::string()));
    for (; it != m_rooms.end() && it->first.first == session.appVersion; ++it) {
        Room& room = *it->second;
        // The chosen room goes straight to EnterRoom without the checks of JoinExisting, so these
        // filters have to cover the same ground: open, not full, no password, and the nick name
        // below. A new join rule belongs in both places.
        if (room.lobbyName() != lobbyName || !room.isOpen() || !room.isVisible() || room.hasPassword() || room.isFull())
            continue;
        // Zero means any size. The comparison uses the stored limit, so a room created with 0
        // counts as having maxPlayersPerRoom.
        if (message.expectedMaxPlayers != 0 && room.settings().maxPlayers != message.expectedMaxPlayers) continue;
        if (!room.properties().Matches(message.expectedProperties)) continue;
        if (room.IsNickNameTaken(session.nickName)) continue;
        candidates.push_back(&room);
    }
    // Other servers are considered only when no room here fits.
    if (candidates.empty() && m_cluster && m_cluster->RedirectRandom(session, message)) return;
    if (candidates.empty())
        return m_context.Refuse(session, MessageType::JoinRandomRoom, ErrorCode::NoMatchFound, "no open room matches");

    // Candidates come in name order; creation order breaks ties so the choice does not depend on names.
    std::sort(candidates.begin(), candidates.end(),
              [](const Room* a, const Room* b) { return a->creationOrder() < b->creationOrder(); });
    // The oldest room is the choice if the mode matches none of the cases.
    Room* chosen = candidates.front();
    switch (message.mode) {
    case MatchmakingMode::FillRoom:
        // With active counts 2, 5 and 5 in creation order, the second room is chosen.
        chosen = *std::max_element(candidates.begin(), candidates.end(), [](const Room* a, const Room* b) {
            return a->activeCount() < b->activeCount();  // max_element keeps the first (oldest) of equals
        });
        break;
    case MatchmakingMode::SerialMatching: {
        Lobby& lobby = LobbyFor(session.appVersion, lobbyName);
        // The cursor belongs to the lobby and is shared by all its sessions, while the candidates
        // are collected anew for each request. A cursor of 7 with 3 candidates picks index 1, and
        // the next request sees 8.
        chosen = candidates[lobby.serialCursor++ % candidates.size()];
        break;
    }
    case MatchmakingMode::RandomMatching: chosen = candidates[NextRandom() % candidates.size()]; break;
    }
    EnterRoom(session, MessageType::JoinRandomRoom, *chosen, false, 0, message.playerProperties);
}

// ---- Create and join ----

bool Matchmaking::RefusesPlayerProperties(const PeerSession& session, MessageType operation,
                                          const Hashtable& playerProperties) {
    // A result that converts to false means no breach. The handlers call this before they ask the
    // cluster, so a refused request never gets that far.
    const RoomRuleResult breach = CheckClientPlayerProperties(playerProperties);
    if (!breach) return false;
    ++m_context.stats().staffRoleWritesRefused;
    m_context.Refuse(session, operation, *breach);
    return true;
}

bool Matchmaking::MayCreateRoom(PeerSession& session, MessageType operation) {
    const size_t limit = m_context.config().maxRoomsCreatedPerMinute;
    if (limit == 0) return true;
    const double now = m_context.now();
    // Times are appended in order, so the oldest is at the front. With a limit of 3 and rooms
    // created at 0, 10 and 20, a request at 59 is refused and one at 60 passes. Nothing is
    // recorded here; CreateAndEnter adds the time only after success, so failed attempts do not
    // count.
    while (!session.roomsCreatedAt.empty() && now - session.roomsCreatedAt.front() >= RoomCreationWindowSeconds)
        session.roomsCreatedAt.pop_front();
    if (session.roomsCreatedAt.size() < limit) return true;
    m_context.Refuse(session, operation, ErrorCode::RateLimited,
                     fmt::format("at most {} rooms created per minute", limit));
    return false;
}

bool Matchmaking::CreateAndEnter(PeerSession& session, MessageType operation, std::string name,
                                 const RoomOptions& options, const Hashtable& playerProperties) {
    const ServerConfig& config = m_context.config();
    if (!m_creatingRooms) {
        m_context.Refuse(session, operation, ErrorCode::ServerFull, "the server is draining: it takes no new rooms");
        return false;
    }
    if (m_rooms.size() >= config.maxRooms) {
        m_context.Refuse(session, operation, ErrorCode::ServerFull,
                         fmt::format("the server holds its maximum of {} rooms", config.maxRooms));
        return false;
    }
    if (!MayCreateRoom(session, operation)) return false;
    // Names are generated only after the capacity and rate checks, so requests refused there use
    // up no number.
    if (name.empty()) name = GenerateRoomName(session.appVersion);
    const Key key(session.appVersion, name);
    if (m_rooms.count(key)) {
        m_context.Refuse(session, operation, ErrorCode::RoomAlreadyExists,
                         fmt::format("a room named '{}' exists", name));
        return false;
    }

    Hashtable properties;
    // Nil means removal in a property write, and a new table has nothing to remove, so such
    // entries are dropped.
    for (const auto& [k, value] : options.customProperties)
        if (!value.isNil()) properties.Set(k, value);
    std::string password = options.password;
    const std::string& markerKey = config.passwordMarkerKey;
    if (!markerKey.empty()) {
        // The marker is the server's: a secret put there the old way becomes the room password and is never
        // stored as a property.
        if (const auto typed = properties.GetAs<std::string>(HashKey(markerKey)); typed && password.empty())
            password = *typed;
        properties.Set(HashKey(markerKey), PasswordMarker(!password.empty()));
    }
    const CodecLimits& limits = m_context.core().codecLimits();
    // The size is checked after the marker is set, so the marker's bytes count towards the limit.
    if (auto breach = CheckPropertyTableSize(properties, config.maxRoomPropertiesBytes, limits, "room")) {
        m_context.Refuse(session, operation, *breach);
        return false;
    }

    RoomSettings settings = SettingsOf(options);
    // With maxPlayersPerRoom at 16, a request for 0 or 40 becomes 16 and one for 8 stays 8.
    if (settings.maxPlayers <= 0 || settings.maxPlayers > config.maxPlayersPerRoom)
        settings.maxPlayers = config.maxPlayersPerRoom;
    const std::string lobbyName = session.lobbyName.value_or(std::string());
    auto room = std::make_unique<Room>(name, session.appVersion, lobbyName, std::move(settings), std::move(password),
                                       std::move(properties), m_context.now(), ++m_roomOrder);
    // Moving the unique_ptr into the map leaves the Room at its address, so this reference stays
    // good until the room is erased.
    Room& created = *room;
    m_rooms.emplace(key, std::move(room));
    LobbyFor(session.appVersion, lobbyName);  // the room's lobby exists while it does
    // The room is already in the map when its creator enters. If entry fails, it is erased along
    // with a lobby that has no other use, and created must not be touched afterwards.
    if (!EnterRoom(session, operation, created, true, 0, playerProperties)) {
        m_rooms.erase(key);
        ForgetLobbyIfUnused(Key(session.appVersion, lobbyName));
        return false;
    }
    session.roomsCreatedAt.push_back(m_context.now());
    ++m_context.stats().roomsCreated;
    m_context.log().info("room '{}' created by peer {} ({}) in lobby '{}' of version '{}'{}", LogText(name),
                         session.peer, LogText(session.nickName), LogText(lobbyName), LogText(session.appVersion),
                         created.hasPassword() ? " with a password" : "");
    return true;
}

bool Matchmaking::JoinExisting(PeerSession& session, MessageType operation, Room& room, std::string_view password,
                               bool rejoin, const Hashtable& playerProperties) {
    // A rejoin by a user without a slot in the room falls through to an ordinary join.
    RoomPlayer* slot = rejoin ? room.FindByUserId(session.userId) : nullptr;
    if (slot && !slot->inactive) {
        m_context.Refuse(session, operation, ErrorCode::AlreadyInRoom, "this user is active in the room");
        return false;
    }
    // A returning player already holds a slot, so a closed or full room does not keep it out. The
    // password and nick name checks below still apply.
    if (!slot) {
        if (!room.isOpen()) {
            m_context.Refuse(session, operation, ErrorCode::RoomClosed,
                             fmt::format("room '{}' is closed", room.name()));
            return false;
        }
        if (room.isFull()) {
            m_context.Refuse(session, operation, ErrorCode::RoomFull, fmt::format("room '{}' is full", room.name()));
            return false;
        }
    }
    if (room.hasPassword() && password.empty()) {
        m_context.Refuse(session, operation, ErrorCode::PasswordRequired,
                         fmt::format("room '{}' needs a password", room.name()));
        return false;
    }
    if (room.hasPassword() && !room.CheckPassword(password)) {
        m_context.Refuse(session, operation, ErrorCode::WrongPassword, "wrong password");
        return false;
    }
    for (const auto& [actor, player] : room.players()) {
        // The player's own slot is skipped by address, and inactive players do not reserve their
        // nick names.
        if (&player != slot && !player.inactive && player.nickName == session.nickName) {
            m_context.Refuse(session, operation, ErrorCode::NickNameTaken,
                             fmt::format("the nick name '{}' is taken in room '{}'", session.nickName, room.name()));
            return false;
        }
    }
    // Actor number 0 tells EnterRoom that this is a new player.
    return EnterRoom(session, operation, room, false, slot ? slot->actorNumber : 0, playerProperties);
}

std::optional<Hashtable> Matchmaking::JoinerProperties(PeerSession& session, MessageType operation,
                                                       const Hashtable& base, const Hashtable& written) {
    Hashtable properties = base;
    // A base of a=1, b=2 with b=nil, c=3 written gives a=1, c=3.
    properties.MergeFrom(written);  // nil removes, as in a write
    // The staff role is the session's own: a slot kept for a rejoin does not carry an earlier session's.
    StampStaffRole(properties, session.staffRole);
    const CodecLimits& limits = m_context.core().codecLimits();
    if (auto breach =
                CheckPropertyTableSize(properties, m_context.config().maxPlayerPropertiesBytes, limits, "player")) {
        m_context.Refuse(session, operation, *breach);
        return std::nullopt;
    }
    return properties;
}

bool Matchmaking::EnterRoom(PeerSession& session, MessageType operation, Room& room, bool created, int32_t rejoinActor,
                            const Hashtable& playerProperties) {
    RoomPlayer* slot = rejoinActor != 0 ? room.FindPlayer(rejoinActor) : nullptr;
    // The joiner's properties are in place before anyone, the joiner included, sees the player.
    auto properties = JoinerProperties(session, operation, slot ? slot->properties : Hashtable{}, playerProperties);
    // Nothing has changed yet, so a refusal here needs no undoing.
    if (!properties) return false;

    const int32_t previousMaster = room.masterActor();
    Hashtable previousProperties;
    int32_t actor = rejoinActor;
    if (slot) {
        room.Reactivate(rejoinActor, session.peer);
        slot->nickName = session.nickName;
        previousProperties = std::exchange(slot->properties, std::move(*properties));
    } else {
        actor = room.AddPlayer(session.peer, session.nickName, session.userId, std::move(*properties)).actorNumber;
    }
    // A new room has master 0, so its creator takes the role. A joiner also takes over when the
    // recorded master is no longer active.
    if (room.masterActor() == 0 || !room.FindActive(room.masterActor())) room.setMasterActor(actor);

    RoomJoined joined;
    joined.roomName = room.name();
    joined.actorNumber = actor;
    joined.masterActorNumber = room.masterActor();
    joined.players = room.PlayerInfos(actor);
    joined.roomProperties = room.properties();
    joined.settings = room.settings();
    joined.created = created;
    joined.serverTime = m_context.now();
    PeerServiceCore& core = m_context.core();
    // The frame is encoded before the session changes or anything is sent, while the entry can
    // still be taken back.
    auto frame = EncodeMessage(AnyMessage(std::move(joined)), core.codecLimits());
    if (!frame) {
        // Cannot happen within a validated config; undo rather than leave a player who never got the room.
        if (slot) {
            room.Deactivate(rejoinActor, m_context.now());
            slot->properties = std::move(previousProperties);
        } else {
            room.RemovePlayer(actor);
        }
        room.setMasterActor(previousMaster);
        m_context.Refuse(session, operation, ErrorCode::FrameTooLarge, "the room state does not fit a frame");
        return false;
    }

    // The lobby is left only once entry is certain, so a refused session keeps its place there.
    // LobbyLeft therefore goes out ahead of the room state.
    LeaveLobbyOf(session, true);
    session.roomName = room.name();
    session.actorNumber = actor;
    // The joiner gets the room state, then the cache in order, then live traffic.
    core.SendEncoded(session.peer, *frame, DeliveryLane::Reliable, 0);
    for (const CachedEvent& cached : room.cache().events()) {
        EventData replay;
        replay.code = cached.code;
        replay.content = cached.content;
        replay.senderActor = cached.senderActor;
        replay.serverTime = cached.serverTime;
        replay.fromCache = true;
        replay.channel = cached.channel;
        core.Send(session.peer, replay);
    }
    const RoomPlayer& player = *room.FindPlayer(actor);
    m_context.SendToRoom(room, PlayerJoined{room.InfoOf(player, 0)}, actor);
    // This also announces new rooms to the lobby, as CreateAndEnter sets no mark itself.
    MarkListingDirty(room);
    m_context.log().info("peer {} ({}) {} room '{}' as actor {}{}", session.peer, LogText(session.nickName),
                         rejoinActor ? "rejoined" : "joined", LogText(room.name()), actor,
                         room.masterActor() == actor ? " (master)" : "");
    return true;
}

// ---- Expiry ----

void Matchmaking::ExpireEmptyRooms() {
    const double now = m_context.now();
    // Keys are collected first because RemoveRoom erases from m_rooms, which would invalidate the
    // iterator of the loop.
    std::vector<Key> expired;
    for (auto& [key, room] : m_rooms) {
        if (room->activeCount() > 0) continue;
        // If the room has no empty time yet, its countdown starts at the first sweep that finds
        // nobody active.
        if (!room->emptySince()) room->setEmptySince(now);
        double ttl = room->settings().emptyRoomTtlMs / 1000.0;
        // A room only its creator was ever in holds no one's game: it goes soon, so that creating and leaving
        // rooms cannot hold the server's room slots.
        if (!room->hadGuests()) ttl = std::min(ttl, m_context.config().abandonedRoomTtlSeconds);
        // Slots of inactive players hold the room however long it has been empty. The clock runs
        // meanwhile, so the room may go on the first sweep after the last slot is freed.
        if (room->slotCount() == 0 && now - *room->emptySince() >= ttl) expired.push_back(key);
    }
    for (const Key& key : expired) RemoveRoom(key);
}

void Matchmaking::RemoveRoom(const Key& key) {
    auto it = m_rooms.find(key);
    if (it == m_rooms.end()) return;
    // The mark and the lobby key are taken from the room, so both must come before the erase.
    MarkListingDirty(*it->second);
    const Key lobby(key.first, it->second->lobbyName());
    m_context.log().info("room '{}' of version '{}' removed", LogText(key.second), LogText(key.first));
    // The key is still used after this, so callers must pass a copy and not a reference to the key
    // stored in m_rooms.
    m_rooms.erase(it);
    ++m_context.stats().roomsRemoved;
    if (m_cluster) m_cluster->OnRoomRemoved(key.first, key.second);
    // This comes after the erase, or the removed room itself would still count as a reason to keep
    // the lobby.
    ForgetLobbyIfUnused(lobby);
}

}  // namespace realtime
