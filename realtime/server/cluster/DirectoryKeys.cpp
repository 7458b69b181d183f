/*
 * Builds the key, field and channel names of the shared directory, and reads the length-prefixed
 * ones back. Prefixed and TakePrefixed are the pair the rest rests on: a length in front of a part
 * means the part may itself contain colons or digits. Servers find each other's data by these
 * names, so a changed format must reach all of them together.
 */
#include "realtime/server/cluster/DirectoryKeys.h"

#include <fmt/format.h>

namespace realtime {
std::string DirectoryKeys::Prefixed(std::string_view part) { return fmt::format("{}:{}", part.size(), part); }

bool DirectoryKeys::TakePrefixed(std::string_view& in, std::string& out) {
    const size_t colon = in.find(':');
    // Five digits at most, so parts of up to 99999 bytes can be read back and the sum below stays
    // small.
    if (colon == std::string_view::npos || colon == 0 || colon > 5) return false;
    size_t length = 0;
    for (char c : in.substr(0, colon)) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    // From "3:abc1:x" this drops "3:"; then "abc" is copied out and "1:x" stays in the view for
    // the next call.
    in.remove_prefix(colon + 1);
    if (length > in.size()) return false;
    out.assign(in.substr(0, length));
    in.remove_prefix(length);
    return true;
}
std::string DirectoryKeys::Server(std::string_view serverId) { return fmt::format("hv:server:{}", serverId); }

std::string DirectoryKeys::Rooms(std::string_view serverId) { return fmt::format("hv:rooms:{}", serverId); }

std::string DirectoryKeys::LobbyField(std::string_view appVersion, std::string_view lobbyName, size_t part) {
    return Prefixed(appVersion) + Prefixed(lobbyName) + Prefixed(std::to_string(part));
}

// The outputs may already be filled when a later part fails, so use them after true alone.
bool DirectoryKeys::ParseLobbyField(std::string_view field, std::string& appVersion, std::string& lobbyName) {
    std::string part;
    return TakePrefixed(field, appVersion) && TakePrefixed(field, lobbyName) && TakePrefixed(field, part) &&
           !part.empty() && field.empty();
}

// The last part needs no length, since it runs to the end: application "1.0" and room "a:b" give
// "hv:room-name:3:1.0a:b".
std::string DirectoryKeys::RoomName(std::string_view appVersion, std::string_view roomName) {
    return "hv:room-name:" + Prefixed(appVersion) + std::string(roomName);
}

std::string DirectoryKeys::User(std::string_view appVersion, std::string_view userId) {
    return "hv:user:" + Prefixed(appVersion) + std::string(userId);
}

std::string DirectoryKeys::ChatChannel(std::string_view channel) { return fmt::format("hv:chat:{}", channel); }

}  // namespace realtime
