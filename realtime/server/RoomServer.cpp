#include "realtime/server/RoomServer.h"

#include <algorithm>
#include <type_traits>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/LogText.h"
#include "realtime/server/PeerServiceCoreImpl.h"

namespace realtime {

template class PeerServiceCore<ServerConfig, PeerSession, ServerStats>;

RoomServer::RoomServer(ServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger)
    : PeerServiceCore(std::move(config), transport, std::move(logger),
                      Wording{"room", "peer", "hv-server", MessageType::Connect, MessageType::OperationError,
                              ServiceKind::Room}),
      m_random(m_config.randomSeed) {}

RoomServer::~RoomServer() { Shutdown(); }

Result<void> RoomServer::Start(double nowSeconds, std::string_view address) {
    auto started = StartService(nowSeconds, address, m_config.roomAddress());
    if (started) m_nextStatsPush = m_config.lobbyStatsIntervalSeconds;
    return started;
}

void RoomServer::Shutdown() {
    if (!isRunning()) return;
    m_log->info("shutting down: {} sessions, {} rooms", m_sessions.size(), m_rooms.size());
    // Rooms are not unwound one leave at a time (nobody is left to tell).
    CloseAllSessions("the server is shutting down");
    m_userIds.clear();
    m_rooms.clear();
    m_lobbies.clear();
    m_dirtyLobbies.clear();
}

ServerStats RoomServer::stats() const {
    ServerStats out = m_stats;
    out.connectedPeers = m_sessions.size();
    out.sessions = static_cast<size_t>(std::count_if(m_sessions.begin(), m_sessions.end(), [](const auto& entry) {
        return entry.second.state == SessionState::Active;
    }));
    out.rooms = m_rooms.size();
    out.playersInRooms = 0;
    for (const auto& [key, room] : m_rooms) out.playersInRooms += room->activeCount();
    out.playersInLobbies = 0;
    for (const auto& [key, lobby] : m_lobbies) out.playersInLobbies += lobby.members().size();
    return out;
}

const Room* RoomServer::FindRoom(std::string_view appVersion, std::string_view name) const {
    auto it = m_rooms.find(Key(std::string(appVersion), std::string(name)));
    return it == m_rooms.end() ? nullptr : it->second.get();
}

// ---- Sessions and frames ----

void RoomServer::InitSession(PeerSession& session) {
    session.messageBudget = TokenBucket(m_config.rateLimit.messagesPerSecond, m_config.rateLimit.messageBurst, m_now);
    session.byteBudget = TokenBucket(m_config.rateLimit.bytesPerSecond, m_config.rateLimit.byteBurst, m_now);
}

std::optional<std::string> RoomServer::ChargeFrame(PeerSession& session, size_t bytes) {
    const double size = static_cast<double>(bytes);
    if (!session.messageBudget.Has(1.0, m_now) || !session.byteBudget.Has(size, m_now))
        return fmt::format("more than {} messages or {} bytes per second", m_config.rateLimit.messagesPerSecond,
                           m_config.rateLimit.bytesPerSecond);
    (void)session.messageBudget.TryTake(1.0, m_now);
    (void)session.byteBudget.TryTake(size, m_now);
    return std::nullopt;
}

void RoomServer::RefuseMalformed(PeerSession& session, MessageType operation, const Error& error) {
    // The protocol answers every undecodable frame with MalformedMessage; the codec's reason leads the text.
    ++m_stats.malformedByReason[error.code];
    Refuse(session, operation, ErrorCode::MalformedMessage, error.ToString());
}

AnyMessage RoomServer::ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t requestId) {
    OperationError error;
    error.operation = operation;
    error.code = code;
    error.message = std::move(message);
    error.requestId = requestId;
    return error;
}

