#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "realtime/protocol/Value.h"

namespace realtime {

/// A channel as one chat client holds it: its messages (oldest first) with their senders' user ids. Public
/// channels carry the server's history and live messages; a private channel is one conversation, named
/// "<own id>:<partner id>".
class ChatChannel {
public:
    /// maxMessages: messages kept (the oldest go first), at least 1.
    ChatChannel(std::string name, bool isPrivate, size_t maxMessages, std::string partner = {});
    /// The name of the private conversation between two users, as the user ownUserId names it.
    static std::string PrivateName(const std::string& ownUserId, const std::string& partnerUserId);

    const std::string& name() const { return m_name; }
    bool isPrivate() const { return m_private; }
    /// The other user of a private channel (taken from the messages' ids, never split from the name);
    /// empty for a public channel.
    const std::string& partner() const { return m_partner; }

    /// Sender user ids, one per message, in the order of messages().
    const std::vector<std::string>& senders() const { return m_senders; }
    const std::vector<Value>& messages() const { return m_messages; }
    size_t messageCount() const { return m_messages.size(); }
    size_t maxMessages() const { return m_maxMessages; }

    /// Adds a message locally (for example a notice under a made-up sender); the oldest goes past the cap.
    void Add(std::string sender, Value message);
    /// Forgets every message (the next ones from the server are still taken).
    void ClearMessages();
    /// The messages as one text, "sender: message\n" per message. Text messages appear as they are, other
    /// values in their log form. The text is raw: escape it before giving it to a widget that reads markup.
    std::string ToStringMessages() const;

    /// The newest server message id taken (0: none yet). Server messages at or below it are copies.
    uint32_t lastMessageId() const { return m_lastMessageId; }
    /// Takes a message from the server unless its id shows it was taken already; true when taken.
    bool AddFromServer(std::string sender, Value message, uint32_t messageId);

private:
    std::string m_name;
    bool m_private = false;
    std::string m_partner;
    size_t m_maxMessages = 1;
    std::vector<std::string> m_senders;
    std::vector<Value> m_messages;
    uint32_t m_lastMessageId = 0;
};

}  // namespace realtime
