#pragma once
#include <span>

namespace realtime {

/// Blocks until one of the descriptors (ServerTransport::waitHandle(); -1 entries are skipped) is readable or
/// timeoutSeconds have passed (0 or less: only looks). True when one is readable. A program's main loop waits
/// here between Polls instead of sleeping, so a frame is handled as soon as it arrives.
bool WaitUntilReadable(std::span<const int> handles, double timeoutSeconds);

}  // namespace realtime
