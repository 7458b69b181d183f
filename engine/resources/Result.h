#pragma once
// The engine's results are base::Result; engine code names them unqualified.
#include "base/Result.h"

namespace engine {
using base::Error;
using base::ErrorCode;
using base::Failure;
using base::Result;
}  // namespace engine
