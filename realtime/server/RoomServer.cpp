/*
 * Ties the parts of the room server together and steers its life from start to shutdown. Decoded
 * messages enter through Dispatch, which handles Connect itself and passes the rest, with the
 * sender's session, to matchmaking, room operations, staff logins or the cluster by message type.
 * RunTimers does the periodic work, and EndSession unwinds a single peer. m_cluster is null on a
 * server that runs alone, and the code tests it to choose between local and cluster handling.
 */
#include "realtime/server/RoomServer.h"

#include <chrono>
#include <type_traits>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/cluster/RedisDirectory.h"

namespace realtime {

// The config parameter is moved into m_config first, and the later initializers read the member.
// Members are initialized in the order of their declaration, so m_config has to be declared ahead
// of m_core and the parts that build on it.
RoomServer::RoomServer(ServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger)
        : m_config(std::move(config)), m_core(m_config.peer, transport, std::move(logger),
                                              PeerServiceWording{"room", "peer", "hv-server", MessageType::Connect,
                                                                 MessageType::OperationError, ServiceKind::Room},
                                              *this),
          m_context(m_core, m_config, m_stats), m_sessions(m_context), m_matchmaking(m_context, m_sessions),
          m_operations(m_context, m_matchmaking), m_staffLogins(m_context, m_matchmaking) {}

// Also fine after an explicit Shutdown, which returns at once when the server is not running.
RoomServer::~RoomServer() { Shutdown(); }

Result<void> RoomServer::Start(double nowSeconds, std::string_view address) {
    auto started = m_core.Start(nowSeconds, address, m_config.roomAddress(), m_config.Validate());
    if (started) m_matchmaking.ScheduleStatsPush();
    // The m_cluster test keeps a repeated Start from building a second node. If joining fails, the
    // core that has just started is closed again and the caller gets the cluster's error, so the
    // server does not go on running alone when it was configured for a cluster.
    if (started && !m_cluster) {
        if (auto joined = StartCluster(); !joined) {
            m_core.CloseAll("the server could not join its cluster");
            return joined;
        }
    }
    return started;
}

Result<void> RoomServer::StartCluster() {
    const ClusterConfig& cluster = m_config.cluster;
    // Without a cluster this succeeds and leaves m_cluster null. The failures below also return
    // before m_cluster is set, so no half-built node remains.
    if (!cluster.enabled()) return Result<void>::Ok();
    auto key = TicketKey::FromFile(cluster.secretFile);
    if (!key) return key.error();
    auto address = ParseDirectoryUrl(cluster.directoryUrl);
    if (!address) return address.error();
    // The directory's thread logs through the server's sinks under its own name.
    auto log =
            std::make_shared<spdlog::logger>("hv-directory", m_core.log().sinks().begin(), m_core.log().sinks().end());
    // A new spdlog logger has its own level, so the server's is copied. A later change to the
    // server's level does not reach it.
    log->set_level(m_core.log().level());
    auto directory =
            std::make_unique<RedisDirectory>(*address, cluster.publicAddress, cluster.directoryTtlMs, std::move(log));
    // Wall-clock milliseconds, in contrast to the server's own time, which counts seconds from its
    // start.
    auto wallClockMs = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    m_cluster = std::make_unique<ClusterNode>(m_context, m_matchmaking, m_sessions, std::move(directory),
                                              std::move(key).value(), wallClockMs);
    // Matchmaking gets a plain pointer while m_cluster keeps ownership, so the pointer must be
    // withdrawn before the node is destroyed.
    m_matchmaking.AttachCluster(m_cluster.get());
    m_core.log().info("in the cluster of {} as {} ({})", cluster.directoryUrl, cluster.publicAddress,
                      ToString(cluster.role));
    return Result<void>::Ok();
}

void RoomServer::Shutdown() {
    if (!isRunning()) return;
    // Logged before anything is cleared, while the counts still show what is being closed.
    m_core.log().info("shutting down: {} sessions, {} rooms", m_sessions.sessions().size(), roomCount());
    // Rooms are not unwound one leave at a time (nobody is left to tell).
    m_core.CloseAll("the server is shutting down");
    m_sessions.Clear();
    m_matchmaking.Clear();
    // Leaving takes this server, its rooms and names out of the directory.
    m_matchmaking.AttachCluster(nullptr);
    // Destroyed only after matchmaking has let go of its pointer, which would otherwise dangle.
    m_cluster.reset();
}

ServerStats RoomServer::stats() const {
    // Starts from a copy of the running counters and fills in the current totals by walking the
    // rooms and lobbies, so the cost grows with their number. Inactive players hold slots but are
    // not counted as playing.
    ServerStats out = m_stats;
    out.traffic = m_core.traffic();
    out.connectedPeers = m_core.peerCount();
    out.sessions = m_sessions.sessions().size();
    out.rooms = roomCount();
    out.playersInRooms = 0;
    for (const auto& [key, room] : m_matchmaking.rooms()) out.playersInRooms += room->activeCount();
    out.playersInLobbies = 0;
    for (const auto& [key, lobby] : m_matchmaking.lobbies()) out.playersInLobbies += lobby.members().size();
    return out;
}

const Room* RoomServer::FindRoom(std::string_view appVersion, std::string_view name) const {
    return m_matchmaking.FindRoom(appVersion, name);
}

// ---- PeerServiceHooks ----

void RoomServer::RefuseMalformed(PeerId peer, MessageType operation, const Error& error) {
    // The protocol answers every undecodable frame with MalformedMessage; the codec's reason leads the text.
    m_core.Refuse(peer, operation, ErrorCode::MalformedMessage, error.ToString());
}

// Only builds the reply; sending it is left to the caller.
AnyMessage RoomServer::ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t requestId) {
    OperationError error;
    error.operation = operation;
    error.code = code;
    error.message = std::move(message);
    error.requestId = requestId;
    return error;
}

