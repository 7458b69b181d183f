#pragma once
// The public header of the chat service: the server, its config and statistics.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/PeerServiceCore.h"
#include "realtime/server/Service.h"
#include "realtime/server/chat/ChatServerConfig.h"
#include "realtime/server/chat/ChatServerStats.h"
#include "realtime/server/chat/ChatSession.h"
#include "realtime/server/chat/PublicChannel.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

// Instantiated once, in ChatServer.cpp.
extern template class PeerServiceCore<ChatServerConfig, ChatSession, ChatServerStats>;

/// The chat service: users by user id (one session each), public channels with a bounded history, private
/// messages and online status with friend updates, relayed over a ServerTransport. Single-threaded:
/// everything happens inside Poll. No clock of its own: time comes in through Start and Poll.
///
/// Senders are always stamped from the session (a client cannot speak for another). Message contents are
/// stored and forwarded as they came, never interpreted. Users of different application versions never
/// meet: channels, private messages and status updates stay within one version.
///
/// Wire conventions (see docs/protocol.md): everything travels reliable on transport channel 0 except Pong
/// (unreliable, channel 1). Every refused request is answered by ChatError naming the request type (within
/// a per-peer reply budget); a frame whose type cannot be read is answered with operation = ChatError.
///
/// Status: a user is offline (0) to others until it sets a status; an invisible user (1) is shown to its
/// followers as offline, without its message. Followers get an update when the status they see changes or
/// a new message comes with it, the current status of each user they start following that is not offline,
/// and offline when the user leaves.
class ChatServer final : public PeerServiceCore<ChatServerConfig, ChatSession, ChatServerStats> {
public:
    /// The transport must outlive the server. logger: where the server logs (null: a "hv-chat" logger on
    /// stderr at config.logLevel).
    ChatServer(ChatServerConfig config, ServerTransport& transport, std::shared_ptr<spdlog::logger> logger = {});
    ~ChatServer() override;

    /// Validates the config and starts the transport on address (config.address() when empty) unless it is
    /// listening already. nowSeconds is the server's time zero (server time counts from it).
    Result<void> Start(double nowSeconds, std::string_view address = {});
    /// Sends every session a DisconnectNotice(ServerShutdown), disconnects them and stops the transport.
    void Shutdown() override;
    std::string_view serviceName() const override { return "chat"; }

    // isRunning(), config(), serverTime(), session(peer) and Poll come from PeerServiceCore.
    /// Counters and current sizes.
    ChatServerStats stats() const;

    /// The active session of a user id; null when that user is not connected.
    const ChatSession* FindUser(std::string_view userId) const;
    /// A public channel by application version and name; null when there is none.
    const PublicChannel* FindChannel(std::string_view appVersion, std::string_view name) const;
    size_t channelCount() const { return m_channels.size(); }

private:
    using ChannelKey = std::pair<std::string, std::string>;  // (application version, channel name)

    // ---- PeerServiceCore hooks (ChatServer.cpp) ----
    void InitSession(ChatSession& session) override;
    const std::string& LabelOf(const ChatSession& session) const override { return session.userId; }
    std::optional<std::string> ChargeFrame(ChatSession& session, size_t bytes) override;
    void RefuseMalformed(ChatSession& session, MessageType operation, const Error& error) override;
    void Dispatch(ChatSession& session, AnyMessage& message) override;
    /// Takes the user out of its channels, the user index and the follower index; followers hear it left.
    void EndSession(ChatSession& session, bool keepSlot) override;
    /// Forgets channels empty for longer than emptyChannelTtlSeconds.
    void RunServiceTimers() override;
    AnyMessage ErrorReply(MessageType operation, ErrorCode code, std::string message, uint32_t requestId) override;

    // ---- Operations (ChatServerOps.cpp) ----
    void OnConnect(ChatSession& session, const ChatConnect& message);
    void RefuseConnect(ChatSession& session, ErrorCode code, DisconnectCause cause, std::string text);
    void OnSubscribe(ChatSession& session, const ChatSubscribe& message);
    void OnUnsubscribe(ChatSession& session, const ChatUnsubscribe& message);
    void OnPublish(ChatSession& session, ChatPublish& message);
    void OnPrivateMessage(ChatSession& session, ChatPrivateMessage& message);
    void OnSetStatus(ChatSession& session, ChatSetStatus& message);
    /// Checks a chat message's size and the sender's message rate; refuses and returns nullopt, or returns
    /// the message's encoded size and takes one message from the budget.
    std::optional<size_t> AdmitMessage(ChatSession& session, MessageType operation, const Value& message);
    /// The channel, created when absent (evicting the longest-empty channel at the cap); null with why set.
    PublicChannel* ChannelFor(const std::string& appVersion, const std::string& name, ErrorCode& why);
    void RemoveChannel(std::map<ChannelKey, PublicChannel>::iterator it);
    /// Replaces the users the session follows; sends it the status of each newly followed user.
    void SetFollowing(ChatSession& session, std::vector<std::string> friends);
    /// The status a user shows its followers (offline while invisible or unset).
    static int32_t VisibleStatus(const ChatSession& user);
    /// Sends update to every active follower of the user within its application version.
    void SendToFollowers(const ChatSession& user, const ChatStatusUpdate& update);
    ChatSession* ActiveUser(std::string_view userId);

    std::map<std::string, PeerId, std::less<>> m_users;                // user id -> active session
    std::map<std::string, std::set<PeerId>, std::less<>> m_followers;  // user id -> sessions following it
    std::map<ChannelKey, PublicChannel> m_channels;
};

} // namespace realtime
