#pragma once
#include <algorithm>

namespace realtime {

/// A rate limit: `rate` units per second refill a bucket of `burst` units; a take succeeds while enough
/// units are left. Starts full. Time comes from the caller, in seconds.
class TokenBucket {
public:
    TokenBucket() = default;
    TokenBucket(double rate, double burst, double nowSeconds)
            : m_rate(rate), m_burst(burst), m_tokens(burst), m_last(nowSeconds) {}

    /// Takes `amount` units at nowSeconds; false (and nothing taken) when the bucket holds fewer.
    bool TryTake(double amount, double nowSeconds) {
        Refill(nowSeconds);
        if (m_tokens < amount) return false;
        m_tokens -= amount;
        return true;
    }
    /// True when `amount` units are there at nowSeconds (nothing taken).
    bool Has(double amount, double nowSeconds) {
        Refill(nowSeconds);
        return m_tokens >= amount;
    }
    double tokens() const { return m_tokens; }

private:
    void Refill(double nowSeconds) {
        if (nowSeconds > m_last) {
            m_tokens = std::min(m_burst, m_tokens + (nowSeconds - m_last) * m_rate);
            m_last = nowSeconds;
        }
    }

    double m_rate = 0.0;
    double m_burst = 0.0;
    double m_tokens = 0.0;
    double m_last = 0.0;
};

}  // namespace realtime
