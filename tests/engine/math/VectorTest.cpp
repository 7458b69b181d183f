/*
 * Checks the vector types on hand-worked values: axis directions, arithmetic, interpolation,
 * angles, damping and text output. Each test stands alone and builds its inputs in place, so the
 * order in which they run does not matter. Near compares results that carry rounding error, while
 * ExactlyEqual, or a Near tolerance of 0, is used where a function must hand back a value
 * untouched. Zero-length input and factors outside 0 to 1 are covered beside the ordinary cases,
 * because callers depend on those results staying finite and bounded.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "tests/engine/math/MathTestUtil.h"

namespace engine {
namespace {

using testutil::Near;

// Right cross up gives forward, so forward is +z, and the next two checks are the same rule with
// the axes rotated. Swapping the operands of any of them would flip the sign. The numeric case
// works out as (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
TEST(Vector3, LeftHandedAxesAndCross) {
    EXPECT_TRUE(Near(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward()));
    EXPECT_TRUE(Near(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right()));
    EXPECT_TRUE(Near(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up()));
    EXPECT_TRUE(Near(Vector3::Cross({1, 2, 3}, {4, 5, 6}), {-3, 6, -3}));
    EXPECT_TRUE(Near(-Vector3::left(), Vector3::right()));
    EXPECT_TRUE(Near(-Vector3::down(), Vector3::up()));
    EXPECT_TRUE(Near(-Vector3::back(), Vector3::forward()));
}

TEST(Vector3, ArithmeticAndIndex) {
    Vector3 v{1, 2, 3};
    EXPECT_TRUE(Near(v + Vector3{1, 1, 1}, {2, 3, 4}));
    EXPECT_TRUE(Near(v - Vector3{1, 1, 1}, {0, 1, 2}));
    EXPECT_TRUE(Near(v * 2, {2, 4, 6}));
    EXPECT_TRUE(Near(2 * v, {2, 4, 6}));
    EXPECT_TRUE(Near(v / 2, {0.5f, 1, 1.5f}));
    EXPECT_TRUE(Near(Vector3::Scale(v, {2, 3, 4}), {2, 6, 12}));
    // Min and Max choose per component, so the result can mix both inputs: x comes from the first
    // vector and y and z from whichever is smaller.
    EXPECT_TRUE(Near(Vector3::Min({1, 5, -2}, {3, 0, -1}), {1, 0, -2}));
    EXPECT_TRUE(Near(Vector3::Max({1, 5, -2}, {3, 0, -1}), {3, 5, -1}));
    v[1] = 7;
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 7);
    EXPECT_EQ(v[2], 3);
    EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, 5, 6}), 32);
    // 9 + 16 + 144 = 169, whose root is a whole 13, so length and squared length can be checked
    // against each other.
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).magnitude(), 13);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).sqrMagnitude(), 169);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5);
}

// The first pair differs by about 1e-6 and counts as equal, the second by 1e-4 and does not, which
// brackets the tolerance of operator==. ExactlyEqual has no such slack and tells the first pair
// apart.
TEST(Vector3, EqualityIsApproximateAtOneHundredThousandth) {
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
    EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.0001f));
    EXPECT_FALSE(ExactlyEqual(Vector3(1, 2, 3), Vector3(1, 2, 3.000001f)));
}

TEST(Vector3, NormalizeOfZeroIsZero) {
    EXPECT_TRUE(Near(Vector3::zero().normalized(), Vector3::zero(), 0));
    // A length of 1e-7 is treated as zero instead of being scaled up to a unit vector, so callers
    // must expect a zero result from tiny input as well as from exact zero.
    EXPECT_TRUE(Near(Vector3(1e-7f, 0, 0).normalized(), Vector3::zero(), 0));
    Vector3 v{0, 3, 4};
    v.Normalize();
    EXPECT_TRUE(Near(v, {0, 0.6f, 0.8f}));
    EXPECT_FLOAT_EQ(Vector3(5, -2, 7).normalized().magnitude(), 1);
}

TEST(Vector3, LerpClampsFactor) {
    const Vector3 a{0, 0, 0}, b{10, 20, -10};
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, 0.5f), {5, 10, -5}));
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, 3), b));
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, -3), a));
    // Only the unclamped form may leave the segment: a factor of 2 lands as far beyond b as b is
    // from a.
    EXPECT_TRUE(Near(Vector3::LerpUnclamped(a, b, 2), {20, 40, -20}));
}

TEST(Vector3, MoveTowardsStopsAtTarget) {
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0}));
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {3, 4, 0}, 100), {3, 4, 0}, 0));
    Vector3 p{0, 0, 0};
    const Vector3 target{1, 2, 2};
    // The target is 3 m away and each move covers 0.35, so the ninth call arrives (3 / 0.35 is
    // about 8.6). The remaining calls must hold the target exactly, without jitter or drift past
    // it.
    for (int i = 0; i < 40; ++i) {
        p = Vector3::MoveTowards(p, target, 0.35f);
        ASSERT_LE(Vector3::Distance(Vector3::zero(), p), 3.0f + 1e-5f);
    }
    EXPECT_TRUE(ExactlyEqual(p, target));
}

TEST(Vector3, ProjectAndProjectOnPlane) {
    // The axis has length 2 on purpose: 8 / 4 = 2 times (0, 2, 0) gives (0, 4, 0), which fails if
    // the division by the squared length is left out.
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0}));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5}));
    // A zero normal leaves the vector unchanged (and projecting onto it gives zero), no NaN.
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::zero()), {3, 4, 5}, 0));
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, Vector3::zero()), Vector3::zero(), 0));
}

// Reflection subtracts twice the part along the normal. For (1, -1, 0) and up that part is -1, so
// y goes from -1 to 1 and x stays.
TEST(Vector3, ReflectMirrorsOffPlane) {
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0}));
    EXPECT_TRUE(Near(Vector3::Reflect({0, 0, 5}, Vector3::back()), {0, 0, -5}));
}

TEST(Vector3, AnglesInDegrees) {
    struct Case {
        Vector3 from, to, axis;
        // The plain angle has no direction; the signed one is positive when the cross product of
        // from and to points along the axis.
        float angle, signedAngle;
    };
    // Opposite vectors have a zero cross product and so no turning side, yet must give +180. A
    // zero vector has no direction and gives 0.
    const Case cases[] = {
            {Vector3::forward(), Vector3::right(), Vector3::up(), 90, 90},
            {Vector3::forward(), Vector3::left(), Vector3::up(), 90, -90},
            {Vector3::forward(), Vector3::back(), Vector3::up(), 180, 180},
            {Vector3::forward(), {1, 0, 1}, Vector3::up(), 45, 45},
            {Vector3::forward(), Vector3::up(), Vector3::right(), 90, -90},  // pitching up is negative about x
            {{2, 0, 0}, {3, 0, 0}, Vector3::up(), 0, 0},
            {Vector3::zero(), Vector3::up(), Vector3::up(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f) << c.from << " " << c.to;
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-3f) << c.from << " " << c.to;
    }
}

TEST(Vector3, ClampMagnitude) {
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 0, 10}, 2), {0, 0, 2}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 0.5f, 0}, 2), {0, 0.5f, 0}));
}

TEST(Vector3, SlerpInterpolatesDirectionAndLength) {
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward(), Vector3::right(), 0.5f), Vector3{1, 0, 1}.normalized()));
    // Length and direction are blended separately: lengths 2 and 4 meet at 3 while the direction
    // turns 45 degrees. A straight lerp would give (2, 0, 1) instead.
    EXPECT_TRUE(Near(Vector3::Slerp({0, 0, 2}, {4, 0, 0}, 0.5f), Vector3{1, 0, 1}.normalized() * 3));
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward(), Vector3::right(), 2), Vector3::right()));
    const Vector3 half = Vector3::Slerp(Vector3::forward(), Vector3::back(), 0.5f);
    EXPECT_NEAR(half.magnitude(), 1, 1e-4f);  // opposite vectors pass through a perpendicular
    EXPECT_NEAR(Vector3::Dot(half, Vector3::forward()), 0, 1e-4f);
    // A zero start has no direction to turn from, so the result lies on the straight line to the
    // other end.
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::zero(), {2, 0, 0}, 0.5f), {1, 0, 0}));
}

TEST(Vector3, RotateTowardsLimitsAngleAndLength) {
    // The two limits act independently: the direction turns 30 of the 90 degrees, and the length
    // grows from 1 by at most 0.5 towards 3.
    const Vector3 r = Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 3, 30, 0.5f);
    EXPECT_NEAR(Vector3::Angle(r, Vector3::forward()), 30, 1e-3f);
    EXPECT_NEAR(r.magnitude(), 1.5f, 1e-4f);
    EXPECT_GT(r.x, 0);
    // A limit of 180 degrees exceeds the 90 needed, and the turn must end on the target instead of
    // swinging beyond it.
    EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), 180, 1), Vector3::right()));
}

TEST(Vector3, SmoothDampConvergesWithoutOvershoot) {
    const Vector3 target{3, -2, 8};
    Vector3 p{0, 0, 0}, velocity;
    for (int i = 0; i < 1000; ++i) {
        p = Vector3::SmoothDamp(p, target, velocity, 0.25f, 0.02f);
        // The start is the origin, so this dot product turns positive once p crosses the plane
        // through the target, which is what overshoot means here.
        ASSERT_LE(Vector3::Dot(p - target, target), 1e-4f) << "passed the target at step " << i;
    }
    EXPECT_TRUE(Near(p, target, 1e-3f));
    Vector3 still{1, 1, 1}, v0{2, 0, 0};
    // With a time step of zero the position must come back bit for bit, even though the velocity
    // passed in is not zero.
    EXPECT_TRUE(ExactlyEqual(Vector3::SmoothDamp(still, target, v0, 0.3f, 0.0f), still));
}

TEST(Vector3, OrthoNormalize) {
    Vector3 n{0, 2, 0}, t{1, 1, 0};
    // Both arguments are changed in place. The first only gets unit length; the second loses its
    // part along the first, so (1, 1, 0) becomes (1, 0, 0).
    Vector3::OrthoNormalize(n, t);
    EXPECT_TRUE(Near(n, Vector3::up()));
    EXPECT_TRUE(Near(t, Vector3::right()));
}

TEST(Vector3, ToStringHasTwoDecimals) {
    // Values are rounded, not cut off: -3.126 prints as -3.13.
    EXPECT_EQ(Vector3(1, 2.5f, -3.126f).ToString(), "(1.00, 2.50, -3.13)");
    EXPECT_EQ(Vector2(0.004f, 10).ToString(), "(0.00, 10.00)");
    EXPECT_EQ(Vector4(1, 2, 3, 4).ToString(), "(1.00, 2.00, 3.00, 4.00)");
    EXPECT_EQ(Vector3(1, 2, 3).ToString(1), "(1.0, 2.0, 3.0)");
    std::ostringstream os;
    // Streaming prints five decimals where ToString defaults to two, so the two texts are not
    // interchangeable.
    os << Vector3(1, 2, 3);
    EXPECT_EQ(os.str(), "(1.00000, 2.00000, 3.00000)");
}

TEST(Vector3, ConversionsDropOrAddComponents) {
    const Vector3 v{1, 2, 3};
    EXPECT_TRUE(Near(static_cast<Vector2>(v), {1, 2}));
    EXPECT_TRUE(Near(Vector3(Vector2{4, 5}), {4, 5, 0}));
    EXPECT_TRUE(Near(static_cast<Vector3>(Vector4(v, 1)), v));
}

TEST(Vector2, SignedAngleIsCounterClockwise) {
    // The sign follows the order of the arguments: right to up is a counterclockwise quarter turn,
    // and the reverse is negative.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90, 1e-4f);
    EXPECT_NEAR(Vector2::Angle({1, 0}, {-1, 0}), 180, 1e-4f);
    EXPECT_TRUE(Near(Vector2::Perpendicular({1, 0}), {0, 1}));
}

TEST(Vector2, BasicsAndSmoothDamp) {
    EXPECT_TRUE(Near(Vector2::Lerp({0, 0}, {2, 4}, 5), {2, 4}));
    EXPECT_TRUE(Near(Vector2::MoveTowards({0, 0}, {3, 4}, 1), {0.6f, 0.8f}));
    EXPECT_TRUE(Near(Vector2{3, 4} * Vector2{2, 0.5f}, {6, 2}));
    EXPECT_TRUE(Near(Vector2::ClampMagnitude({3, 4}, 1), {0.6f, 0.8f}));
    EXPECT_TRUE(Near(Vector2::zero().normalized(), Vector2::zero(), 0));
    Vector2 p{0, 0}, vel;
    // 500 steps of 0.02 add up to 10, fifty times the smoothing time of 0.2, which leaves ample
    // time to settle.
    for (int i = 0; i < 500; ++i) p = Vector2::SmoothDamp(p, {5, 5}, vel, 0.2f, 0.02f);
    EXPECT_TRUE(Near(p, {5, 5}, 1e-3f));
}

TEST(Vector4, Basics) {
    const Vector4 a{1, 2, 3, 4};
    EXPECT_FLOAT_EQ(Vector4::Dot(a, a), 30);
    EXPECT_TRUE(Vector4::Lerp(a, Vector4::zero(), 2) == Vector4::zero());
    // The dot product is 8 and the squared length of the axis 4, so the axis is scaled by 2 and w
    // becomes 4.
    EXPECT_TRUE(Vector4::Project(a, {0, 0, 0, 2}) == Vector4(0, 0, 0, 4));
    EXPECT_TRUE(Vector4::MoveTowards(Vector4::zero(), {0, 0, 0, 10}, 1) == Vector4(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(a.normalized().magnitude(), 1);
    EXPECT_EQ(a[3], 4);
}

}  // namespace
}  // namespace engine
