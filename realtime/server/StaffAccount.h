#pragma once
// Staff accounts of the room service: who may sign in as staff, with which role, checked by which password hash.
#include <string>
#include <string_view>
#include <vector>

#include "realtime/protocol/Result.h"

namespace realtime {

/// One staff account. The password is never held: only its Argon2id check value (made by hv-hash-password).
struct StaffAccount {
    std::string name;          // the name typed at the staff login (compared exactly)
    std::string role;          // the role the server stamps into the player's properties, e.g. "Admin"
    std::string passwordHash;  // "$argon2id$v=19$..."

    friend bool operator==(const StaffAccount&, const StaffAccount&) = default;
};

/// Adds each problem of the accounts as "staffAccounts[i].field: rule" (a hash value is never echoed: it may be
/// a password typed in the clear).
void CheckStaffAccounts(std::vector<std::string>& problems, const std::vector<StaffAccount>& accounts);

/// The accounts of a staff file: {"accounts": [{"name": "...", "role": "...", "passwordHash": "$argon2id$..."}]}.
/// Fails (InvalidConfig, naming the entry and field) on text that is not such a document; the values are checked
/// by CheckStaffAccounts.
Result<std::vector<StaffAccount>> ParseStaffAccounts(std::string_view json);
/// ParseStaffAccounts of the file at path, then CheckStaffAccounts; the error names the file.
Result<std::vector<StaffAccount>> LoadStaffFile(const std::string& path);

}  // namespace realtime
