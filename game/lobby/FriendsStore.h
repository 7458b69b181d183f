#pragma once
// The stored form of a friends list: safe for every name.
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// Names joined by "/", with "/" and "\" inside a name written as "\/" and "\\", and a name that is exactly
/// "Null" written as "\Null". A bare "Null" entry is the placeholder older versions stored for "no friend":
/// it is read as nothing, so every stored text of the plain "/"-joined form reads back as before.
class FriendsStore {
public:
    static constexpr std::string_view Placeholder = "Null";

    static std::string Encode(const std::vector<std::string>& names);
    /// The names in stored order; placeholders and empty entries are left out.
    static std::vector<std::string> Decode(std::string_view stored);
};

}  // namespace game
