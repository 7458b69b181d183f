#pragma once
// Text rules of the lobby: names typed by the player are normalised before they are checked, and text that
// comes from other players is made inert and bounded before a widget shows it.
#include <cstddef>
#include <string>
#include <string_view>

#include "game/ui/PlayerText.h"

namespace game {

class LobbyText {
public:
    /// Code points a nick name (and a friend's name) keeps.
    static constexpr size_t MaxNameLength = 20;
    /// Code points a room name keeps.
    static constexpr size_t MaxRoomNameLength = 32;
    /// Code points of one chat line, on sending and on showing (the in-match chat's limit).
    static constexpr size_t MaxChatLineLength = game::MaxChatLineLength;

    /// `typed` without control characters (line breaks included) and malformed UTF-8, without spaces at
    /// either end, cut to `maxLength` code points. Empty when nothing usable is left.
    static std::string Normalise(std::string_view typed, size_t maxLength);
    /// The first `count` code points of `text` (all of it when it is shorter).
    static std::string FirstCodePoints(std::string_view text, size_t count);
    /// The prefix of every bot's name ("BOT " and a first name): kill credit and the statistics tell bots from
    /// players by it, so no player's name may start with it.
    static constexpr std::string_view BotNamePrefix = "BOT ";
    /// `name` starts with BotNamePrefix, in any case ("bot x", "Bot x" too).
    static bool IsBotName(std::string_view name);
    /// Text of another player for a rich-text widget: normalised to `maxLength` code points, then escaped.
    static std::string Display(std::string_view untrusted, size_t maxLength);
};

}  // namespace game
