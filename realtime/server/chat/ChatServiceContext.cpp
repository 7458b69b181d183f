/*
 * Decides whether a chat message may go on, testing its size before the sender's rate so that an
 * oversize one takes nothing from the budget. A failure is counted and answered here, so a caller
 * that gets nullopt has only to return.
 */
#include "realtime/server/chat/ChatServiceContext.h"

#include <fmt/format.h>

namespace realtime {

std::optional<size_t> ChatServiceContext::AdmitMessage(ChatSession& session, MessageType operation,
                                                       const Value& message) const {
    const Result<size_t> size = MeasureValue(message, m_core.codecLimits());
    if (!size || *size > m_config.maxMessageBytes) {
        ++m_stats.oversizeMessages;
        Refuse(session, operation, ErrorCode::TooManyElements,
               fmt::format("a chat message may encode to {} bytes at most", m_config.maxMessageBytes));
        return std::nullopt;
    }
    if (!session.messageBudget.TryTake(1.0, now())) {
        // Rate refusals count in the core's traffic figures, size refusals in the chat counters.
        ++m_core.traffic().rateLimited;
        Refuse(session, operation, ErrorCode::RateLimited,
               fmt::format("more than {} chat messages per second", m_config.messagesPerSecond));
        return std::nullopt;
    }
    return *size;
}

}  // namespace realtime