void RoomServer::Dispatch(PeerId peer, AnyMessage& message) {
    // Connect is handled before the lookup because a connecting peer has no session yet.
    if (const auto* connect = std::get_if<Connect>(&message)) return m_sessions.OnConnect(peer, *connect);
    PeerSession* session = m_sessions.Find(peer);
    if (!session) return;  // the core passes on other requests only from logged-in peers
    DispatchInSession(*session, message);
}

void RoomServer::DispatchInSession(PeerSession& session, AnyMessage& message) {
    // The chain is resolved at compile time for each message type, so each handler receives its
    // own concrete type. A type without a branch still compiles and ends in the refusal at the
    // bottom, so a new message needs a branch here. The message is passed as non-const because
    // OnRaiseEvent moves its content out.
    const MessageType type = TypeOf(message);
    std::visit(
            [&](auto& m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, JoinLobby>)
                    m_matchmaking.OnJoinLobby(session, m);
                else if constexpr (std::is_same_v<M, LeaveLobby>)
                    m_matchmaking.OnLeaveLobby(session);
                else if constexpr (std::is_same_v<M, GetLobbyStats>)
                    m_matchmaking.OnGetLobbyStats(session);
                else if constexpr (std::is_same_v<M, FindFriends>)
                    m_cluster ? m_cluster->OnFindFriends(session, m) : m_sessions.OnFindFriends(session, m);
                else if constexpr (std::is_same_v<M, RedeemTicket>)
                    m_cluster ? m_cluster->OnRedeemTicket(session, m)
                              : m_context.Refuse(session, type, ErrorCode::InvalidOperation,
                                                 "this server is not in a cluster");
                else if constexpr (std::is_same_v<M, CreateRoom>)
                    m_matchmaking.OnCreateRoom(session, m);
                else if constexpr (std::is_same_v<M, JoinRoom>)
                    m_matchmaking.OnJoinRoom(session, m);
                else if constexpr (std::is_same_v<M, JoinRandomRoom>)
                    m_matchmaking.OnJoinRandomRoom(session, m);
                else if constexpr (std::is_same_v<M, JoinOrCreateRoom>)
                    m_matchmaking.OnJoinOrCreateRoom(session, m);
                else if constexpr (std::is_same_v<M, LeaveRoom>)
                    m_operations.OnLeaveRoom(session, m);
                else if constexpr (std::is_same_v<M, SetProperties>)
                    m_operations.OnSetProperties(session, m);
                else if constexpr (std::is_same_v<M, SetRoomFlags>)
                    m_operations.OnSetRoomFlags(session, m);
                else if constexpr (std::is_same_v<M, SetMasterClient>)
                    m_operations.OnSetMasterClient(session, m);
                else if constexpr (std::is_same_v<M, RaiseEvent>)
                    m_operations.OnRaiseEvent(session, m);
                else if constexpr (std::is_same_v<M, StaffLogin>)
                    m_staffLogins.OnStaffLogin(session, m);
                else
                    m_context.Refuse(session, type, ErrorCode::InvalidOperation,
                                     fmt::format("{} is not handled", ToString(type)));
            },
            message);
}

// Forgetting the session comes last, since leaving the room and the lobby both still work on it.
// An unknown peer is ignored, so a second call for the same peer does nothing.
void RoomServer::EndSession(PeerId peer, bool keepSlot) {
    PeerSession* session = m_sessions.Find(peer);
    if (!session) return;
    if (session->isInRoom()) m_operations.LeaveRoomOf(*session, keepSlot);
    m_matchmaking.LeaveLobbyOf(*session, false);
    m_sessions.Forget(peer);
}

void RoomServer::RunTimers() {
    // Slots lapse first because that marks listings as changed, before the empty rooms and lobbies
    // are dealt with.
    m_operations.ExpireInactivePlayers();
    m_matchmaking.ExpireEmptyRooms();
    m_matchmaking.FlushLobbies();
    m_matchmaking.PushLobbyStats();
    if (m_cluster) m_cluster->RunTimers();
}

}  // namespace realtime
