#include <gtest/gtest.h>

#include "engine/math/AnimationCurve.h"
#include "engine/math/Mathf.h"

namespace engine {
namespace {

TEST(AnimationCurve, EmptyAndSingleKey) {
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(empty.length(), 0);
    AnimationCurve one{Keyframe(1, 7)};
    EXPECT_EQ(one.Evaluate(-10), 7);
    EXPECT_EQ(one.Evaluate(1), 7);
    EXPECT_EQ(one.Evaluate(10), 7);
}

TEST(AnimationCurve, LinearIsExactAndClampedOutside) {
    const AnimationCurve c = AnimationCurve::Linear(0, 0, 2, 10);
    struct Case {
        float t, v;
    };
    for (const Case k :
         {Case{0, 0}, Case{0.5f, 2.5f}, Case{1, 5}, Case{1.9f, 9.5f}, Case{2, 10}, Case{-1, 0}, Case{5, 10}})
        EXPECT_NEAR(c.Evaluate(k.t), k.v, 1e-5f) << k.t;
}

TEST(AnimationCurve, ConstantAndEaseInOut) {
    const AnimationCurve flat = AnimationCurve::Constant(0, 1, 3);
    EXPECT_FLOAT_EQ(flat.Evaluate(0.3f), 3);
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    for (float t = 0; t <= 1.0f; t += 0.1f) EXPECT_NEAR(ease.Evaluate(t), Mathf::SmoothStep(0, 1, t), 1e-5f) << t;
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f);  // slow start
    EXPECT_GT(ease.Evaluate(0.9f), 0.9f);  // slow end
}

TEST(AnimationCurve, HermiteUsesTangents) {
    // Both tangents 1 on a 0..1 segment rising by 1: the cubic is the straight line.
    AnimationCurve line{Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)};
    EXPECT_NEAR(line.Evaluate(0.3f), 0.3f, 1e-6f);
    // A steep out tangent pushes the curve above the chord early on; the slope at the start matches it.
    AnimationCurve steep{Keyframe(0, 0, 0, 4), Keyframe(1, 1, 0, 0)};
    EXPECT_GT(steep.Evaluate(0.25f), 0.5f);
    const float h = 1e-3f;
    EXPECT_NEAR((steep.Evaluate(h) - steep.Evaluate(0)) / h, 4.0f, 0.02f);
    // Keys on a segment of length 2: the tangent is per time unit.
    AnimationCurve wide{Keyframe(0, 0, 0, 1), Keyframe(2, 2, 1, 0)};
    EXPECT_NEAR(wide.Evaluate(1), 1.0f, 1e-6f);
    EXPECT_NEAR(wide.Evaluate(0.5f), 0.5f, 1e-6f);
}

TEST(AnimationCurve, InfiniteTangentSteps) {
    AnimationCurve step{Keyframe(0, 1, 0, Mathf::Infinity), Keyframe(1, 5, 0, 0)};
    EXPECT_EQ(step.Evaluate(0.99f), 1);
    EXPECT_EQ(step.Evaluate(1), 5);
}

TEST(AnimationCurve, KeysStaySortedAndUniqueByTime) {
    AnimationCurve c;
    EXPECT_EQ(c.AddKey(Keyframe(2, 20)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(0, 0)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(1, 10)), 1);
    EXPECT_EQ(c.AddKey(Keyframe(1, 99)), -1);
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys()[0].time, 0);
    EXPECT_EQ(c.keys()[2].time, 2);
    EXPECT_EQ(c[1].value, 10);
    EXPECT_EQ(c.MoveKey(0, Keyframe(3, 30)), 2);
    EXPECT_EQ(c.keys()[0].time, 1);
    EXPECT_EQ(c.MoveKey(0, Keyframe(2, 0)), -1);  // another key is at 2
    EXPECT_EQ(c.MoveKey(7, Keyframe(9, 0)), -1);
    c.RemoveKey(0);
    EXPECT_EQ(c.length(), 2);
    c.RemoveKey(5);  // out of range: ignored
    EXPECT_EQ(c.length(), 2);
}

TEST(AnimationCurve, AddKeyByValueFollowsNeighbours) {
    AnimationCurve c = AnimationCurve::Linear(0, 0, 1, 1);
    ASSERT_EQ(c.AddKey(0.5f, 0.5f), 1);
    EXPECT_NEAR(c.Evaluate(0.25f), 0.25f, 0.02f);
    EXPECT_NEAR(c.Evaluate(0.75f), 0.75f, 0.02f);
    EXPECT_EQ(c.AddKey(0.5f, 3), -1);
}

}  // namespace
}  // namespace engine
