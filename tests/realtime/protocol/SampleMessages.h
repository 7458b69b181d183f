#pragma once
#include <vector>

#include "realtime/protocol/Messages.h"

namespace realtime::testing {

/// A table of every Value type, with edge values (extremes, NaN payloads, long texts).
Hashtable RichTable();

/// One filled-in sample of every message type, with non-default values in every field.
std::vector<AnyMessage> SampleMessages();

}  // namespace realtime::testing
