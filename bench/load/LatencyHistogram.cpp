/*
 * Counts latencies in fixed buckets and reads quantiles back from the running total of the counts.
 * Sum and maximum are kept beside the buckets, so mean and maximum are free of bucket rounding.
 */
#include "bench/load/LatencyHistogram.h"

#include <algorithm>
#include <cmath>

namespace hvload {

LatencyHistogram::LatencyHistogram() : m_buckets(static_cast<size_t>(RangeSeconds / BucketSeconds) + 1, 0) {}

void LatencyHistogram::Add(double seconds) {
    // NaN and infinities also become 0, as one of them would spoil m_sum for good.
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    const size_t overflow = m_buckets.size() - 1;
    const size_t index = std::min(overflow, static_cast<size_t>(seconds / BucketSeconds));
    ++m_buckets[index];
    ++m_count;
    m_sum += seconds;
    m_max = std::max(m_max, seconds);
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    // Relies on all histograms having the same number of buckets, which the constructor fixes.
    for (size_t i = 0; i < m_buckets.size(); ++i) m_buckets[i] += other.m_buckets[i];
    m_count += other.m_count;
    m_sum += other.m_sum;
    m_max = std::max(m_max, other.m_max);
}

double LatencyHistogram::Quantile(double q) const {
    if (m_count == 0) return 0.0;
    q = std::clamp(q, 0.0, 1.0);
    // The smallest bucket whose cumulative count reaches ceil(q * count) (at least the first sample).
    const uint64_t rank = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(q * static_cast<double>(m_count))));
    // With 5 samples and q = 0.5 the rank is ceil(2.5) = 3.
    uint64_t seen = 0;
    for (size_t i = 0; i < m_buckets.size(); ++i) {
        seen += m_buckets[i];
        if (seen >= rank) return i + 1 == m_buckets.size() ? RangeSeconds : static_cast<double>(i + 1) * BucketSeconds;
    }
    return RangeSeconds;
}

}  // namespace hvload
