/*
 * Wires the chat service together and routes what the core hands it: requests go to the presence
 * or channel part by message type, timers drive channel expiry and cluster delivery, and refusals
 * are shaped as ChatError. The parts reach the core, config and counters through one shared
 * context that holds references, not copies. A relay is created only when a directory URL is
 * configured, and the channels get a raw pointer to it, so Start attaches it after creation and
 * Shutdown detaches it before destruction.
 */
#include "realtime/server/chat/ChatServer.h"

#include <type_traits>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "realtime/server/cluster/ClusterConfig.h"
#include "realtime/server/cluster/RedisChatRelay.h"

namespace realtime {

// Members initialise in declaration order: m_core reads m_config after the move into it, and
// m_context binds to config, counters and core before the two parts take it.
ChatServer::ChatServer(ChatServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger)
        : m_config(std::move(config)),
          m_core(m_config.peer, transport, std::move(logger),
                 PeerServiceWording{"chat", "chat peer", "hv-chat", MessageType::ChatConnect, MessageType::ChatError,
                                    ServiceKind::Chat},
                 *this),
          m_context(m_core, m_config, m_stats), m_presence(m_context), m_channels(m_context) {}

ChatServer::~ChatServer() = default;

Result<void> ChatServer::Start(double nowSeconds, std::string_view address) {
    auto started = m_core.Start(nowSeconds, address, m_config.address(), m_config.Validate());
    // Ends here when the core did not start, when an earlier Start already made the relay, or when
    // no cluster is configured.
    if (!started || m_relay || m_config.directoryUrl.empty()) return started;
    auto directory = ParseDirectoryUrl(m_config.directoryUrl);
    if (!directory) return directory.error();
    // The relay logs under its own name into the same sinks; its level is copied once, so a later
    // change on the core's logger does not carry over.
    auto log =
            std::make_shared<spdlog::logger>("hv-chat-relay", m_core.log().sinks().begin(), m_core.log().sinks().end());
    log->set_level(m_core.log().level());
    m_relay = std::make_unique<RedisChatRelay>(*directory, m_config.serverId, std::move(log));
    m_channels.AttachRelay(m_relay.get());
    return started;
}

void ChatServer::RunTimers() {
    m_channels.ExpireEmptyChannels();
    if (!m_relay) return;
    for (RelayedChat& relayed : m_relay->TakeIncoming()) m_channels.DeliverRelayed(relayed);
}

void ChatServer::Shutdown() {
    if (!isRunning()) return;
    // Logged first, because the sizes are gone once the parts are cleared.
    m_core.log().info("chat shutting down: {} sessions, {} channels", m_presence.userCount(), m_channels.size());
    m_core.CloseAll("the chat server is shutting down");
    m_presence.Clear();
    m_channels.Clear();
    // Detached before the reset, so the channels do not keep a pointer to a destroyed relay.
    m_channels.AttachRelay(nullptr);
    m_relay.reset();
}

ChatServerStats ChatServer::stats() const {
    // Event counters come from m_stats; traffic and current sizes are read from their owners and
    // overwrite the copy's fields.
    ChatServerStats out = m_stats;
    out.traffic = m_core.traffic();
    out.connectedPeers = m_core.peerCount();
    out.users = m_presence.userCount();
    out.channels = m_channels.size();
    out.subscriptions = m_channels.subscriptionCount();
    return out;
}

// ---- PeerServiceHooks ----

void ChatServer::RefuseMalformed(PeerId peer, MessageType operation, const Error& error) {
    // A chat message over the protocol's size fails to decode; it is still a size refusal to count.
    if (error.code == ErrorCode::TooManyElements || error.code == ErrorCode::FrameTooLarge) ++m_stats.oversizeMessages;
    m_core.Refuse(peer, operation, error.code, error.message);
}

AnyMessage ChatServer::ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t) {
    ChatError error;
    error.operation = operation;
    error.code = code;
    error.message = std::move(message);
    return error;
}

void ChatServer::Dispatch(PeerId peer, AnyMessage& message) {
    // Handled before the session lookup, since a peer logging in may have no session yet.
    if (const auto* connect = std::get_if<ChatConnect>(&message)) return m_presence.OnConnect(peer, *connect);
    ChatSession* session = m_presence.Find(peer);
    if (!session) return;  // the core passes on other requests only from logged-in peers
    const MessageType type = TypeOf(message);
    // A message type without a branch of its own still compiles and ends in the InvalidOperation
    // refusal.
    std::visit(
            [&](auto& m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, ChatSubscribe>)
                    m_channels.OnSubscribe(*session, m);
                else if constexpr (std::is_same_v<M, ChatUnsubscribe>)
                    m_channels.OnUnsubscribe(*session, m);
                else if constexpr (std::is_same_v<M, ChatPublish>)
                    m_channels.OnPublish(*session, m);
                else if constexpr (std::is_same_v<M, ChatPrivateMessage>)
                    m_presence.OnPrivateMessage(*session, m);
                else if constexpr (std::is_same_v<M, ChatSetStatus>)
                    m_presence.OnSetStatus(*session, m);
                else
                    m_context.Refuse(*session, type, ErrorCode::InvalidOperation,
                                     fmt::format("{} is not handled", ToString(type)));
            },
            message);
}

void ChatServer::EndSession(PeerId peer, bool) {
    ChatSession* session = m_presence.Find(peer);
    if (!session) return;
    // Leaving the channels needs the session, so it comes before presence forgets it.
    m_channels.LeaveAll(*session);
    m_presence.Forget(*session);
}

}  // namespace realtime
