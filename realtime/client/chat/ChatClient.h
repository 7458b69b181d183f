#pragma once
// The public header of the chat client: the client, its settings, states, listener and channels.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "realtime/client/ClientEnums.h"
#include "realtime/client/ClientSession.h"
#include "realtime/client/chat/ChatChannel.h"
#include "realtime/client/chat/ChatClientSettings.h"
#include "realtime/client/chat/ChatClientState.h"
#include "realtime/client/chat/ChatEnums.h"
#include "realtime/client/chat/ChatListener.h"
#include "realtime/client/chat/ChatMessageHandler.h"
#include "realtime/protocol/Messages.h"
#include "realtime/protocol/Result.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

/// Counters of a chat client since it was made.
struct ChatClientStats {
    uint64_t messagesSent = 0;  // frames handed to the transport
    uint64_t bytesSent = 0;
    uint64_t messagesReceived = 0;  // frames received
    uint64_t bytesReceived = 0;
    uint64_t refusedSends = 0;  // operations refused locally (state, arguments, transport)
    uint64_t serverErrors = 0;  // ChatError answers
    uint64_t undecodableFrames = 0;
    uint64_t unexpectedMessages = 0;  // decodable frames a chat server never sends, or sent out of place
    uint64_t duplicateEntries = 0;    // channel messages already held (dropped)
};

/// The client of the chat service: one session, public channels with their messages, private
/// conversations, the own online status and the friends whose status it follows. Single-threaded, and
/// time is an argument: call Service(now) once per frame; it polls the transport, sends keep-alives and
/// runs the callbacks. No callback ever runs inside another call: operations return a Result at once (a
/// refusal is also logged) and their outcome arrives as callbacks from a later Service.
///
/// Everything a session learnt (channels, messages, statuses) stays readable after it ends, until the next
/// Connect starts afresh.
class ChatClient : private ClientSessionListener {
public:
    /// transport: the connection Connect dials (settings.serverAddress). logger: where the client logs
    /// (null: its own "hv-chat-client" logger on stderr).
    ChatClient(ChatClientSettings settings, std::unique_ptr<ClientTransport> transport,
               std::shared_ptr<spdlog::logger> logger = {});
    /// Drops the connection without callbacks; the transport tells the server.
    ~ChatClient() override;

    /// Polls the transport, runs the time-outs and keep-alives, and runs the callbacks of what arrived.
    /// nowSeconds: the caller's monotonic clock (a smaller value counts as the previous one).
    void Service(double nowSeconds);

    // ---- Connection ----
    /// Starts a session with the settings. Refused unless Uninitialized or Disconnected, with settings that
    /// fail Validate(), without a transport, or when the transport refuses the address.
    Result<void> Connect();
    /// Ends the session: Disconnecting at once, Disconnected with ClientRequest (and OnDisconnected) from a
    /// later Service. No-op unless connecting or connected.
    void Disconnect();

    ChatState state() const { return m_state; }
    /// Connected to the chat server (the handshake is done).
    bool isConnected() const { return m_state == ChatState::Connected; }
    /// Why the last session ended (None before that).
    ClientDisconnectCause disconnectCause() const { return m_cause; }
    const ChatClientSettings& settings() const { return m_settings; }
    /// The own user id (the settings' user id, or the nick name when that is empty).
    const std::string& userId() const { return m_settings.effectiveUserId(); }
    /// Smoothed round trip to the server, seconds (0 before the first Pong).
    double roundTripSeconds() const { return m_session.clock().roundTripSeconds(); }
    ChatClientStats stats() const;

    // ---- Listeners (safe to add and remove inside callbacks) ----
    /// The listener must stay alive until removed.
    void AddListener(ChatListener* listener) { m_listeners.Add(listener); }
    void RemoveListener(ChatListener* listener) { m_listeners.Remove(listener); }

