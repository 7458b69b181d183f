/*
 * Checks the codec limits against fixed inclusive ranges and collects a text for each one broken,
 * so that a caller sees all problems at once instead of the first.
 */
#include "realtime/protocol/Limits.h"

#include <fmt/format.h>

namespace realtime {

std::vector<std::string> CodecLimits::Validate() const {
    std::vector<std::string> problems;
    auto check = [&](bool good, const char* field, size_t value, const char* rule) {
        if (!good) problems.push_back(fmt::format("{} = {}: {}", field, value, rule));
    };
    check(maxFrameBytes >= 1024 && maxFrameBytes <= 16u * 1024 * 1024, "maxFrameBytes", maxFrameBytes,
          "must be between 1024 and 16777216");
    // maxDepth is signed, and a negative value cast to size_t would show as a huge number. It is
    // shown as 0 instead: -3 gives "maxDepth = 0: must be between 1 and 32".
    check(maxDepth >= 1 && maxDepth <= 32, "maxDepth", static_cast<size_t>(maxDepth < 0 ? 0 : maxDepth),
          "must be between 1 and 32");
    check(maxContainerEntries >= 1 && maxContainerEntries <= 65535, "maxContainerEntries", maxContainerEntries,
          "must be between 1 and 65535");
    check(maxTextBytes >= 1 && maxTextBytes <= 16u * 1024 * 1024, "maxTextBytes", maxTextBytes,
          "must be between 1 and 16777216");
    check(maxBytesLength >= 1 && maxBytesLength <= 16u * 1024 * 1024, "maxBytesLength", maxBytesLength,
          "must be between 1 and 16777216");
    check(maxKeyBytes >= 1 && maxKeyBytes <= 1024, "maxKeyBytes", maxKeyBytes, "must be between 1 and 1024");
    return problems;
}

}  // namespace realtime
