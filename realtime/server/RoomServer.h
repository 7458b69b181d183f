#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/Matchmaking.h"
#include "realtime/server/PeerServiceCore.h"
#include "realtime/server/PeerSession.h"
#include "realtime/server/Room.h"
#include "realtime/server/RoomOperations.h"
#include "realtime/server/RoomServiceContext.h"
#include "realtime/server/ServerConfig.h"
#include "realtime/server/ServerStats.h"
#include "realtime/server/Service.h"
#include "realtime/server/SessionRegistry.h"
#include "realtime/server/StaffLogins.h"
#include "realtime/server/cluster/ClusterNode.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

/// The room service: sessions, lobbies per application version, rooms, properties, events and the event
/// cache, relayed over a ServerTransport. Single-threaded: everything happens inside Poll. No clock of its
/// own: time comes in through Start and Poll.
///
/// A façade over its parts: the PeerServiceCore (transport, frames, rates, refusals), the SessionRegistry
/// (Connect, friends), Matchmaking (lobbies, create and join), RoomOperations (what players do in a room) and
/// StaffLogins (staff roles the server stamps).
///
/// Wire conventions (see docs/protocol.md): reliable frames travel on transport channel 0, unreliable ones
/// (Pong, unreliable events) on channel 1 + eventChannel % (channelCount - 1). Every refused request is
/// answered by OperationError naming the request type; a frame whose type cannot be read is answered with
/// operation = OperationError.
class RoomServer final : public Service, private PeerServiceHooks {
public:
    /// The transport must outlive the server. logger: where the server logs (null: a "hv-server" logger on
    /// stderr at config.peer.logLevel).
    RoomServer(ServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger = {});
    /// Shuts down when still running.
    ~RoomServer() override;

    /// Validates the config and starts the transport on address (config.roomAddress() when empty) unless it
    /// is listening already. nowSeconds is the server's time zero (server time counts from it).
    Result<void> Start(double nowSeconds, std::string_view address = {});
    /// Receives, handles and sends what is due at nowSeconds.
    void Poll(double nowSeconds) override { m_core.Poll(nowSeconds); }
    /// Sends every session a DisconnectNotice(ServerShutdown), disconnects them and stops the transport.
    void Shutdown() override;
    std::string_view serviceName() const override { return "rooms"; }
    int waitHandle() const override { return m_core.waitHandle(); }
    double nextDueSeconds() const override { return m_core.nextDueSeconds(); }

    bool isRunning() const { return m_core.isRunning(); }
    /// Drains the server before a stop: from now on every room creation is refused with ServerFull, while the
    /// rooms that exist play on (joins and rejoins included) until they empty and expire.
    void StopTakingRooms() { m_matchmaking.StopCreatingRooms(); }
    bool isDraining() const { return !m_matchmaking.isCreatingRooms(); }
    const ServerConfig& config() const { return m_config; }
    /// Seconds since Start, at the last Poll.
    double serverTime() const { return m_core.now(); }
    /// The logged-in session of a peer; null for an unknown peer or one that has not logged in.
    const PeerSession* session(PeerId peer) const { return m_sessions.Find(peer); }
    /// Counters and current sizes.
    ServerStats stats() const;

    /// A room by application version and name; null when there is none.
    const Room* FindRoom(std::string_view appVersion, std::string_view name) const;
    size_t roomCount() const { return m_matchmaking.rooms().size(); }
    /// The server's part in its cluster; null for a server alone (or before Start).
    const ClusterNode* cluster() const { return m_cluster.get(); }

private:
    // ---- PeerServiceHooks ----
    void Dispatch(PeerId peer, AnyMessage& message) override;
    void EndSession(PeerId peer, bool keepSlot) override;
    void RunTimers() override;
    void RefuseMalformed(PeerId peer, MessageType operation, const Error& error) override;
    AnyMessage ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t requestId) override;

    void DispatchInSession(PeerSession& session, AnyMessage& message);
    /// Joins the cluster of config.cluster (directory, ticket key); nothing for a server alone.
    Result<void> StartCluster();

    ServerConfig m_config;
    ServerStats m_stats;
    PeerServiceCore m_core;
    RoomServiceContext m_context;
    SessionRegistry m_sessions;
    Matchmaking m_matchmaking;
    RoomOperations m_operations;
    StaffLogins m_staffLogins;
    std::unique_ptr<ClusterNode> m_cluster;
};

}  // namespace realtime
