#pragma once
#include <cmath>

#include "engine/math/Mathf.h"

namespace engine::detail {

/// The critically damped spring of Mathf::SmoothDamp for any vector type with +, -, scalar * and Dot.
/// A non-positive deltaTime changes nothing; passing the target stops on it.
template <class V>
V SmoothDampVector(V current, V target, V& currentVelocity, float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    V change = current - target;
    const V originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    const float sqr = change.sqrMagnitude();
    if (sqr > maxChange * maxChange) change = change * (maxChange / std::sqrt(sqr));
    target = current - change;
    const V temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * exp;
    V output = target + (change + temp) * exp;
    if (V::Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        currentVelocity = V::zero();
    }
    return output;
}

}  // namespace engine::detail
