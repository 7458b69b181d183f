#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "realtime/client/ClientSettings.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// Makes the transport a world's room client dials with (loopback in tests and embedded runs, ENet
/// otherwise). A null result means offline only.
using ClientTransportFactory = std::function<std::unique_ptr<ClientTransport>(const ClientSettings&)>;

/// How a world's NetworkSystem is set up. Every field has a usable default (offline only, world clock).
struct NetworkConfig {
    ClientSettings settings;
    /// Empty: the client has no transport and can only play offline.
    ClientTransportFactory transportFactory;
    /// The clock the client is serviced with and streams are timed by, seconds (monotonic). Empty: the
    /// world's unscaled time. Every end of one loopback network must use the same clock.
    std::function<double()> clock;
    /// State-stream records per second.
    int serializationRate = 10;
    /// The game loads a scene after every join (a map): the message queue holds from the moment the room is
    /// joined until that scene has loaded and run its first frame, so what the room sends a joiner (cached
    /// objects, buffered calls, live traffic, in the room's order) reaches the new scene. The queue stays held
    /// until a scene loads (Network::LoadLevel or any scene load). Online rooms only: an offline room has no
    /// cache to replay.
    bool holdQueueAfterJoin = false;

    /// Each problem as "field = value: rule"; empty when usable.
    std::vector<std::string> Validate() const;
};

class LoopbackNetwork;

/// A factory of UDP (ENet) transports with the settings' transport configuration.
ClientTransportFactory EnetTransportFactory();
/// A factory of in-process transports on `network` (the settings' server address names the loopback server).
ClientTransportFactory LoopbackTransportFactory(std::shared_ptr<LoopbackNetwork> network);

}  // namespace realtime
