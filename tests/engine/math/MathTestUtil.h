/*
 * Tolerance checks for the math tests that return a gtest AssertionResult, so a failing
 * EXPECT_TRUE prints the values involved. Vectors are compared one component at a time, rotations
 * by the angle between them, and single angles modulo a full turn. The bounds are inclusive.
 */
#pragma once
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine::testutil {

inline ::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float eps = 1e-4f) {
    // A NaN component makes its <= false, so it ends in the failure branch instead of passing.
    if (std::fabs(actual.x - expected.x) <= eps && std::fabs(actual.y - expected.y) <= eps &&
        std::fabs(actual.z - expected.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << eps << " of " << expected;
}

inline ::testing::AssertionResult Near(Vector2 actual, Vector2 expected, float eps = 1e-4f) {
    if (std::fabs(actual.x - expected.x) <= eps && std::fabs(actual.y - expected.y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << eps << " of " << expected;
}

/// Same rotation (q or -q) within maxDegrees.
inline ::testing::AssertionResult SameRot(Quaternion actual, Quaternion expected, float maxDegrees = 0.01f) {
    const float angle = Quaternion::Angle(actual, expected);
    if (angle <= maxDegrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected << " by " << angle << " degrees";
}

/// Angles equal modulo 360 within eps degrees.
inline ::testing::AssertionResult SameAngle(float actual, float expected, float eps = 1e-3f) {
    // std::remainder gives a value from -180 to 180: 359.9995 against 0 becomes 0.0005 and passes,
    // where the plain difference is almost 360.
    const float d = std::fabs(std::remainder(actual - expected, 360.0f));
    if (d <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not the angle " << expected;
}

}  // namespace engine::testutil