void RoomServer::Dispatch(PeerSession& session, AnyMessage& message) {
    const MessageType type = TypeOf(message);
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Connect>) OnConnect(session, m);
            else if constexpr (std::is_same_v<M, JoinLobby>) OnJoinLobby(session, m);
            else if constexpr (std::is_same_v<M, LeaveLobby>) OnLeaveLobby(session);
            else if constexpr (std::is_same_v<M, GetLobbyStats>) OnGetLobbyStats(session);
            else if constexpr (std::is_same_v<M, FindFriends>) OnFindFriends(session, m);
            else if constexpr (std::is_same_v<M, CreateRoom>) OnCreateRoom(session, m);
            else if constexpr (std::is_same_v<M, JoinRoom>) OnJoinRoom(session, m);
            else if constexpr (std::is_same_v<M, JoinRandomRoom>) OnJoinRandomRoom(session, m);
            else if constexpr (std::is_same_v<M, JoinOrCreateRoom>) OnJoinOrCreateRoom(session, m);
            else if constexpr (std::is_same_v<M, LeaveRoom>) OnLeaveRoom(session, m);
            else if constexpr (std::is_same_v<M, SetProperties>) OnSetProperties(session, m);
            else if constexpr (std::is_same_v<M, SetRoomFlags>) OnSetRoomFlags(session, m);
            else if constexpr (std::is_same_v<M, SetMasterClient>) OnSetMasterClient(session, m);
            else if constexpr (std::is_same_v<M, RaiseEvent>) OnRaiseEvent(session, m);
            else Refuse(session, type, ErrorCode::InvalidOperation, fmt::format("{} is not handled", ToString(type)));
        },
        message);
}

void RoomServer::EndSession(PeerSession& session, bool keepSlot) {
    if (session.isInRoom()) LeaveRoomOf(session, keepSlot);
    LeaveLobbyOf(session, false);
    if (session.state == SessionState::Active) {
        auto it = m_userIds.find(session.userId);
        if (it != m_userIds.end() && it->second == session.peer) m_userIds.erase(it);
    }
    session.state = SessionState::Closing;
}

// ---- Timers ----

void RoomServer::RunServiceTimers() {
    ExpireRooms();
    FlushLobbies();
    PushLobbyStats();
}

void RoomServer::ExpireRooms() {
    std::vector<Key> expired;
    for (auto& [key, room] : m_rooms) {
        if (room->inactiveCount() > 0) {
            const double playerTtl = room->settings().playerTtlMs / 1000.0;
            std::vector<int32_t> lapsed;
            for (const auto& [actor, player] : room->players())
                if (player.inactive && m_now - player.inactiveSince >= playerTtl) lapsed.push_back(actor);
            for (int32_t actor : lapsed) {
                m_log->info("room '{}': inactive actor {} lapsed", LogText(room->name()), actor);
                RemoveActor(*room, actor);
            }
        }
        if (room->activeCount() > 0) continue;
        if (!room->emptySince()) room->setEmptySince(m_now);
        const double emptyTtl = room->settings().emptyRoomTtlMs / 1000.0;
        if (room->slotCount() == 0 && room->emptySince() && m_now - *room->emptySince() >= emptyTtl)
            expired.push_back(key);
    }
    for (const Key& key : expired) RemoveRoom(key);
}

void RoomServer::FlushLobbies() {
    const std::set<Key> dirty = std::move(m_dirtyLobbies);
    m_dirtyLobbies.clear();
    for (const Key& key : dirty) {
        auto it = m_lobbies.find(key);
        if (it == m_lobbies.end()) continue;
        Lobby& lobby = it->second;
        RoomListUpdate update = lobby.Update(CurrentListing(lobby));
        if (lobby.members().empty()) continue;
        std::vector<AnyMessage> frames = SplitRoomListUpdate(std::move(update), m_limits);
        for (const AnyMessage& frame : frames) {
            const auto bytes = Encode(frame);
            if (!bytes) continue;
            for (PeerId member : lobby.members()) SendEncoded(member, *bytes, DeliveryLane::Reliable, 0);
        }
    }
}

void RoomServer::PushLobbyStats() {
    if (m_config.lobbyStatsIntervalSeconds <= 0.0 || m_now < m_nextStatsPush) return;
    m_nextStatsPush = m_now + m_config.lobbyStatsIntervalSeconds;
    std::map<std::string, std::optional<std::vector<uint8_t>>> perVersion;
    for (const auto& [key, lobby] : m_lobbies) {
        if (lobby.members().empty()) continue;
        auto [it, fresh] = perVersion.try_emplace(lobby.appVersion());
        if (fresh) it->second = Encode(ComputeLobbyStats(lobby.appVersion()));
        if (!it->second) continue;
        for (PeerId member : lobby.members()) SendEncoded(member, *it->second, DeliveryLane::Reliable, 0);
    }
}

void RoomServer::SendToRoom(const Room& room, const AnyMessage& message, int32_t exceptActor) {
    const auto bytes = Encode(message);
    if (!bytes) return;
    for (const auto& [actor, player] : room.players())
        if (!player.inactive && actor != exceptActor) SendEncoded(player.peer, *bytes, DeliveryLane::Reliable, 0);
}

} // namespace realtime
