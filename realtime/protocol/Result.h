#pragma once
// The realtime layer's results are base::Result; realtime code names them unqualified.
#include "base/Result.h"
#include "realtime/protocol/ErrorCode.h"

namespace realtime {
using base::Error;
using base::Result;
}  // namespace realtime
