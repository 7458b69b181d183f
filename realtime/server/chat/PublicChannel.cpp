/*
 * Tracks a channel's subscribers and keeps a bounded, numbered history of its messages for replay.
 * Append stores each message with an upper bound of its encoded size, and History sums those
 * bounds to cut the replay into frames without encoding anything. The two static size functions
 * must therefore follow the wire format: a bound that is too low lets frames outgrow the limit.
 * Subscribe and Unsubscribe together maintain the time since which the channel is empty.
 */
#include "realtime/server/chat/PublicChannel.h"

#include <algorithm>

namespace realtime {

PublicChannel::PublicChannel(std::string appVersion, std::string name, size_t historyLength)
        : m_appVersion(std::move(appVersion)), m_name(std::move(name)),
          m_historyLength(std::max<size_t>(1, historyLength)) {}

bool PublicChannel::Subscribe(PeerId peer) {
    if (!m_subscribers.insert(peer).second) return false;
    m_emptySince.reset();
    return true;
}

bool PublicChannel::Unsubscribe(PeerId peer, double nowSeconds) {
    if (m_subscribers.erase(peer) == 0) return false;
    if (m_subscribers.empty()) m_emptySince = nowSeconds;
    return true;
}

const ChatEntry& PublicChannel::Append(std::string sender, Value message, size_t encodedBytes) {
    Stored stored;
    // Measured before sender is moved from on the next line, since a moved-from string no longer
    // has a dependable size.
    stored.bytes = EntryBytes(sender, encodedBytes);
    stored.entry.sender = std::move(sender);
    stored.entry.message = std::move(message);
    stored.entry.messageId = m_nextMessageId;
    // Ids only need to increase within the life of a channel; 0 is never used.
    m_nextMessageId = m_nextMessageId == UINT32_MAX ? 1 : m_nextMessageId + 1;
    m_history.push_back(std::move(stored));
    while (m_history.size() > m_historyLength) m_history.pop_front();
    // The history length is at least 1, so the entry just added survives the trimming. The
    // reference holds until a later Append drops the entry.
    return m_history.back().entry;
}

std::vector<ChatMessages> PublicChannel::History(size_t count, size_t maxFrameBytes) const {
    std::vector<ChatMessages> frames;
    const size_t take = std::min(count, m_history.size());
    if (take == 0) return frames;
    const size_t overhead = FrameOverheadBytes(m_name);
    size_t frameBytes = 0;
    for (size_t i = m_history.size() - take; i < m_history.size(); ++i) {
        const Stored& stored = m_history[i];
        // With an overhead of 20, entries of 50 bytes and a limit of 130, two entries make 20 + 50
        // + 50 = 120; a third would reach 170 and opens a new frame.
        const bool full = !frames.empty() &&
                          (frames.back().entries.size() >= MaxChatBatch || frameBytes + stored.bytes > maxFrameBytes);
        if (frames.empty() || full) {
            frames.push_back(ChatMessages{m_name, {}});
            frameBytes = overhead;
        }
        frames.back().entries.push_back(stored.entry);
        frameBytes += stored.bytes;
    }
    return frames;
}

size_t PublicChannel::EntryBytes(const std::string& sender, size_t encodedMessageBytes) {
    // [sender, message, messageId]: array header, str header (<= 3) and bytes, the message, uint32 (<= 5).
    return 1 + 3 + sender.size() + encodedMessageBytes + 5;
}

size_t PublicChannel::FrameOverheadBytes(const std::string& channel) {
    // [type, channel, entries]: array header, type, str header and bytes, array header (<= 5).
    return 1 + 2 + 3 + channel.size() + 5;
}

}  // namespace realtime
