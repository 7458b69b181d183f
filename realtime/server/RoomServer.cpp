#include "realtime/server/RoomServer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "realtime/server/FramePeek.h"
#include "realtime/server/LogText.h"

namespace realtime {

const char* ToString(SessionState state) {
    switch (state) {
    case SessionState::AwaitingConnect: return "AwaitingConnect";
    case SessionState::Active: return "Active";
    case SessionState::Closing: return "Closing";
    }
    return "?";
}

namespace {

std::shared_ptr<spdlog::logger> MakeLogger(const ServerConfig& config) {
    // Not registered with spdlog's registry: several servers (tests, an embedded one) may live in one process.
    auto logger = std::make_shared<spdlog::logger>("hv-server", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    logger->set_level(spdlog::level::from_str(config.logLevel));
    return logger;
}

}  // namespace

RoomServer::RoomServer(ServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger)
    : m_config(std::move(config)),
      m_limits(m_config.codecLimits()),
      m_transport(transport),
      m_log(logger ? std::move(logger) : MakeLogger(m_config)),
      m_random(m_config.randomSeed) {}

RoomServer::~RoomServer() { Shutdown(); }

Result<void> RoomServer::Start(double nowSeconds, std::string_view address) {
    if (m_started) return Result<void>::Fail(ErrorCode::InvalidOperation, "the room server is already started");
    if (const auto problems = m_config.Validate(); !problems.empty())
        return Result<void>::Fail(ErrorCode::InvalidConfig, fmt::format("{}", fmt::join(problems, "; ")));
    if (!std::isfinite(nowSeconds)) return Result<void>::Fail(ErrorCode::InvalidArgument, "the start time must be finite");
    if (!m_transport.isListening()) {
        const std::string where = address.empty() ? m_config.roomAddress() : std::string(address);
        if (auto started = m_transport.Start(where); !started) return started;
    }
    m_started = true;
    m_startClock = nowSeconds;
    m_now = 0.0;
    m_nextStatsPush = m_config.lobbyStatsIntervalSeconds;
    m_log->info("room service listening on {}", m_transport.boundAddress());
    return Result<void>::Ok();
}

void RoomServer::Poll(double nowSeconds) {
    if (!isRunning()) return;
    // Server time never runs backwards, whatever the caller's clock does.
    if (std::isfinite(nowSeconds)) m_now = std::max(m_now, nowSeconds - m_startClock);
    m_events.clear();
    m_transport.Poll(m_startClock + m_now, m_events);
    for (ServerEvent& event : m_events) HandleTransportEvent(event);
    RunTimers();
    FlushLobbies();
    PushLobbyStats();
    m_transport.Flush();
}

void RoomServer::Shutdown() {
    if (!m_started || m_stopped) return;
    m_log->info("shutting down: {} sessions, {} rooms", m_sessions.size(), m_rooms.size());
    // Everyone hears it first; rooms are not unwound one leave at a time (nobody is left to tell).
    for (auto& [peer, session] : m_sessions)
        if (session.state != SessionState::Closing)
            Send(peer, DisconnectNotice{DisconnectCause::ServerShutdown, "the server is shutting down"});
    for (auto& [peer, session] : m_sessions) {
        if (session.state != SessionState::Closing) m_transport.Disconnect(peer);
        session.state = SessionState::Closing;
    }
    m_transport.Flush();
    m_transport.Stop();
    m_sessions.clear();
    m_userIds.clear();
    m_rooms.clear();
    m_lobbies.clear();
    m_dirtyLobbies.clear();
    m_stopped = true;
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

const PeerSession* RoomServer::session(PeerId peer) const {
    auto it = m_sessions.find(peer);
    return it == m_sessions.end() ? nullptr : &it->second;
}

const Room* RoomServer::FindRoom(std::string_view appVersion, std::string_view name) const {
    auto it = m_rooms.find(Key(std::string(appVersion), std::string(name)));
    return it == m_rooms.end() ? nullptr : it->second.get();
}

// ---- Transport events and frames ----

void RoomServer::HandleTransportEvent(ServerEvent& event) {
    switch (event.kind) {
    case ServerEventKind::PeerConnected: {
        PeerSession& session = m_sessions[event.peer];
        session.peer = event.peer;
        session.address = event.address;
        session.connectedAt = m_now;
        session.messageBudget = TokenBucket(m_config.rateLimit.messagesPerSecond, m_config.rateLimit.messageBurst, m_now);
        session.byteBudget = TokenBucket(m_config.rateLimit.bytesPerSecond, m_config.rateLimit.byteBurst, m_now);
        const double replies = m_config.maxErrorRepliesPerSecond;
        session.errorReplyBudget = TokenBucket(replies, std::max(1.0, replies), m_now);
        m_log->debug("peer {} connected from {}", event.peer, LogText(event.address));
        return;
    }
    case ServerEventKind::PeerDisconnected: {
        auto it = m_sessions.find(event.peer);
        if (it == m_sessions.end()) return;
        if (event.reason == DisconnectReason::Timeout) ++m_stats.peersTimedOut;
        if (it->second.state != SessionState::Closing) {
            m_log->info("peer {} ({}) disconnected: {}", event.peer, LogText(it->second.nickName), ToString(event.reason));
            // An unplanned loss keeps the player's slot when the room allows rejoining.
            EndSession(it->second, true);
        }
        m_sessions.erase(it);
        return;
    }
    case ServerEventKind::Received: {
        auto it = m_sessions.find(event.peer);
        if (it == m_sessions.end()) return;
        HandleFrame(it->second, event.bytes);
        return;
    }
    }
}

void RoomServer::HandleFrame(PeerSession& session, std::span<const uint8_t> frame) {
    ++m_stats.messagesIn;
    m_stats.bytesIn += frame.size();
    if (session.state == SessionState::Closing) return;

    const auto peeked = PeekMessageType(frame);
    const MessageType operation = peeked.value_or(MessageType::OperationError);

    // Rate first: a flood costs one bucket test per frame, never a decode.
    const double bytes = static_cast<double>(frame.size());
    if (!session.messageBudget.Has(1.0, m_now) || !session.byteBudget.Has(bytes, m_now)) {
        ++m_stats.rateLimited;
        ++session.rateLimitedInARow;
        Refuse(session, operation, ErrorCode::RateLimited,
               fmt::format("more than {} messages or {} bytes per second", m_config.rateLimit.messagesPerSecond,
                           m_config.rateLimit.bytesPerSecond));
        if (m_config.rateLimitDisconnectAfter > 0 && session.rateLimitedInARow >= m_config.rateLimitDisconnectAfter) {
            ++m_stats.peersDropped;
            CloseSession(session, DisconnectCause::RateLimited, "too many messages", true);
        }
        return;
    }
    (void)session.messageBudget.TryTake(1.0, m_now);
    (void)session.byteBudget.TryTake(bytes, m_now);
    session.rateLimitedInARow = 0;

    Result<AnyMessage> decoded = DecodeMessage(frame, m_limits);
    if (!decoded) {
        // The protocol answers every undecodable frame with MalformedMessage; the codec's reason leads the text.
        ++m_stats.malformedFrames;
        ++m_stats.malformedByReason[decoded.error().code];
        ++session.malformedFrames;
        Refuse(session, operation, ErrorCode::MalformedMessage, decoded.error().ToString());
        if (m_config.maxMalformedFrames > 0 && session.malformedFrames >= m_config.maxMalformedFrames) {
            ++m_stats.peersDropped;
            CloseSession(session, DisconnectCause::ProtocolViolation, "too many malformed messages", true);
        }
        return;
    }
    Dispatch(session, *decoded);
}

void RoomServer::Dispatch(PeerSession& session, const AnyMessage& message) {
    const MessageType type = TypeOf(message);
    if (!IsClientMessageFor(ServiceKind::Room, type))
        return Refuse(session, type, ErrorCode::InvalidOperation,
                      fmt::format("{} is not a request of the room service", ToString(type)));
    const bool beforeLogin = type == MessageType::Connect || type == MessageType::Ping ||
                             type == MessageType::DisconnectNotice;
    if (session.state != SessionState::Active && !beforeLogin)
        return Refuse(session, type, ErrorCode::NotAuthenticated, "send Connect first");

    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Connect>) OnConnect(session, m);
            else if constexpr (std::is_same_v<M, Ping>) OnPing(session, m);
            else if constexpr (std::is_same_v<M, DisconnectNotice>) {
                m_log->info("peer {} ({}) leaves", session.peer, LogText(session.nickName));
                CloseSession(session, DisconnectCause::ClientRequest, {}, false);
            } else if constexpr (std::is_same_v<M, JoinLobby>) OnJoinLobby(session, m);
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

void RoomServer::CloseSession(PeerSession& session, DisconnectCause cause, std::string_view text, bool notify) {
    if (session.state == SessionState::Closing) return;
    if (notify) Send(session.peer, DisconnectNotice{cause, std::string(text)});
    // The client chose to go or was sent away: its slot is not kept.
    EndSession(session, false);
    session.state = SessionState::Closing;
    m_transport.Disconnect(session.peer);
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

void RoomServer::RunTimers() {
    for (auto& [peer, session] : m_sessions) {
        if (session.state == SessionState::AwaitingConnect && m_now - session.connectedAt >= m_config.loginTimeoutSeconds) {
            ++m_stats.peersTimedOut;
            m_log->info("peer {} sent no Connect within {} s", peer, m_config.loginTimeoutSeconds);
            CloseSession(session, DisconnectCause::Timeout, "no Connect in time", true);
        }
    }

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

// ---- Sending ----

std::optional<std::vector<uint8_t>> RoomServer::Encode(const AnyMessage& message) {
    auto encoded = EncodeMessage(message, m_limits);
    if (!encoded) {
        ++m_stats.sendFailures;
        m_log->error("cannot encode {}: {}", ToString(TypeOf(message)), encoded.error().ToString());
        return std::nullopt;
    }
    return std::move(encoded).value();
}

bool RoomServer::Send(PeerId peer, const AnyMessage& message, DeliveryLane lane, uint8_t eventChannel) {
    const auto bytes = Encode(message);
    return bytes && SendEncoded(peer, *bytes, lane, eventChannel);
}

bool RoomServer::SendEncoded(PeerId peer, std::span<const uint8_t> frame, DeliveryLane lane, uint8_t eventChannel) {
    uint8_t channel = ControlChannel;
    DeliveryKind delivery = DeliveryKind::Reliable;
    const size_t channels = m_config.channelCount;
    if (lane == DeliveryLane::Unreliable && channels > 1) {
        channel = static_cast<uint8_t>(1 + eventChannel % (channels - 1));
        delivery = DeliveryKind::UnreliableSequenced;
    }
    if (auto sent = m_transport.Send(peer, channel, delivery, frame); !sent) {
        ++m_stats.sendFailures;
        m_log->debug("send to peer {} failed: {}", peer, sent.error().ToString());
        return false;
    }
    ++m_stats.messagesOut;
    m_stats.bytesOut += frame.size();
    return true;
}

void RoomServer::SendToRoom(const Room& room, const AnyMessage& message, int32_t exceptActor) {
    const auto bytes = Encode(message);
    if (!bytes) return;
    for (const auto& [actor, player] : room.players())
        if (!player.inactive && actor != exceptActor) SendEncoded(player.peer, *bytes, DeliveryLane::Reliable, 0);
}

void RoomServer::Refuse(PeerSession& session, MessageType operation, ErrorCode code, std::string_view text,
                        uint32_t requestId) {
    ++m_stats.refused;
    ++m_stats.refusedByReason[code];
    if (!session.errorReplyBudget.TryTake(1.0, m_now)) {
        ++m_stats.errorRepliesSuppressed;
        m_log->debug("refused {} from peer {}: {} (not answered)", ToString(operation), session.peer, ToString(code));
        return;
    }
    m_log->info("refused {} from peer {} ({}): {}: {}", ToString(operation), session.peer, LogText(session.nickName),
                ToString(code), LogText(text));
    OperationError error;
    error.operation = operation;
    error.code = code;
    error.message = std::string(text.substr(0, MaxNoticeTextBytes));
    // A cut text may end inside a UTF-8 sequence; drop the partial sequence.
    while (!error.message.empty() && !IsValidUtf8(error.message)) error.message.pop_back();
    error.requestId = requestId;
    Send(session.peer, error);
}

} // namespace realtime
