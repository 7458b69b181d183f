#pragma once
#include <array>
#include <cstddef>

namespace realtime {

/// The client's estimate of the server's clock and of the round trip, from Ping/Pong pairs.
/// A Pong sample gives offset = serverTime + rtt / 2 - clientNow; the estimate keeps the offset of the
/// sample with the shortest round trip among the last SampleWindow ones (queueing delay only ever adds to a
/// round trip, so the fastest sample is the least skewed). The round trip is smoothed separately.
class ServerClockEstimate {
public:
    static constexpr size_t SampleWindow = 8;

    /// Forgets everything (a new session).
    void Reset();
    /// A first, rough offset from a handshake's server time (used until a Pong arrives), seconds.
    void Seed(double serverTime, double clientNow);
    /// Adds a Pong: the Ping's clientTime, the server's time when answering, and the client's now, seconds.
    void AddSample(double clientSentAt, double serverTime, double clientNow);

    bool hasEstimate() const { return m_hasOffset; }
    size_t sampleCount() const { return m_samples; }
    /// serverTime - clientTime, seconds.
    double offsetSeconds() const { return m_offset; }
    /// The server's clock at the client's time clientNow, seconds.
    double ServerTimeAt(double clientNow) const { return clientNow + m_offset; }
    /// Smoothed round trip, seconds (0 before the first Pong).
    double roundTripSeconds() const { return m_roundTrip; }
    /// Smoothed mean deviation of the round trip, seconds.
    double roundTripVarianceSeconds() const { return m_variance; }

private:
    struct Sample {
        double roundTrip = 0.0;
        double offset = 0.0;
    };
    std::array<Sample, SampleWindow> m_window{};
    size_t m_next = 0;
    size_t m_filled = 0;
    size_t m_samples = 0;
    bool m_hasOffset = false;
    double m_offset = 0.0;
    double m_roundTrip = 0.0;
    double m_variance = 0.0;
};

}  // namespace realtime
