/*
 * Keeps one set of nonces in two orders, by nonce to spot repeats and by expiry to forget old ones
 * first.
 */
#include "realtime/server/cluster/UsedTickets.h"

namespace realtime {

bool UsedTickets::Redeem(const std::string& nonce, int64_t expiresAtMs, int64_t nowMs) {
    // Strictly before: a nonce expiring at 1000 still blocks a repeat at nowMs 1000 and is dropped
    // at 1001.
    while (!m_byExpiry.empty() && m_byExpiry.begin()->first < nowMs) {
        m_expiries.erase(m_byExpiry.begin()->second);
        m_byExpiry.erase(m_byExpiry.begin());
    }
    if (!m_expiries.emplace(nonce, expiresAtMs).second) return false;
    m_byExpiry.emplace(expiresAtMs, nonce);
    return true;
}

}  // namespace realtime
