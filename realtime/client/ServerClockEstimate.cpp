/*
 * Keeps recent Pong samples in a ring and takes the clock offset from the fastest one, while round
 * trip and deviation are running averages over all samples.
 */
#include "realtime/client/ServerClockEstimate.h"

#include <algorithm>
#include <cmath>

namespace realtime {
namespace {
constexpr double RoundTripGain = 0.125;
constexpr double VarianceGain = 0.25;
}  // namespace

void ServerClockEstimate::Reset() { *this = ServerClockEstimate(); }

void ServerClockEstimate::Seed(double serverTime, double clientNow) {
    // A handshake time never replaces an offset measured from a Pong.
    if (m_samples > 0 || !std::isfinite(serverTime) || !std::isfinite(clientNow)) return;
    m_offset = serverTime - clientNow;
    m_hasOffset = true;
}

void ServerClockEstimate::AddSample(double clientSentAt, double serverTime, double clientNow) {
    if (!std::isfinite(clientSentAt) || !std::isfinite(serverTime) || !std::isfinite(clientNow)) return;
    // A Pong answering a Ping "from the future" is not ours (or the caller's clock went back): ignore it.
    if (clientSentAt > clientNow) return;
    const double roundTrip = clientNow - clientSentAt;
    // Assumes the answer took half the round trip. Sent at 10.0, server time 50.0, now 10.2: the
    // round trip is 0.2 and the offset 50.0 + 0.1 - 10.2 = 39.9.
    const Sample sample{roundTrip, serverTime + roundTrip / 2.0 - clientNow};
    m_window[m_next] = sample;
    m_next = (m_next + 1) % SampleWindow;
    m_filled = std::min(m_filled + 1, SampleWindow);

    if (m_samples == 0) {
        m_roundTrip = roundTrip;
        m_variance = roundTrip / 2.0;
    } else {
        // Must come before the round trip update, since the deviation is measured against the old
        // average.
        m_variance += VarianceGain * (std::abs(roundTrip - m_roundTrip) - m_variance);
        m_roundTrip += RoundTripGain * (roundTrip - m_roundTrip);
    }
    ++m_samples;

    const Sample* best = &m_window[0];
    for (size_t i = 1; i < m_filled; ++i)
        if (m_window[i].roundTrip < best->roundTrip) best = &m_window[i];
    m_offset = best->offset;
    m_hasOffset = true;
}

}  // namespace realtime
