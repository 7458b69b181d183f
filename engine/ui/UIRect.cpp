/*
 * Formats rectangles to two decimals and compares them field by field within a tolerance.
 */
#include "engine/ui/UIRect.h"

#include <cmath>
#include <ostream>

#include <fmt/format.h>

namespace engine {

std::string UIRect::ToString() const {
    return fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", x, y, width, height);
}

// Not transitive: x values 0, 0.0008 and 0.0016 match their neighbours, yet the first and last
// differ.
bool operator==(const UIRect& a, const UIRect& b) {
    constexpr float Tolerance = 1e-3f;
    return std::fabs(a.x - b.x) <= Tolerance && std::fabs(a.y - b.y) <= Tolerance &&
           std::fabs(a.width - b.width) <= Tolerance && std::fabs(a.height - b.height) <= Tolerance;
}

std::ostream& operator<<(std::ostream& os, const UIRect& r) { return os << r.ToString(); }

}  // namespace engine
