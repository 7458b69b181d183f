#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace realtime {

/// The nonces of the tickets a server has redeemed, each kept until its ticket expires, so a ticket is
/// redeemed once.
class UsedTickets {
public:
    /// Records the nonce; false when it was redeemed before. Forgets nonces of tickets expired at nowMs.
    bool Redeem(const std::string& nonce, int64_t expiresAtMs, int64_t nowMs);
    size_t size() const { return m_expiries.size(); }

private:
    std::map<std::string, int64_t> m_expiries;       // nonce -> expiry
    std::multimap<int64_t, std::string> m_byExpiry;  // expiry -> nonce
};

}  // namespace realtime
