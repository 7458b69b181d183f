/*
 * Reads staff accounts from JSON and checks them. LoadStaffFile reads the whole file, has
 * ParseStaffAccounts turn it into accounts, then runs CheckStaffAccounts on them. Parsing settles
 * only the structure and field types; lengths, duplicate names and the hash format are left to the
 * check, which the server config's validation runs too. Each failure comes back as an
 * InvalidConfig result with a text.
 */
#include "realtime/server/StaffAccount.h"

#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "realtime/protocol/Limits.h"
#include "realtime/server/StaffPassword.h"

namespace realtime {
namespace {

using StaffResult = Result<std::vector<StaffAccount>>;

StaffResult StaffFileError(std::string text) { return StaffResult::Fail(ErrorCode::InvalidConfig, std::move(text)); }

}  // namespace

void CheckStaffAccounts(std::vector<std::string>& problems, const std::vector<StaffAccount>& accounts) {
    // The set holds views into the names in accounts, which must stay unchanged while it is in
    // use.
    std::set<std::string_view> names;
    for (size_t i = 0; i < accounts.size(); ++i) {
        const StaffAccount& account = accounts[i];
        // A name of bad length is not entered in the set, so two empty names give two length
        // problems and no duplicate one.
        if (account.name.empty() || account.name.size() > MaxNickNameBytes)
            problems.push_back(fmt::format("staffAccounts[{}].name: must have 1 to {} bytes", i, MaxNickNameBytes));
        else if (!names.insert(account.name).second)
            problems.push_back(
                    fmt::format("staffAccounts[{}].name = '{}': names an earlier account too", i, account.name));
        if (account.role.empty() || account.role.size() > MaxStaffRoleBytes)
            problems.push_back(fmt::format("staffAccounts[{}].role: must have 1 to {} bytes", i, MaxStaffRoleBytes));
        // The message gives the index and not the value, since the field may hold a plain
        // password.
        if (!IsStaffPasswordHash(account.passwordHash))
            problems.push_back(fmt::format("staffAccounts[{}].passwordHash: not an Argon2id hash (store what "
                                           "hv-hash-password prints, never the password itself)",
                                           i));
    }
}

StaffResult ParseStaffAccounts(std::string_view json) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::exception&) {
        // The parser's text quotes the input, which may hold a password typed in the clear.
        return StaffFileError("staff accounts: not JSON");
    }
    // The order matters: contains runs before operator[], which on a non-const object would insert
    // a missing key as null. An empty list passes and yields no accounts.
    if (!document.is_object() || !document.contains("accounts") || !document["accounts"].is_array())
        return StaffFileError("staff accounts: must be an object with an \"accounts\" list");
    std::vector<StaffAccount> accounts;
    const nlohmann::json& list = document["accounts"];
    for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& entry = list[i];
        if (!entry.is_object()) return StaffFileError(fmt::format("staff accounts[{}]: must be an object", i));
        StaffAccount account;
        // One loop fills the three fields through pointers into account, so all of them are
        // required and must be strings. Other keys in the entry are ignored.
        for (auto [field, out] : {std::pair<const char*, std::string*>{"name", &account.name},
                                  {"role", &account.role},
                                  {"passwordHash", &account.passwordHash}}) {
            const auto it = entry.find(field);
            if (it == entry.end() || !it->is_string())
                return StaffFileError(fmt::format("staff accounts[{}].{}: must be a text", i, field));
            *out = it->get<std::string>();
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

StaffResult LoadStaffFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file) text << file.rdbuf();
    // An empty file can still be read: it gets past this test and fails in the parser as "not
    // JSON".
    if (!file || file.bad()) return StaffFileError(fmt::format("staff file '{}' cannot be read", path));
    auto accounts = ParseStaffAccounts(text.str());
    if (!accounts) return StaffFileError(fmt::format("{}: {}", path, accounts.error().message));
    std::vector<std::string> problems;
    CheckStaffAccounts(problems, accounts.value());
    // Only the first problem is reported, with the path in front, and a single bad account rejects
    // the whole file.
    if (!problems.empty()) return StaffFileError(fmt::format("{}: {}", path, problems.front()));
    return accounts;
}

}  // namespace realtime
