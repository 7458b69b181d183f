#pragma once
#include <string_view>

namespace realtime {

/// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequences.
bool IsValidUtf8(std::string_view text);

} // namespace realtime
