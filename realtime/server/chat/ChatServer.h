#pragma once
// The public header of the chat service: the server, its config and statistics.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/PeerServiceCore.h"
#include "realtime/server/Service.h"
#include "realtime/server/chat/ChatChannels.h"
#include "realtime/server/chat/ChatPresence.h"
#include "realtime/server/chat/ChatRelay.h"
#include "realtime/server/chat/ChatServerConfig.h"
#include "realtime/server/chat/ChatServerStats.h"
#include "realtime/server/chat/ChatServiceContext.h"
#include "realtime/server/chat/ChatSession.h"
#include "realtime/server/chat/PublicChannel.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

/// The chat service: users by user id (one session each), public channels with a bounded history, private
/// messages and online status with friend updates, relayed over a ServerTransport. Single-threaded:
/// everything happens inside Poll. No clock of its own: time comes in through Start and Poll.
///
/// A façade over its parts: the PeerServiceCore (transport, frames, rates, refusals), ChatPresence (connect,
/// private messages, status) and ChatChannels (public channels).
///
/// Senders are always stamped from the session (a client cannot speak for another). Message contents are
/// stored and forwarded as they came, never interpreted. Users of different application versions never
/// meet: channels, private messages and status updates stay within one version.
///
/// Wire conventions (see docs/protocol.md): everything travels reliable on transport channel 0 except Pong
/// (unreliable, channel 1). Every refused request is answered by ChatError naming the request type (within
/// a per-peer reply budget); a frame whose type cannot be read is answered with operation = ChatError.
class ChatServer final : public Service, private PeerServiceHooks {
public:
    /// The transport must outlive the server. logger: where the server logs (null: a "hv-chat" logger on
    /// stderr at config.peer.logLevel).
    ChatServer(ChatServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger = {});
    ~ChatServer() override;

    /// Validates the config and starts the transport on address (config.address() when empty) unless it is
    /// listening already. nowSeconds is the server's time zero (server time counts from it).
    Result<void> Start(double nowSeconds, std::string_view address = {});
    /// Receives, handles and sends what is due at nowSeconds.
    void Poll(double nowSeconds) override { m_core.Poll(nowSeconds); }
    /// Sends every session a DisconnectNotice(ServerShutdown), disconnects them and stops the transport.
    void Shutdown() override;
    std::string_view serviceName() const override { return "chat"; }
    int waitHandle() const override { return m_core.waitHandle(); }
    double nextDueSeconds() const override { return m_core.nextDueSeconds(); }

    bool isRunning() const { return m_core.isRunning(); }
    const ChatServerConfig& config() const { return m_config; }
    /// Seconds since Start, at the last Poll.
    double serverTime() const { return m_core.now(); }
    /// Counters and current sizes.
    ChatServerStats stats() const;

    /// The session of a connected user id; null when that user is not connected.
    const ChatSession* FindUser(std::string_view userId) const { return m_presence.FindUser(userId); }
    /// A public channel by application version and name; null when there is none.
    const PublicChannel* FindChannel(std::string_view appVersion, std::string_view name) const {
        return m_channels.Find(appVersion, name);
    }
    size_t channelCount() const { return m_channels.size(); }

private:
    // ---- PeerServiceHooks ----
    void Dispatch(PeerId peer, AnyMessage& message) override;
    /// Takes the user out of its channels, the user index and the follower index; followers hear it left.
    void EndSession(PeerId peer, bool keepSlot) override;
    void RunTimers() override;
    void RefuseMalformed(PeerId peer, MessageType operation, const Error& error) override;
    AnyMessage ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t requestId) override;

    ChatServerConfig m_config;
    ChatServerStats m_stats;
    PeerServiceCore m_core;
    ChatServiceContext m_context;
    ChatPresence m_presence;
    ChatChannels m_channels;
    std::unique_ptr<ChatRelay> m_relay;  // in a cluster: public channels across servers
};

}  // namespace realtime
