/*
 * Checks the scalar math helpers against known answers, with weight on the edges: factors outside
 * 0 to 1, angles that cross zero, equal range ends, halves and NaN. Smoothing and stepping run in
 * loops that feed each result back into the next call, with bounds asserted along the way so that
 * a brief overshoot cannot hide behind a correct final value. Noise is sampled over a grid for
 * range and mean, then along a line for continuity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

TEST(Mathf, LerpClampsFactor) {
    struct Case {
        float a, b, t, expected;
    };
    // A factor outside 0 to 1 gives the nearer end, also when a is above b: 1.5 from 10 to 0 stays
    // at 0.
    const Case cases[] = {
            {0, 10, 0.5f, 5}, {0, 10, -1, 0}, {0, 10, 2, 10}, {10, 0, 1.5f, 0}, {-4, 4, 0.25f, -2},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Mathf::Lerp(c.a, c.b, c.t), c.expected) << c.t;
    // The unclamped form extrapolates along the same line: 0 + 10 * 2 = 20.
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, -0.5f), -5);
}

TEST(Mathf, InverseLerpClampsAndHandlesEqualEnds) {
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
    // Descending ends work without swapping: (12 - 20) / (10 - 20) = 0.8.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(20, 10, 12), 0.8f);
    // Equal ends would mean dividing by zero, so the expected result is a plain 0 whatever the
    // value is.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(5, 5, 7), 0.0f);
}

TEST(Mathf, RepeatAndPingPongWrapNegatives) {
    struct Case {
        float t, length, repeat, pingPong;
    };
    // Repeat has period length and counts up from below, so -0.5 with length 3 is 2.5. PingPong
    // has period 2 * length: 3.5 has passed the turning point at 3 and gives 6 - 3.5 = 2.5, while
    // -7 wraps to 5 and gives 6 - 5 = 1.
    const Case cases[] = {
            {0.5f, 3, 0.5f, 0.5f}, {3.5f, 3, 0.5f, 2.5f}, {-1, 3, 2, 1}, {-0.5f, 3, 2.5f, 0.5f},
            {7, 3, 1, 1},          {-7, 3, 2, 1},         {6, 3, 0, 0},  {4.5f, 3, 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f) << "Repeat(" << c.t << ")";
        EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-5f) << "PingPong(" << c.t << ")";
    }
}

TEST(Mathf, DeltaAngleIsShortestSigned) {
    struct Case {
        float current, target, expected;
    };
    // The sign gives the direction of the shorter turn, so 0 to 270 is -90. An exact half turn is
    // a tie and has to come out as +180, and whole turns drop out, as in 720 to 30.
    const Case cases[] = {
            {0, 90, 90}, {0, 270, -90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {720, 30, 30}, {-30, 30, 60},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.expected, 1e-4f) << c.current << " -> " << c.target;
}

TEST(Mathf, LerpAngleCrossesZeroTheShortWay) {
    // The result is start plus a share of the signed shortest turn and is not wrapped: 350 + 20 *
    // 0.5 = 360, not 0.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360, 1e-4f);
    EXPECT_NEAR(Mathf::LerpAngle(10, 350, 0.5f), 0, 1e-4f);
    EXPECT_NEAR(Mathf::LerpAngle(0, 270, 0.5f), -45, 1e-4f);
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 2.0f), 370, 1e-4f);  // t clamped
}

TEST(Mathf, MoveTowardsNeverOvershoots) {
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 30), 10);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(10, 0, 4), 6);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(5, 5, 1), 5);
    // The target is not a multiple of the step. After ten steps v is near 1.0, the eleventh has
    // only 0.05 left to cover, and the remaining calls must hold it there.
    float v = 0;
    for (int i = 0; i < 100; ++i) {
        v = Mathf::MoveTowards(v, 1.05f, 0.1f);
        ASSERT_LE(v, 1.05f);
    }
    EXPECT_FLOAT_EQ(v, 1.05f);
}

TEST(Mathf, MoveTowardsAngleWrapsAround) {
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355, 1e-4f);
    // Once the step covers the 20 degree gap, the target comes back as it was passed, 10 rather
    // than 370.
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(10, 350, 5), 5, 1e-4f);
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
    // The largest time step, 0.5, is longer than the smoothing time of 0.3, which is where a naive
    // integration would shoot past the target.
    for (float dt : {0.005f, 0.016f, 0.1f, 0.5f}) {
        float value = 0;
        float velocity = 0;
        for (int i = 0; i < 2000; ++i) {
            // Velocity is an in-out argument that carries the motion between calls, so each
            // smoothed value needs its own variable that lives across the loop.
            value = Mathf::SmoothDamp(value, 10, velocity, 0.3f, dt);
            ASSERT_LE(value, 10.0f) << "dt " << dt << " step " << i;
        }
        EXPECT_NEAR(value, 10.0f, 1e-3f) << dt;
        EXPECT_NEAR(velocity, 0.0f, 1e-2f) << dt;
    }
    // From above, towards a lower target.
    float value = 5, velocity = 0;
    for (int i = 0; i < 500; ++i) {
        value = Mathf::SmoothDamp(value, -5, velocity, 0.2f, 0.02f);
        ASSERT_GE(value, -5.0f);
    }
    EXPECT_NEAR(value, -5.0f, 1e-3f);
}

TEST(Mathf, SmoothDampRespectsMaxSpeed) {
    float value = 0, velocity = 0;
    const float dt = 0.01f;
    for (int i = 0; i < 50; ++i) {
        const float before = value;
        // This overload takes the speed limit before the time step.
        value = Mathf::SmoothDamp(value, 1000, velocity, 0.1f, 2.0f, dt);
        // Speed is measured from the change in value, not read from velocity; the factor 1.01
        // leaves one percent for rounding.
        ASSERT_LE((value - before) / dt, 2.0f * 1.01f);
    }
}

TEST(Mathf, SmoothDampIgnoresZeroDeltaTime) {
    float velocity = 3;
    // A zero time step must leave both the value and the velocity as they were; a velocity
    // computed by dividing by it would not be finite.
    EXPECT_FLOAT_EQ(Mathf::SmoothDamp(1, 10, velocity, 0.3f, 0.0f), 1);
    EXPECT_FLOAT_EQ(velocity, 3);
}

TEST(Mathf, SmoothDampAngleTakesShortWay) {
    float value = 350, velocity = 0;
    for (int i = 0; i < 500; ++i) value = Mathf::SmoothDampAngle(value, 10, velocity, 0.2f, 0.02f);
    // The smoothed angle is not wrapped and settles near 370, so it is compared through DeltaAngle
    // instead of directly with 10.
    EXPECT_NEAR(Mathf::DeltaAngle(value, 10), 0, 1e-2f);
    EXPECT_GT(value, 350);  // went up through 360, not down through 180
}

TEST(Mathf, SmoothStepEasesAndClamps) {
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, -1), 0);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 2), 10);
    // An eased curve starts slower than a straight line. The common cubic 3t^2 - 2t^3 gives
    // 0.15625 at 0.25, but any value below 0.25 passes.
    EXPECT_LT(Mathf::SmoothStep(0, 1, 0.25f), 0.25f);
}

TEST(Mathf, RoundsHalvesToEven) {
    struct Case {
        float in;
        int out;
    };
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. The last row is exact in a float,
    // but adding 0.5 to it rounds up to 10000002, so rounding by adding a half and truncating
    // would fail there.
    const Case cases[] = {{0.5f, 0},   {1.5f, 2}, {2.5f, 2}, {3.5f, 4},   {-0.5f, 0}, {-1.5f, -2},
                          {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}, {0, 0},     {1e7f + 1, 10000001}};
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
        EXPECT_FLOAT_EQ(Mathf::Round(c.in), static_cast<float>(c.out)) << c.in;
    }
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(1.01f), 2);
}

TEST(Mathf, SignOfZeroIsOne) {
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    // Negative zero compares equal to zero and must count as positive; copying the sign bit would
    // give -1.
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Mathf::Sign(2.0f), 1.0f);
}

TEST(Mathf, ApproximatelyUsesRelativeTolerance) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
    // A gap of 0.5 at 1e6 is 5e-7 of the value and passes, while 0.0001 at 1 is 1e-4 of it and
    // fails.
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    // The tolerance shrinks with the operands, so a tiny non-zero value is not taken for zero.
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_TRUE(Mathf::Approximately(0.1f + 0.2f, 0.3f));
}

TEST(Mathf, ClampAndClampAngle) {
    EXPECT_FLOAT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::Clamp(-5, 0, 3), 0);
    EXPECT_EQ(Mathf::Clamp(7, 1, 4), 4);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(1.5f), 1);
    // The angle is first brought to its signed equivalent: 350 is -10, inside the range, and 200
    // is -160, which clamps to -20.
    EXPECT_FLOAT_EQ(Mathf::ClampAngle(350, -20, 80), -10);
    EXPECT_FLOAT_EQ(Mathf::ClampAngle(200, -20, 80), -20);
    EXPECT_FLOAT_EQ(Mathf::ClampAngle(100, -20, 80), 80);
}

TEST(Mathf, PowersOfTwo) {
    EXPECT_TRUE(Mathf::IsPowerOfTwo(1));
    EXPECT_TRUE(Mathf::IsPowerOfTwo(1024));
    // Zero needs its own check, since the usual n & (n - 1) test gives 0 for it too.
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(-4));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(6));
    EXPECT_EQ(Mathf::NextPowerOfTwo(5), 8);
    EXPECT_EQ(Mathf::NextPowerOfTwo(8), 8);
}

TEST(Mathf, PerlinNoiseStaysInUnitRangeAndVaries) {
    // The extremes start at the opposite ends of the range, so the first sample replaces both.
    float lo = 1, hi = 0;
    double sum = 0;
    int n = 0;
    // These steps land mostly between lattice points, where the noise is not pinned to 0.5, and
    // give about 71000 samples.
    for (float y = -20; y < 20; y += 0.173f)
        for (float x = -20; x < 20; x += 0.131f) {
            const float v = Mathf::PerlinNoise(x, y);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            lo = std::fmin(lo, v);
            hi = std::fmax(hi, v);
            sum += v;
            ++n;
        }
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);
    EXPECT_NEAR(sum / n, 0.5, 0.05);
}

TEST(Mathf, PerlinNoiseIsContinuousAndDeterministic) {
    // Lattice points are 0 noise (0.5); small steps give small changes, also across cell borders.
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3, 7), 0.5f);
    for (float x = -3; x < 3; x += 0.05f) {
        const float y = 1.37f;
        const float a = Mathf::PerlinNoise(x, y);
        const float b = Mathf::PerlinNoise(x + 1e-3f, y);
        // A step of 0.001 may change the noise by less than 0.005, so a jump at a cell border
        // would show.
        ASSERT_LT(std::fabs(a - b), 5e-3f) << x;
        // Exact equality is meant: the same input must give the same bits.
        ASSERT_EQ(a, Mathf::PerlinNoise(x, y));
    }
    EXPECT_NEAR(Mathf::PerlinNoise(0.3f, 0.6f), Mathf::PerlinNoise(256.3f, 0.6f), 1e-4f);  // period 256
    EXPECT_NE(Mathf::PerlinNoise(0.3f, 0.6f), Mathf::PerlinNoise(0.6f, 0.3f));
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(1e30f, -1e30f), 0.5f);  // huge inputs stay defined
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(NAN, 0), 0.5f);
}

}  // namespace
}  // namespace engine
