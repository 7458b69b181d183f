/*
 * Formats float tuples as text for the ToString methods of the maths types.
 */
#include "engine/math/MathFormat.h"

#include <cstdio>

namespace engine::detail {

std::string FormatTuple(const float* values, int count, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    std::string out = "(";
    char buffer[64];
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(values[i]));
        // snprintf returns the full length even when it truncates, so the append is capped at 63
        // characters.
        if (n > 0) out.append(buffer, static_cast<size_t>(n < static_cast<int>(sizeof buffer) ? n : sizeof buffer - 1));
    }
    out += ')';
    return out;
}

}  // namespace engine::detail
