#pragma once
// Check values of staff account passwords: salted Argon2id hashes in the standard encoded form
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"). The password itself is never stored or logged.
#include <string>
#include <string_view>

namespace realtime {

/// The stored check value of a password (a fresh random salt each call); empty when hashing failed (the
/// password library could not start, or no memory).
std::string HashStaffPassword(std::string_view password);
/// True when `password` matches the stored check value (constant-time comparison); false for a malformed value.
bool VerifyStaffPassword(std::string_view storedHash, std::string_view password);
/// True when `text` is a well-formed Argon2id check value (and so not a password in the clear).
bool IsStaffPasswordHash(std::string_view text);

}  // namespace realtime
