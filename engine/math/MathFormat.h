#pragma once
#include <string>

namespace engine::detail {

/// "(a, b, ...)" with the given number of decimals (0..9).
std::string FormatTuple(const float* values, int count, int decimals);

}  // namespace engine::detail
