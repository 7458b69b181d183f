/*
 * Supplies the out-of-line parts of Vector2: damping goes to the shared SmoothDampVector template,
 * and text goes through FormatTuple.
 */
#include "engine/math/Vector2.h"

#include "engine/math/SmoothDampVector.h"

#include <ostream>

#include "engine/math/MathFormat.h"

namespace engine {

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
    return detail::SmoothDampVector(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

std::string Vector2::ToString() const { return ToString(2); }
std::string Vector2::ToString(int decimals) const {
    const float v[2] = {x, y};
    return detail::FormatTuple(v, 2, decimals);
}
// Streams five decimals, not the two of ToString(), so close values stay distinguishable in
// output.
std::ostream& operator<<(std::ostream& os, const Vector2& v) { return os << v.ToString(5); }

}  // namespace engine
