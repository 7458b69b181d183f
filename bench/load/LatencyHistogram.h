#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hvload {

/// Latencies in fixed 10 microsecond buckets up to 2 s (later ones land in an overflow bucket), so a long
/// run keeps a bounded amount of memory however many samples it takes.
class LatencyHistogram {
public:
    static constexpr double BucketSeconds = 10e-6;
    static constexpr double RangeSeconds = 2.0;

    LatencyHistogram();

    /// Adds one latency, seconds (negative values count as 0).
    void Add(double seconds);
    /// Adds every sample of other (the histograms of several client threads become one).
    void Merge(const LatencyHistogram& other);
    uint64_t count() const { return m_count; }
    /// The q-quantile (0..1), seconds: the upper edge of the bucket holding it (so at most 10 us high);
    /// RangeSeconds when it lies in the overflow; 0 without samples.
    double Quantile(double q) const;
    double maxSeconds() const { return m_max; }
    double meanSeconds() const { return m_count ? m_sum / static_cast<double>(m_count) : 0.0; }

private:
    std::vector<uint64_t> m_buckets;  // the last one is the overflow
    uint64_t m_count = 0;
    double m_sum = 0.0;
    double m_max = 0.0;
};

}  // namespace hvload
