#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::Utf8 {

/// Decodes the code point starting at `pos`. Returns its length in bytes (1..4), or 0 for a malformed
/// or truncated sequence (overlong forms, surrogates and values past U+10FFFF are malformed).
size_t Decode(std::string_view text, size_t pos, char32_t& codePoint);
/// Appends the UTF-8 form of a code point.
void Append(std::string& out, char32_t codePoint);
/// Number of code points; malformed bytes count one each.
size_t Length(std::string_view text);
/// Byte length of the last code point (0 for an empty text).
size_t LastLength(std::string_view text);

} // namespace engine::Utf8
