#pragma once
#include <memory>

#include "realtime/client/ClientSettings.h"
#include "realtime/client/RoomClient.h"

namespace spdlog {
class logger;
}

namespace realtime {

class LoopbackNetwork;

/// A client whose transport suits the settings: a loopback transport on network when one is given (the
/// server address is then the loopback server's name), else UDP to settings.ResolvedAddress().
std::unique_ptr<RoomClient> MakeRoomClient(ClientSettings settings, std::shared_ptr<LoopbackNetwork> network = {},
                                           std::shared_ptr<spdlog::logger> logger = {});

/// The transport settings a client with these settings uses (channels, frame size, time-outs).
TransportConfig ClientTransportConfig(const ClientSettings& settings);

}  // namespace realtime
