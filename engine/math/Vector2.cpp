#include "engine/math/Vector2.h"

#include <ostream>

#include "engine/math/MathFormat.h"

namespace engine {

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector2 change = current - target;
    const Vector2 originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    const float sqr = change.sqrMagnitude();
    if (sqr > maxChange * maxChange) change = change * (maxChange / std::sqrt(sqr));
    target = current - change;
    const Vector2 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * exp;
    Vector2 output = target + (change + temp) * exp;
    // Passed the target: stop on it.
    if (Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        currentVelocity = zero();
    }
    return output;
}

std::string Vector2::ToString() const { return ToString(2); }
std::string Vector2::ToString(int decimals) const {
    const float v[2] = {x, y};
    return detail::FormatTuple(v, 2, decimals);
}
std::ostream& operator<<(std::ostream& os, const Vector2& v) { return os << v.ToString(5); }

} // namespace engine
