#pragma once
// One end's view of one loopback connection: sequence numbers out, duplicate and order checks in, counters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "realtime/transport/Transport.h"

namespace realtime {

class LoopbackSession {
public:
    explicit LoopbackSession(size_t channelCount) : m_channels(channelCount) {}

    /// The sequence number of the next frame sent on the channel with that delivery kind (from 1).
    uint64_t NextSequence(uint8_t channel, DeliveryKind delivery) {
        Channel& c = m_channels[channel];
        return delivery == DeliveryKind::Reliable ? c.nextReliableOut++ : c.nextUnreliableOut++;
    }

    /// True when a received frame is to be delivered: the next reliable one of its channel, or an unreliable
    /// one newer than the newest seen on its channel. Copies and late unreliable frames are refused.
    bool Accept(uint8_t channel, DeliveryKind delivery, uint64_t sequence) {
        if (channel >= m_channels.size()) return false;
        Channel& c = m_channels[channel];
        if (delivery == DeliveryKind::Reliable) {
            if (sequence != c.expectedReliable) return false;
            ++c.expectedReliable;
            return true;
        }
        if (sequence <= c.newestUnreliable) return false;
        c.newestUnreliable = sequence;
        return true;
    }

    void CountSent(size_t bytes) {
        ++m_stats.framesSent;
        m_stats.bytesSent += bytes;
    }
    void CountReceived(size_t bytes) {
        ++m_stats.framesReceived;
        m_stats.bytesReceived += bytes;
    }
    const TransportStats& counters() const { return m_stats; }

private:
    struct Channel {
        uint64_t nextReliableOut = 1;
        uint64_t nextUnreliableOut = 1;
        uint64_t expectedReliable = 1;
        uint64_t newestUnreliable = 0;
    };
    std::vector<Channel> m_channels;
    TransportStats m_stats;
};

}  // namespace realtime
