#pragma once
// The protocol's error codes are base::ErrorCode (same numbers on the wire); realtime code names them unqualified.
#include "base/ErrorCode.h"

namespace realtime {
using base::ErrorCode;
using base::IsValid;
using base::ToString;
}  // namespace realtime
