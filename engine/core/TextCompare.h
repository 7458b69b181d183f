#pragma once
// The one case-insensitive compare lives in base (enum tables use it too).
#include "base/TextCompare.h"

namespace engine {
using base::EqualsIgnoreCase;
} // namespace engine
