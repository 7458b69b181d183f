#pragma once
// Forwards to base/Utf8.h; base-renames.sh points the includes there.
#include "base/Utf8.h"

namespace engine {
namespace Utf8 = base::Utf8;
} // namespace engine
