#pragma once
// Text that other players chose (nick names, chat lines, room names) made safe to show: one line, bounded,
// inert inside rich-text markup.
#include <cstddef>
#include <string>
#include <string_view>

namespace game {

/// Most characters (code points) of another player's name where it is shown.
inline constexpr size_t MaxShownNameLength = 24;
/// Most characters of one chat line, on sending and where it is shown.
inline constexpr size_t MaxChatLineLength = 120;

/// `text` on one line: control characters and line breaks dropped (a line break becomes a space), malformed
/// UTF-8 replaced, leading and trailing spaces trimmed, cut to `maxCodePoints` characters.
std::string OneLineText(std::string_view text, size_t maxCodePoints);
/// OneLineText made inert for a rich-text widget (RichText::Escape): for text from other players.
std::string DisplayPlayerText(std::string_view text, size_t maxCodePoints);

}  // namespace game
