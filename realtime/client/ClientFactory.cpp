/*
 * Builds a RoomClient by deriving the transport's configuration from the settings, picking a
 * loopback or UDP transport, and handing settings and transport to the client.
 */
#include "realtime/client/ClientFactory.h"

#include <algorithm>

#include "realtime/transport/EnetTransport.h"
#include "realtime/transport/LoopbackTransport.h"

namespace realtime {

TransportConfig ClientTransportConfig(const ClientSettings& settings) {
    // Fields not set below keep TransportConfig's defaults. The default peer time-out is also the
    // floor for the maximum taken below.
    TransportConfig config;
    config.channelCount = settings.channelCount;
    config.maxFrameBytes = settings.codecLimits.maxFrameBytes;
    config.connectTimeoutSeconds = settings.connectTimeoutSeconds;
    // The client's own silence time-out decides; the transport's only backs it up.
    config.peerTimeoutSeconds = std::max(settings.serverTimeoutSeconds, config.peerTimeoutSeconds);
    config.disconnectTimeoutSeconds = settings.disconnectTimeoutSeconds;
    return config;
}

std::unique_ptr<RoomClient> MakeRoomClient(ClientSettings settings, std::shared_ptr<LoopbackNetwork> network,
                                           std::shared_ptr<spdlog::logger> logger) {
    // Has to come before settings is moved into the client at the end.
    const TransportConfig config = ClientTransportConfig(settings);
    std::unique_ptr<ClientTransport> transport;
    if (network)
        transport = std::make_unique<LoopbackClientTransport>(std::move(network), config);
    else
        transport = std::make_unique<EnetClientTransport>(config, logger);
    return std::make_unique<RoomClient>(std::move(settings), std::move(transport), std::move(logger));
}

}  // namespace realtime
