#pragma once
// The staff login of the room service: the server checks the account and stamps the role into the player's
// properties (StaffRoleKey), which no client may write. Field lists are documented in docs/protocol.md.
#include <string>

#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"

namespace realtime {

/// Sign in as a staff account of this server; allowed once connected, in or outside a room. Answered by
/// StaffLoginResult. The password travels once and is never logged.
struct StaffLogin {
    static constexpr MessageType Type = MessageType::StaffLogin;
    std::string name;
    std::string password;

    template <class V>
    bool Visit(V& v) {
        return v.Text("name", name, MaxNickNameBytes, 1) && v.Secret("password", password, MaxPasswordBytes);
    }
};

/// Answer to StaffLogin. result Ok: role is stamped (in the current room at once, in every later one at join);
/// NotAuthenticated: no such account or a wrong password (never which); RateLimited: too many attempts.
struct StaffLoginResult {
    static constexpr MessageType Type = MessageType::StaffLoginResult;
    ErrorCode result = ErrorCode::Ok;
    std::string role;  // empty unless result is Ok

    template <class V>
    bool Visit(V& v) {
        return v.Enum("result", result) && v.Text("role", role, MaxStaffRoleBytes);
    }
};

}  // namespace realtime
