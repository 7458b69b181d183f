#pragma once
#include <memory>
#include <string>

#include "realtime/client/ClientSettings.h"
#include "realtime/protocol/Result.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

class LoopbackNetwork;
class LoopbackServerTransport;
class RoomServer;

/// The server of offline mode: a real RoomServer on a private in-process loopback network with no latency
/// or loss, so an offline session follows the same room rules as an online one. The RoomClient that turns
/// offline mode on makes one, connects to it through MakeClientTransport() and polls it with its own clock.
/// Its staff accounts are the client settings' offlineStaffAccounts (the game hands in its asset's), so that a
/// staff login works offline too.
class OfflineRoomServer {
public:
    /// The loopback name the server listens on.
    static constexpr const char* Address = "offline";

    /// Starts the server at nowSeconds (server time counts from there). settings: the client's, for the
    /// channels and frame size both ends must share. logger: where the client logs (the server logs warnings
    /// and errors there only).
    static Result<std::unique_ptr<OfflineRoomServer>> Start(double nowSeconds, const ClientSettings& settings,
                                                            const std::shared_ptr<spdlog::logger>& logger);
    ~OfflineRoomServer();
    OfflineRoomServer(const OfflineRoomServer&) = delete;
    OfflineRoomServer& operator=(const OfflineRoomServer&) = delete;

    /// A client transport on the offline network, to connect to Address.
    std::unique_ptr<ClientTransport> MakeClientTransport(const ClientSettings& settings) const;
    /// Receives and answers what is due at nowSeconds.
    void Poll(double nowSeconds);
    /// Packets still on their way between the client and the server.
    bool hasTrafficInFlight() const;
    const RoomServer& server() const { return *m_server; }

private:
    OfflineRoomServer() = default;

    std::shared_ptr<LoopbackNetwork> m_network;
    std::unique_ptr<LoopbackServerTransport> m_transport;
    std::unique_ptr<RoomServer> m_server;
};

}  // namespace realtime
