#pragma once
#include <cstddef>
#include <string>
#include <string_view>

/// UTF-8 as both the interface and the wire use it: strict decoding (no overlong forms, no surrogates, nothing
/// above U+10FFFF, no truncated sequences).
namespace base::Utf8 {

/// The code point written in place of one that cannot be encoded (U+FFFD).
inline constexpr char32_t Replacement = 0xFFFD;

/// Decodes the code point starting at `pos`. Returns its length in bytes (1..4), or 0 for a malformed
/// or truncated sequence (and for `pos` at or past the end).
size_t Decode(std::string_view text, size_t pos, char32_t& codePoint);
/// Appends the UTF-8 form of a code point; surrogates and values past U+10FFFF are written as U+FFFD.
void Append(std::string& out, char32_t codePoint);
/// True when the whole text is well-formed UTF-8.
bool IsValid(std::string_view text);
/// Number of code points; malformed bytes count one each.
size_t Length(std::string_view text);
/// Byte length of the last code point (0 for an empty text; 1 for a malformed last byte).
size_t LastLength(std::string_view text);
/// The longest prefix of at most `maxBytes` bytes that does not end inside a code point. Only the cut is
/// mended: malformed bytes before it are kept.
std::string_view Truncate(std::string_view text, size_t maxBytes);

}  // namespace base::Utf8
