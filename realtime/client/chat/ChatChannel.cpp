/*
 * Stores a channel's messages and senders in two parallel vectors, so whatever adds or removes an
 * entry must do so in both. Server messages pass an id check before they reach Add, while local
 * ones go to Add directly and leave the id alone.
 */
#include "realtime/client/chat/ChatChannel.h"

#include <algorithm>

namespace realtime {

ChatChannel::ChatChannel(std::string name, bool isPrivate, size_t maxMessages, std::string partner)
        : m_name(std::move(name)), m_private(isPrivate), m_partner(std::move(partner)),
          m_maxMessages(std::max<size_t>(1, maxMessages)) {}

std::string ChatChannel::PrivateName(const std::string& ownUserId, const std::string& partnerUserId) {
    return ownUserId + ":" + partnerUserId;
}

void ChatChannel::Add(std::string sender, Value message) {
    m_senders.push_back(std::move(sender));
    m_messages.push_back(std::move(message));
    // With a cap of 3, a fourth message gives drop = 1 and the oldest entry leaves both vectors.
    if (m_messages.size() > m_maxMessages) {
        const auto drop = static_cast<std::ptrdiff_t>(m_messages.size() - m_maxMessages);
        m_senders.erase(m_senders.begin(), m_senders.begin() + drop);
        m_messages.erase(m_messages.begin(), m_messages.begin() + drop);
    }
}

void ChatChannel::ClearMessages() {
    m_senders.clear();
    m_messages.clear();
}

std::string ChatChannel::ToStringMessages() const {
    std::string text;
    for (size_t i = 0; i < m_messages.size(); ++i) {
        text += m_senders[i];
        text += ": ";
        if (const auto* line = m_messages[i].TryGet<std::string>())
            text += *line;
        else
            text += m_messages[i].ToString();
        text += '\n';
    }
    return text;
}

bool ChatChannel::AddFromServer(std::string sender, Value message, uint32_t messageId) {
    // The first id is taken whatever its value; later ones must rise. ClearMessages keeps the last
    // id, so cleared messages are not taken again.
    if (m_lastMessageId != 0 && messageId <= m_lastMessageId) return false;
    m_lastMessageId = messageId;
    Add(std::move(sender), std::move(message));
    return true;
}

}  // namespace realtime
