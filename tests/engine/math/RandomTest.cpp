/*
 * Checks the random generator in two ways: exact values, which tie its output to a known algorithm
 * and to recorded results, and statistics over many draws, which check bounds and evenness. The
 * generator's state advances with each draw, so the order and number of calls are part of what is
 * tested. Seeds are fixed, so the statistical checks see the same samples on each run and do not
 * fail at random.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/math/Random.h"
#include "tests/engine/math/MathTestUtil.h"

namespace engine {
namespace {

TEST(Random, MatchesPublishedPcg32Sequence) {
    // The reference generator seeded with state 42, stream 54.
    RandomGenerator g;
    // This seeds by hand through the raw state: start from zero, step once, add the seed, step
    // again, and discard both outputs. The increment is the stream number shifted left with the
    // low bit set, 54 giving 109, because it must be odd for the generator to reach its full
    // period.
    g.setState({0, (54u << 1u) | 1u});
    g.NextUInt32();
    RandomGenerator::State s = g.state();
    s.state += 42;
    g.setState(s);
    g.NextUInt32();
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected) EXPECT_EQ(g.NextUInt32(), e);
}

TEST(Random, SameSeedSameSequence) {
    RandomGenerator a(1234), b(1234);
    for (int i = 0; i < 1000; ++i) {
        // Mixing kinds of draw also checks that each consumes the same amount of the sequence in
        // both generators; one extra step would throw off all later comparisons.
        ASSERT_EQ(a.NextUInt32(), b.NextUInt32());
        ASSERT_EQ(a.Range(0, 100), b.Range(0, 100));
        ASSERT_EQ(a.value(), b.value());
        ASSERT_TRUE(ExactlyEqual(a.insideUnitSphere(), b.insideUnitSphere()));
    }
    a.Seed(99);
    b.Seed(99);
    EXPECT_EQ(a.NextUInt32(), b.NextUInt32());
}

TEST(Random, DifferentSeedsDiffer) {
    // Neighbouring seeds must not give related sequences.
    std::set<uint32_t> firsts;
    for (uint64_t seed = 0; seed < 64; ++seed) firsts.insert(RandomGenerator(seed).NextUInt32());
    EXPECT_EQ(firsts.size(), 64u);
    RandomGenerator a(1), b(2);
    int same = 0;
    // A chance match among 100 pairs of 32-bit values has odds of about 1 in 43 million, so even
    // the single match allowed here is generous.
    for (int i = 0; i < 100; ++i) same += a.NextUInt32() == b.NextUInt32();
    EXPECT_LT(same, 2);
}

TEST(Random, SeededSequenceIsStableAcrossBuilds) {
    // Recorded values: a change here breaks saved replays and cross-machine determinism.
    RandomGenerator g(2024);
    EXPECT_EQ(g.NextUInt32(), 0x0681dc96u);
    EXPECT_EQ(g.NextUInt32(), 0x137a297du);
    EXPECT_EQ(g.NextUInt32(), 0x8007c7adu);
    // The first output above is 109173910 in decimal. Scaled to the range, 109173910 * 1000000 /
    // 2^32 is 25419.03, hence 25419; taking a remainder would give 173910. Changing how Range maps
    // its output breaks this even if the raw sequence stays the same.
    EXPECT_EQ(RandomGenerator(2024).Range(0, 1000000), 25419);
}

TEST(Random, StateRestoresSequence) {
    RandomGenerator g(7);
    g.NextUInt32();
    const RandomGenerator::State saved = g.state();
    const uint32_t next = g.NextUInt32();
    // One more draw moves the generator further on, so the match below can only come from
    // restoring the state.
    g.NextUInt32();
    g.setState(saved);
    EXPECT_EQ(g.NextUInt32(), next);
}

TEST(Random, IntRangeIsHalfOpenAndCoversEveryValue) {
    RandomGenerator g(5);
    struct Case {
        int min, max;
    };
    for (const Case c : {Case{0, 5}, Case{-3, 3}, Case{10, 11}, Case{0, 20}, Case{-10, -7}}) {
        std::vector<int> counts(static_cast<size_t>(c.max - c.min), 0);
        // Each value is expected 2000 times. The limits of 1700 and 2300 lie more than six
        // standard deviations away, so a miss points to a biased mapping rather than bad luck.
        const int draws = 2000 * (c.max - c.min);
        for (int i = 0; i < draws; ++i) {
            const int v = g.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            ++counts[static_cast<size_t>(v - c.min)];
        }
        for (size_t k = 0; k < counts.size(); ++k) {
            EXPECT_GT(counts[k], 1700) << "value " << c.min + static_cast<int>(k);
            EXPECT_LT(counts[k], 2300) << "value " << c.min + static_cast<int>(k);
        }
    }
}

TEST(Random, IntRangeEdgeCases) {
    RandomGenerator g(11);
    // An empty or reversed range returns min instead of failing.
    EXPECT_EQ(g.Range(5, 5), 5);
    EXPECT_EQ(g.Range(5, 2), 5);
    for (int i = 0; i < 100; ++i) {
        // The span here is 2^32 - 1, which does not fit in a signed int, so max - min has to be
        // computed in a wider or unsigned type.
        const int v = g.Range(INT32_MIN, INT32_MAX);
        ASSERT_LT(v, INT32_MAX);
    }
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 100; ++i) {
        const int v = g.Range(INT32_MIN, INT32_MAX);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
    }
    EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, FloatRangeIsInclusiveAndUniform) {
    RandomGenerator g(3);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = g.Range(1.0f, 1.5f);
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 1.5f);
        sum += v;
        // Unlike the int overload, reversed bounds still cover the whole interval here.
        const float r = g.Range(2.0f, -2.0f);  // reversed bounds
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 2.0f);
        const float u = g.value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    // The midpoint of 1 to 1.5 is 1.25; the mean of this many uniform draws strays from it by only
    // about 0.001.
    EXPECT_NEAR(sum / 20000, 1.25, 0.01);
    EXPECT_EQ(g.Range(3.0f, 3.0f), 3.0f);
}

TEST(Random, GeometricSamplesHaveTheRightShape) {
    RandomGenerator g(17);
    Vector3 sumSphere, sumOn;
    int innerHalf = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const Vector3 p = g.insideUnitSphere();
        ASSERT_LE(p.sqrMagnitude(), 1.0f);
        innerHalf += p.magnitude() < 0.5f;
        sumSphere += p;
        const Vector3 d = g.onUnitSphere();
        ASSERT_NEAR(d.magnitude(), 1.0f, 1e-5f);
        sumOn += d;
        const Vector2 c = g.insideUnitCircle();
        ASSERT_LE(c.sqrMagnitude(), 1.0f);
        const Quaternion q = g.rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
    // Uniform in volume: an eighth of the points lie within half the radius.
    EXPECT_NEAR(static_cast<double>(innerHalf) / n, 0.125, 0.01);
    // A mean close to the origin shows that no direction is favoured.
    EXPECT_LT((sumSphere / n).magnitude(), 0.02f);
    // Points on the surface lie further out than points inside, so their mean scatters more, about
    // 0.007 against 0.0055 for this many samples, and its limit is wider.
    EXPECT_LT((sumOn / n).magnitude(), 0.03f);
    // Uniform rotations spread forward evenly: the mean rotated forward is near zero.
    Vector3 sumForward;
    for (int i = 0; i < n; ++i) sumForward += g.rotation() * Vector3::forward();
    EXPECT_LT((sumForward / n).magnitude(), 0.03f);
}

}  // namespace
}  // namespace engine
