#pragma once
// Text rules of the lobby: names typed by the player are normalised before they are checked, and text that
// comes from other players is made inert and bounded before a widget shows it.
#include <cstddef>
#include <string>
#include <string_view>

namespace game {

class LobbyText {
public:
    /// Code points a nick name (and a friend's name) keeps.
    static constexpr size_t MaxNameLength = 20;
    /// Code points a room name keeps.
    static constexpr size_t MaxRoomNameLength = 32;
    /// Code points of one chat line, on sending and on showing.
    static constexpr size_t MaxChatLineLength = 120;

    /// `typed` without control characters (line breaks included) and malformed UTF-8, without spaces at
    /// either end, cut to `maxLength` code points. Empty when nothing usable is left.
    static std::string Normalise(std::string_view typed, size_t maxLength);
    /// The first `count` code points of `text` (all of it when it is shorter).
    static std::string FirstCodePoints(std::string_view text, size_t count);
    /// Text of another player for a rich-text widget: normalised to `maxLength` code points, then escaped.
    static std::string Display(std::string_view untrusted, size_t maxLength);
};

}  // namespace game
