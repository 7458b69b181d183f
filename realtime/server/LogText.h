#pragma once
#include <string>
#include <string_view>

namespace realtime {

/// A client-supplied text made safe for one log line: control characters become '?', long texts are cut
/// (at most 96 bytes plus "...").
std::string LogText(std::string_view text);

}  // namespace realtime
