/*
 * Makes and checks the signed tickets of a cluster. Issue writes the claims as length-prefixed
 * fields, computes a MAC over those bytes with the cluster key and joins the two in base64url with
 * a dot. Verify goes the other way and parses the fields once the MAC has held, so the parser
 * works on bytes a holder of the key signed. Payload and ParsePayload must list the same fields in
 * the same order. The key is a hash of the cluster secret, so servers given the same secret accept
 * each other's tickets without talking to one another.
 */
#include "realtime/server/cluster/ClusterTicket.h"

#include "realtime/server/cluster/DirectoryKeys.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <sodium.h>

namespace realtime {
namespace {

constexpr int Base64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr size_t NonceBytes = 16;

// Sixteen bytes make 22 characters without padding; libsodium's length also counts the terminating
// zero, so the buffer has 23 and is cut back to 22.
std::string ToBase64(const unsigned char* data, size_t size) {
    std::string out(sodium_base64_encoded_len(size, Base64Variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, Base64Variant);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

// Decoded bytes are fewer than the characters they came from, so text.size() is room enough. With
// no end pointer passed, libsodium fails on a character outside the alphabet instead of stopping
// there.
std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
    std::vector<unsigned char> out(text.size());
    size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr, Base64Variant) !=
        0)
        return std::nullopt;
    out.resize(length);
    return out;
}

// The payload: each field length-prefixed as directory keys are, so no field's contents can shift another.
std::string Payload(const TicketClaims& claims) {
    std::string out;
    out += DirectoryKeys::Prefixed(claims.userId);
    out += DirectoryKeys::Prefixed(claims.appVersion);
    out += DirectoryKeys::Prefixed(claims.roomName);
    out += DirectoryKeys::Prefixed(claims.address);
    out += DirectoryKeys::Prefixed(std::to_string(claims.expiresAtMs));
    out += DirectoryKeys::Prefixed(claims.nonce);
    return out;
}

std::optional<TicketClaims> ParsePayload(std::string_view in) {
    TicketClaims claims;
    std::string expiry;
    for (std::string* field :
         {&claims.userId, &claims.appVersion, &claims.roomName, &claims.address, &expiry, &claims.nonce})
        if (!DirectoryKeys::TakePrefixed(in, *field)) return std::nullopt;
    // Bytes after the last field make the payload malformed, so one set of claims has one accepted
    // length.
    if (!in.empty()) return std::nullopt;
    // Eighteen digits reach at most 999999999999999999, which fits int64_t, so the loop below
    // cannot overflow. Letting in digits alone also refuses a negative expiry.
    if (expiry.empty() || expiry.size() > 18) return std::nullopt;
    for (char c : expiry) {
        if (c < '0' || c > '9') return std::nullopt;
        claims.expiresAtMs = claims.expiresAtMs * 10 + (c - '0');
    }
    return claims;
}

Error Refused(std::string text) { return Error{ErrorCode::NotAuthenticated, "ticket refused: " + std::move(text)}; }

}  // namespace

Result<TicketKey> TicketKey::FromSecret(std::string_view secret) {
    // sodium_init may be called again once it has succeeded: it then returns 1, so just a negative
    // result is a failure.
    if (sodium_init() < 0) return Error{ErrorCode::InvalidConfig, "libsodium did not start"};
    if (secret.size() < Bytes)
        return Error{ErrorCode::InvalidConfig,
                     fmt::format("the cluster secret has {} bytes, at least {} are needed", secret.size(), Bytes)};
    TicketKey key;
    // Hashing brings a secret of whatever length to exactly Bytes bytes, and each byte of a longer
    // secret still counts.
    crypto_generichash(key.m_bytes.data(), key.m_bytes.size(), reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return key;
}

Result<TicketKey> TicketKey::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{ErrorCode::InvalidConfig, fmt::format("cannot read the cluster secret file '{}'", path)};
    // Line ends at the end of the file are dropped, so a secret saved with or without a final
    // newline gives the same key on each server.
    std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    auto key = FromSecret(secret);
    // The plain secret is wiped before either return below, so the failure path does not leave it
    // in memory.
    sodium_memzero(secret.data(), secret.size());
    if (!key) return Error{key.error().code, fmt::format("'{}': {}", path, key.error().message)};
    return key;
}

// The claims are taken by value because a missing nonce is filled in here, before the payload is
// built, and so is covered by the MAC.
std::string ClusterTicket::Issue(TicketClaims claims, const TicketKey& key) {
    if (claims.nonce.empty()) {
        unsigned char nonce[NonceBytes];
        randombytes_buf(nonce, sizeof nonce);
        claims.nonce = ToBase64(nonce, sizeof nonce);
    }
    const std::string payload = Payload(claims);
    unsigned char mac[crypto_auth_BYTES];
    crypto_auth(mac, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), key.bytes().data());
    // The dot is not in the base64url alphabet, so the first one in a ticket is the separator.
    return ToBase64(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) + "." +
           ToBase64(mac, sizeof mac);
}

Result<TicketClaims> ClusterTicket::Verify(std::string_view ticket, const TicketKey& key, int64_t nowMs) {
    const size_t dot = ticket.find('.');
    if (dot == std::string_view::npos) return Refused("not a ticket");
    const auto payload = FromBase64(ticket.substr(0, dot));
    const auto mac = FromBase64(ticket.substr(dot + 1));
    // crypto_auth_verify takes no MAC length and reads crypto_auth_BYTES bytes, so a shorter MAC
    // has to be refused before the call.
    if (!payload || !mac || mac->size() != crypto_auth_BYTES) return Refused("not a ticket");
    if (crypto_auth_verify(mac->data(), payload->data(), payload->size(), key.bytes().data()) != 0)
        return Refused("the signature does not hold");
    auto claims = ParsePayload(std::string_view(reinterpret_cast<const char*>(payload->data()), payload->size()));
    if (!claims) return Refused("malformed contents");
    // The last millisecond still counts: at nowMs == expiresAtMs the ticket is accepted, one later
    // it is refused. The address and the nonce are handed back in the claims without being
    // compared here.
    if (nowMs > claims->expiresAtMs) return Refused("expired");
    return *claims;
}

}  // namespace realtime
