#pragma once
// Forwards to base/Utf8.h; base-renames.sh points the includes there.
#include <string_view>

#include "base/Utf8.h"

namespace realtime {

/// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequences.
inline bool IsValidUtf8(std::string_view text) { return base::Utf8::IsValid(text); }

} // namespace realtime
