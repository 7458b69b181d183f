#pragma once
// The messages of the load: state records streamed to the room and echo probes sent to oneself.
#include <cstdint>
#include <optional>

#include "realtime/protocol/Value.h"

namespace hvload {

/// Event codes of the load (below the codes the scene layer reserves).
inline constexpr uint8_t StateEventCode = 1;
inline constexpr uint8_t ProbeEventCode = 2;

/// A state record as a game streams it: sequence, send time, position, rotation, flags. About 60 bytes.
/// phase: radians along a circle.
realtime::Value StateContent(int32_t sequence, double sentAt, double phase);
/// The send time of a state record, or nullopt when the content is not one.
std::optional<double> StateSentAt(const realtime::Value& content);

realtime::Value ProbeContent(int32_t sequence, double sentAt);
/// The send time of a probe, or nullopt when the content is not one.
std::optional<double> ProbeSentAt(const realtime::Value& content);

/// The program's monotonic clock, seconds (the same clock in every thread and process of the machine, so a
/// send time written by one client is comparable with the receive time of another).
double MonotonicNow();

}  // namespace hvload