    // ---- Channels ----
    /// Joins public channels (split into several requests past MaxChatChannelsPerRequest), asking for each
    /// channel's last historyLength messages (clamped to 0..MaxChatHistory). Refused when not connected,
    /// for an empty list and for a name that is empty or over MaxChannelNameBytes.
    Result<void> Subscribe(const std::vector<std::string>& channels, int historyLength = 0);
    /// Leaves public channels. Refused as Subscribe.
    Result<void> Unsubscribe(const std::vector<std::string>& channels);
    /// Sends a message to a subscribed public channel; every subscriber gets it, this client included
    /// (OnGetMessages). Refused locally when not connected, not subscribed or over MaxChatMessageBytes.
    Result<void> PublishMessage(const std::string& channel, const Value& message);
    /// Sends a private message to a connected user; the target gets it and this client its echo (both as
    /// OnPrivateMessage). An unknown or offline user is answered with OnChatError(UserNotFound).
    /// forwardToWebhook is passed on (the server ignores it).
    Result<void> SendPrivateMessage(const std::string& targetUserId, const Value& message,
                                    bool forwardToWebhook = false);

    /// Joined public channels by name, each with its messages.
    const std::map<std::string, ChatChannel>& publicChannels() const { return m_shared.publicChannels; }
    /// Private conversations by channel name ("<own id>:<partner id>").
    const std::map<std::string, ChatChannel>& privateChannels() const { return m_shared.privateChannels; }
    /// A public or private channel by name (public first); null when unknown.
    const ChatChannel* FindChannel(const std::string& name) const;
    /// The same, to add local messages or clear one.
    ChatChannel* FindChannel(const std::string& name);
    /// Forgets a private conversation (it comes back with the next message); false when unknown.
    bool RemovePrivateChannel(const std::string& name);
    /// The name of the private conversation with a user.
    std::string PrivateChannelName(const std::string& partnerUserId) const;

    // ---- Status and friends ----
    /// Sets the own status (ChatUserStatus numbers or the game's own) for the friends who follow this user.
    /// message nil: the previous status message stands. Refused when not connected or message too large.
    Result<void> SetOnlineStatus(int32_t status, const Value& message = {});
    int32_t onlineStatus() const { return m_status; }
    /// Follows these users' status (OnStatusUpdate; those online are reported at once). At most
    /// MaxStatusFriends in all; empty or over-long ids are refused. Refused when not connected.
    Result<void> AddFriends(const std::vector<std::string>& userIds);
    /// Stops following these users.
    Result<void> RemoveFriends(const std::vector<std::string>& userIds);
    /// The users followed, sorted.
    const std::vector<std::string>& friends() const { return m_friends; }
    /// The last status a followed user showed (nullopt: none received this session).
    std::optional<int32_t> FriendStatus(const std::string& userId) const;

private:
    void ResetSession();
    /// Ends the session (once): Disconnected with cause, OnDisconnected.
    void Finish(ClientDisconnectCause cause);
    void SetState(ChatState state);
    /// Runs the queued connection callbacks, in order (never nested: a callback's own changes queue behind).
    void DrainNotices();
    Result<void> Send(const AnyMessage& message);
    Result<void> Refuse(ErrorCode code, const std::string& what);
    Result<void> CheckConnected(const char* operation);
    Result<void> SendFriends(std::vector<std::string> friends);
    Result<void> CheckChannelList(const char* operation, const std::vector<std::string>& channels);
    /// Sends request once per MaxChatChannelsPerRequest channels.
    template <class Request>
    Result<void> SendInBatches(Request request, const std::vector<std::string>& channels);
    // ClientSessionListener
    void OnSessionMessage(AnyMessage& message) override;
    void OnSessionLost(ClientDisconnectCause cause) override;
    void OnConnectResult(const ChatConnectResult& message);

    ChatClientSettings m_settings;
    ClientSession m_session;
    std::shared_ptr<spdlog::logger> m_log;  // the session's
    ChatListenerList m_listeners;
    ChatClientState m_shared;
    ChatMessageHandler m_handler;

    ChatState m_state = ChatState::Uninitialized;
    ClientDisconnectCause m_cause = ClientDisconnectCause::None;
    double m_now = 0.0;
    /// A connection callback waiting for its turn (state changes, connected, disconnected).
    struct Notice {
        enum class Kind : uint8_t { StateChange, Connected, Disconnected };
        Kind kind = Kind::StateChange;
        ChatState state = ChatState::Uninitialized;
        ClientDisconnectCause cause = ClientDisconnectCause::None;
    };
    std::deque<Notice> m_notices;
    bool m_inService = false;
    bool m_draining = false;

    bool m_finished = false;  // the session's end has been reported (reset by every Connect)

    int32_t m_status = ChatUserStatus::Offline;
    std::vector<std::string> m_friends;
};

}  // namespace realtime
