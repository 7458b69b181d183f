#pragma once
// Where one world's lobby chat connects: the chat service's address (the platform's chat application
// identifier: empty means the game has no chat service) and how its transport is made.
#include <functional>
#include <memory>
#include <string>

#include "realtime/client/chat/ChatClientSettings.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace engine {
class World;
}

namespace game {

struct LobbyChatService {
    /// "host:port" of the chat server, or a loopback server's name; empty: no chat service.
    std::string address;
    /// Makes the transport a new chat client dials with.
    std::function<std::unique_ptr<realtime::ClientTransport>(const realtime::ChatClientSettings&)> transport;
    /// The clock chat clients are serviced with, seconds; empty: the world's unscaled time.
    std::function<double()> clock;
    /// Where chat clients log; null: their own logger on stderr.
    std::shared_ptr<spdlog::logger> logger;

    /// The current world's chat service (unset until Configure).
    static const LobbyChatService& Current();
    /// Sets the chat service of `world`.
    static void Configure(engine::World& world, LobbyChatService service);
    /// A usable service is configured.
    bool isSet() const { return !address.empty() && static_cast<bool>(transport); }
    double now() const;
};

}  // namespace game
