/*
 * Formats a Vector4 as text through detail::FormatTuple, with two decimals by default and five
 * when written to a stream.
 */
#include "engine/math/Vector4.h"

#include <ostream>

#include "engine/math/MathFormat.h"

namespace engine {

std::string Vector4::ToString() const { return ToString(2); }
std::string Vector4::ToString(int decimals) const {
    const float v[4] = {x, y, z, w};
    return detail::FormatTuple(v, 4, decimals);
}
std::ostream& operator<<(std::ostream& os, const Vector4& v) { return os << v.ToString(5); }

}  // namespace engine
