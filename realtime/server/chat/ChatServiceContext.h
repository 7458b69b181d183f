#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "realtime/protocol/Protocol.h"
#include "realtime/server/PeerServiceCore.h"
#include "realtime/server/chat/ChatServerConfig.h"
#include "realtime/server/chat/ChatServerStats.h"
#include "realtime/server/chat/ChatSession.h"

namespace realtime {

/// What the parts of the chat service share: the core they send through, the config, the counters, and the
/// admission of chat messages (size and the user's message rate).
class ChatServiceContext {
public:
    ChatServiceContext(PeerServiceCore& core, const ChatServerConfig& config, ChatServerStats& stats)
            : m_core(core), m_config(config), m_stats(stats) {}

    PeerServiceCore& core() const { return m_core; }
    const ChatServerConfig& config() const { return m_config; }
    ChatServerStats& stats() const { return m_stats; }
    double now() const { return m_core.now(); }
    spdlog::logger& log() const { return m_core.log(); }

    void Refuse(const ChatSession& session, MessageType operation, ErrorCode code, std::string_view text) const {
        m_core.Refuse(session.peer, operation, code, text);
    }
    /// Checks a chat message's size and the sender's message rate; refuses and returns nullopt, or returns
    /// the message's encoded size and takes one message from the budget.
    std::optional<size_t> AdmitMessage(ChatSession& session, MessageType operation, const Value& message) const;

private:
    PeerServiceCore& m_core;
    const ChatServerConfig& m_config;
    ChatServerStats& m_stats;
};

}  // namespace realtime
