#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "realtime/protocol/MessagesChat.h"
#include "realtime/transport/Transport.h"

namespace realtime {

/// One public channel of one application version on the chat server: who is subscribed and its newest
/// messages, each with a per-channel increasing id.
class PublicChannel {
public:
    /// historyLength: messages kept (at least 1).
    PublicChannel(std::string appVersion, std::string name, size_t historyLength);

    const std::string& appVersion() const { return m_appVersion; }
    const std::string& name() const { return m_name; }

    const std::set<PeerId>& subscribers() const { return m_subscribers; }
    bool isSubscribed(PeerId peer) const { return m_subscribers.count(peer) != 0; }
    /// Adds a subscriber (the channel is no longer empty); false when it was subscribed already.
    bool Subscribe(PeerId peer);
    /// Removes a subscriber; the channel is marked empty at nowSeconds when it was the last. False when it
    /// was not subscribed.
    bool Unsubscribe(PeerId peer, double nowSeconds);
    /// When the last subscriber left (nullopt while someone is subscribed).
    std::optional<double> emptySince() const { return m_emptySince; }

    /// Appends a message (the oldest is dropped past the history length) and returns the stored entry.
    /// encodedBytes: the encoded size of message, used to split history frames.
    const ChatEntry& Append(std::string sender, Value message, size_t encodedBytes);
    size_t historySize() const { return m_history.size(); }
    /// The newest `count` messages, oldest first, as ChatMessages frames of at most MaxChatBatch entries
    /// that each encode within maxFrameBytes. Empty when there is nothing to replay.
    std::vector<ChatMessages> History(size_t count, size_t maxFrameBytes) const;

    /// An upper bound of one entry's encoded size inside a ChatMessages frame, bytes.
    static size_t EntryBytes(const std::string& sender, size_t encodedMessageBytes);
    /// An upper bound of a ChatMessages frame's size without its entries, bytes.
    static size_t FrameOverheadBytes(const std::string& channel);

private:
    struct Stored {
        ChatEntry entry;
        size_t bytes = 0;  // EntryBytes of the entry
    };

    std::string m_appVersion;
    std::string m_name;
    size_t m_historyLength = 1;
    std::set<PeerId> m_subscribers;
    std::optional<double> m_emptySince;
    std::deque<Stored> m_history;
    uint32_t m_nextMessageId = 1;
};

}  // namespace realtime
