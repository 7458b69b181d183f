/*
 * Times single math operations: quaternions, matrices, noise, random numbers and curve evaluation.
 * Random inputs for the rotation and matrix cases are made before the timed loop, in tables of
 * 1024 entries that the loop walks with `& 1023`, so wrapping around costs almost nothing. Each
 * result goes through DoNotOptimize, without which the compiler could drop the work being
 * measured. A table size other than 1024 would need a matching mask, and that works only for
 * powers of two.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/math/Math.h"

using namespace engine;

namespace {

// The generator is seeded anew on each call, so all callers asking for the same size get the same
// rotations.
std::vector<Quaternion> MakeRotations(size_t n) {
    RandomGenerator g(1);
    std::vector<Quaternion> out(n);
    for (auto& q : out) q = g.rotation();
    return out;
}

void BM_QuaternionMultiply(benchmark::State& state) {
    const auto qs = MakeRotations(1024);
    Quaternion acc = Quaternion::identity();
    size_t i = 0;
    for (auto _ : state) {
        // Feeding the product back in makes each multiplication wait for the previous one, so this
        // measures latency rather than overlapping work.
        acc = acc * qs[i++ & 1023];
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_QuaternionMultiply);

void BM_QuaternionRotateVector(benchmark::State& state) {
    const auto qs = MakeRotations(1024);
    Vector3 v{1, 2, 3};
    size_t i = 0;
    for (auto _ : state) {
        v = qs[i++ & 1023] * v;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_QuaternionRotateVector);

void BM_QuaternionSlerp(benchmark::State& state) {
    const auto qs = MakeRotations(1024);
    size_t i = 0;
    for (auto _ : state) {
        // Blends neighbouring entries; at i = 1023 the second index wraps to 0.
        Quaternion r = Quaternion::Slerp(qs[i & 1023], qs[(i + 1) & 1023], 0.3f);
        ++i;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_EulerRoundTrip(benchmark::State& state) {
    const auto qs = MakeRotations(1024);
    size_t i = 0;
    for (auto _ : state) {
        Quaternion r = Quaternion::Euler(qs[i++ & 1023].eulerAngles());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_EulerRoundTrip);

void BM_LookRotation(benchmark::State& state) {
    RandomGenerator g(2);
    std::vector<Vector3> dirs(1024);
    for (auto& d : dirs) d = g.onUnitSphere();
    size_t i = 0;
    for (auto _ : state) {
        Quaternion r = Quaternion::LookRotation(dirs[i++ & 1023]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LookRotation);

void BM_MatrixTrsTimesParent(benchmark::State& state) {
    const auto qs = MakeRotations(1024);
    const Matrix4x4 parent = Matrix4x4::TRS({1, 2, 3}, qs[0], {1, 1, 1});
    size_t i = 0;
    for (auto _ : state) {
        // The parent is built once outside the loop, so an iteration is one TRS and one product.
        Matrix4x4 m = parent * Matrix4x4::TRS({0, 1, 0}, qs[i++ & 1023], {2, 2, 2});
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixTrsTimesParent);

void BM_MatrixInverse(benchmark::State& state) {
    // All three scales are nonzero, so the matrix has an inverse.
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 3});
    for (auto _ : state) {
        Matrix4x4 r = m.inverse();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MatrixInverse);

void BM_PerlinNoise(benchmark::State& state) {
    float x = 0;
    for (auto _ : state) {
        float v = Mathf::PerlinNoise(x, 0.37f);
        x += 0.013f;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_PerlinNoise);

void BM_RandomRangeInt(benchmark::State& state) {
    RandomGenerator g(3);
    for (auto _ : state) {
        int v = g.Range(0, 20);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_RandomRangeInt);

void BM_RandomInsideUnitSphere(benchmark::State& state) {
    RandomGenerator g(4);
    for (auto _ : state) {
        Vector3 v = g.insideUnitSphere();
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_RandomInsideUnitSphere);

void BM_CurveEvaluate(benchmark::State& state) {
    AnimationCurve c;
    // The product is taken before the remainder, so the values go 0, 1, 4, 2, 2, 4, 1, 0 and
    // repeat.
    for (int k = 0; k < 16; ++k) c.AddKey(static_cast<float>(k), static_cast<float>(k * k % 7));
    float t = 0;
    for (auto _ : state) {
        float v = c.Evaluate(t);
        t += 0.01f;
        // The last key is at 15, so restarting there keeps evaluation between keys.
        if (t > 15) t = 0;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_CurveEvaluate);

}  // namespace

BENCHMARK_MAIN();
