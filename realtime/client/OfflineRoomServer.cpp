#include "realtime/client/OfflineRoomServer.h"

#include <algorithm>

#include <spdlog/logger.h>

#include "realtime/client/ClientFactory.h"
#include "realtime/server/RoomServer.h"
#include "realtime/transport/LoopbackTransport.h"

namespace realtime {

Result<std::unique_ptr<OfflineRoomServer>> OfflineRoomServer::Start(double nowSeconds, const ClientSettings& settings,
                                                                    const std::shared_ptr<spdlog::logger>& logger) {
    Result<std::shared_ptr<LoopbackNetwork>> network = LoopbackNetwork::Create();
    if (!network) return network.error();
    ServerConfig config;
    config.peer.channelCount = settings.channelCount;
    config.peer.maxFrameBytes = settings.codecLimits.maxFrameBytes;
    // One local player: the server's time-outs must never end the session the client keeps alive itself.
    config.peer.peerTimeoutSeconds = std::max(config.peer.peerTimeoutSeconds, settings.serverTimeoutSeconds);
    config.lobbyStatsIntervalSeconds = 0.0;
    // The limits that keep one client from starving others on a shared server have nobody to protect here:
    // a local game may burst and recreate rooms as fast as it likes. Every room rule still holds.
    config.peer.rateLimit.framesPerSecond = 1e7;
    config.peer.rateLimit.frameBurst = 1e8;
    config.peer.rateLimit.bytesPerSecond = 1e10;
    config.peer.rateLimit.byteBurst = 1e11;
    config.peer.rateLimitDisconnectAfter = 0;
    config.peer.floodDisconnectSeconds = 0.0;
    config.maxRoomsCreatedPerMinute = 0;
    config.staffAccounts = settings.offlineStaffAccounts;

    auto serverLog =
            std::make_shared<spdlog::logger>("hv-offline-server", logger->sinks().begin(), logger->sinks().end());
    serverLog->set_level(spdlog::level::warn);

    std::unique_ptr<OfflineRoomServer> offline(new OfflineRoomServer());
    offline->m_network = std::move(network.value());
    offline->m_transport = std::make_unique<LoopbackServerTransport>(offline->m_network, config.transportConfig());
    offline->m_server = std::make_unique<RoomServer>(config, *offline->m_transport, std::move(serverLog));
    if (Result<void> started = offline->m_server->Start(nowSeconds, Address); !started) return started.error();
    return offline;
}

OfflineRoomServer::~OfflineRoomServer() {
    // The server goes before the transport it uses, the transport before the network.
    m_server.reset();
    m_transport.reset();
}

std::unique_ptr<ClientTransport> OfflineRoomServer::MakeClientTransport(const ClientSettings& settings) const {
    return std::make_unique<LoopbackClientTransport>(m_network, ClientTransportConfig(settings));
}

void OfflineRoomServer::Poll(double nowSeconds) { m_server->Poll(nowSeconds); }

bool OfflineRoomServer::hasTrafficInFlight() const { return m_network->packetsInFlight() > 0; }

}  // namespace realtime
