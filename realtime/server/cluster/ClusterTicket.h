#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "realtime/protocol/Result.h"

namespace realtime {

/// The key the servers of one cluster sign tickets with. Made from a secret file every server is given;
/// never logged, never sent.
class TicketKey {
public:
    static constexpr size_t Bytes = 32;
    /// The key derived from a secret (at least Bytes bytes, else InvalidConfig).
    static Result<TicketKey> FromSecret(std::string_view secret);
    /// The key derived from the file's contents; InvalidConfig when it is missing, unreadable or too short.
    static Result<TicketKey> FromFile(const std::string& path);

    const std::array<unsigned char, Bytes>& bytes() const { return m_bytes; }

private:
    std::array<unsigned char, Bytes> m_bytes{};
};

/// What a ticket lets its holder do: one create or join of `roomName` on the server it was issued for, as
/// `userId` of `appVersion`, until `expiresAtMs`.
struct TicketClaims {
    std::string userId;
    std::string appVersion;
    std::string roomName;     // empty: a create whose name the room server chooses
    std::string address;      // the room server the ticket is for ("host:port")
    int64_t expiresAtMs = 0;  // wall clock, milliseconds since the Unix epoch
    std::string nonce;        // random; a ticket is redeemed once

    bool operator==(const TicketClaims&) const = default;
};

/// Signed, short-lived tickets: "PAYLOAD.MAC", both base64url, the MAC an HMAC-SHA-512-256 (libsodium's
/// crypto_auth) of the payload under the cluster key.
class ClusterTicket {
public:
    /// A ticket for claims (the nonce is filled in with fresh random bytes when empty).
    static std::string Issue(TicketClaims claims, const TicketKey& key);
    /// The claims of a ticket whose MAC holds and that has not expired at nowMs; NotAuthenticated naming the
    /// fault otherwise.
    static Result<TicketClaims> Verify(std::string_view ticket, const TicketKey& key, int64_t nowMs);
};

}  // namespace realtime
