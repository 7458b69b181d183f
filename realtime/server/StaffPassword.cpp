#include "realtime/server/StaffPassword.h"

#include <sodium.h>

#include <array>

namespace realtime {

namespace {

// sodium_init is safe to call any number of times; after the first success it only reports "already done".
bool SodiumReady() { return sodium_init() >= 0; }

constexpr std::string_view Argon2idPrefix = crypto_pwhash_argon2id_STRPREFIX;

// The stored value as the NUL-terminated buffer the library reads; false when it cannot be one.
bool ToHashBuffer(std::string_view storedHash, std::array<char, crypto_pwhash_STRBYTES>& buffer) {
    if (storedHash.empty() || storedHash.size() >= buffer.size()) return false;
    if (storedHash.find('\0') != std::string_view::npos) return false;
    buffer.fill('\0');
    storedHash.copy(buffer.data(), storedHash.size());
    return true;
}

}  // namespace

std::string HashStaffPassword(std::string_view password) {
    if (!SodiumReady()) return {};
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return std::string(out.data());
}

bool VerifyStaffPassword(std::string_view storedHash, std::string_view password) {
    if (!SodiumReady() || !IsStaffPasswordHash(storedHash)) return false;
    std::array<char, crypto_pwhash_STRBYTES> buffer{};
    if (!ToHashBuffer(storedHash, buffer)) return false;
    return crypto_pwhash_str_verify(buffer.data(), password.data(), password.size()) == 0;
}

bool IsStaffPasswordHash(std::string_view text) {
    if (text.substr(0, Argon2idPrefix.size()) != Argon2idPrefix) return false;
    if (!SodiumReady()) return false;
    std::array<char, crypto_pwhash_STRBYTES> buffer{};
    if (!ToHashBuffer(text, buffer)) return false;
    // -1 means the encoded form does not parse; 0 or 1 only say whether its cost settings are ours.
    return crypto_pwhash_str_needs_rehash(buffer.data(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) >= 0;
}

}  // namespace realtime
