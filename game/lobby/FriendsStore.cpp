#include "game/lobby/FriendsStore.h"

namespace game {

std::string FriendsStore::Encode(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += '/';
        if (names[i] == Placeholder) out += '\\';
        for (char c : names[i]) {
            if (c == '/' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

std::vector<std::string> FriendsStore::Decode(std::string_view stored) {
    std::vector<std::string> names;
    std::string entry;
    bool escaped = false;      // the entry holds an escape (so it is a name, even when it reads "Null")
    bool afterEscape = false;  // the previous character was a backslash
    auto finish = [&] {
        if (!entry.empty() && (escaped || entry != Placeholder)) names.push_back(entry);
        entry.clear();
        escaped = false;
    };
    for (char c : stored) {
        if (afterEscape) {
            entry += c;
            afterEscape = false;
        } else if (c == '\\') {
            afterEscape = true;
            escaped = true;
        } else if (c == '/') {
            finish();
        } else {
            entry += c;
        }
    }
    finish();
    return names;
}

}  // namespace game
