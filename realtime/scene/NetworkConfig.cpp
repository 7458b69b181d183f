/*
 * Checks a networking setup and builds the factories that give a room client its transport.
 */
#include "realtime/scene/NetworkConfig.h"

#include <fmt/format.h>

#include "realtime/client/ClientFactory.h"
#include "realtime/transport/EnetTransport.h"
#include "realtime/transport/LoopbackTransport.h"

namespace realtime {

std::vector<std::string> NetworkConfig::Validate() const {
    std::vector<std::string> problems = settings.Validate();
    // A problem reading "x = 0: rule" becomes "settings.x = 0: rule", which names the nested field
    // it belongs to.
    for (std::string& problem : problems) problem = "settings." + problem;
    // Both ends are allowed: 1 and 100 pass, 0 and 101 are reported.
    if (serializationRate < 1 || serializationRate > 100)
        problems.push_back(fmt::format("serializationRate = {}: must be in 1..100", serializationRate));
    return problems;
}

ClientTransportFactory EnetTransportFactory() {
    return [](const ClientSettings& settings) -> std::unique_ptr<ClientTransport> {
        return std::make_unique<EnetClientTransport>(ClientTransportConfig(settings));
    };
}

ClientTransportFactory LoopbackTransportFactory(std::shared_ptr<LoopbackNetwork> network) {
    // The lambda holds its own shared_ptr, so the network lives at least as long as the factory. A
    // null network yields a null transport, meaning offline only.
    return [network](const ClientSettings& settings) -> std::unique_ptr<ClientTransport> {
        if (!network) return nullptr;
        return std::make_unique<LoopbackClientTransport>(network, ClientTransportConfig(settings));
    };
}

}  // namespace realtime
