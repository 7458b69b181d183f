/*
 * Seeds the 64-bit generator state and turns its 32-bit draws into integers, floats, points and
 * rotations. Seed fixes the state and increment, and the samplers then pull from NextUInt32,
 * directly or through value(), so they all advance one shared sequence. The shape samplers draw
 * from a square, cube or 4D cube and retry until the point fits, so the number of draws per call
 * varies.
 */
#include "engine/math/Random.h"

#include <cmath>

namespace engine {
namespace {

// Spreads nearby seeds (0, 1, 2, ...) over the whole state space.
uint64_t SplitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

void RandomGenerator::Seed(uint64_t seed) {
    constexpr uint64_t Stream = 0xDA3E39CB94B95BDBull;
    m_state = 0;
    // The increment must be odd for the 64-bit recurrence to visit every state, hence the low bit
    // set.
    m_increment = (Stream << 1u) | 1u;
    // Stepping from zero sets the state to the increment; the seed is then added and a second step
    // mixes it in. Changing this order changes the sequence of every seed.
    NextUInt32();
    m_state += SplitMix64(seed);
    NextUInt32();
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t range =
            static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - static_cast<int64_t>(minInclusive));
    // Multiply-shift with rejection of the few low products that would bias the result.
    uint64_t product = uint64_t{NextUInt32()} * range;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < range) {
        // This is 2^32 mod range. For range 6 it is 4, so low values 0 to 3 are redrawn and each
        // result keeps equally many products.
        const uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            product = uint64_t{NextUInt32()} * range;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(product >> 32));
}

float RandomGenerator::Range(float minInclusive, float maxInclusive) {
    const float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
    const float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
    const float v = minInclusive + (maxInclusive - minInclusive) * value();
    // Rounding in the sum can land just past an end, so the result is clamped.
    return Mathf::Clamp(v, lo, hi);
}

Vector3 RandomGenerator::insideUnitSphere() {
    for (;;) {
        const Vector3 p{value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector2 RandomGenerator::insideUnitCircle() {
    for (;;) {
        const Vector2 p{value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomGenerator::onUnitSphere() {
    // A uniform point in the ball, pushed out to the surface (sqrt only, so replays match everywhere).
    for (;;) {
        const Vector3 p{value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
        const float sqr = p.sqrMagnitude();
        // Points nearer the centre than 0.01 are redrawn, so the division never meets a zero or
        // tiny length.
        if (sqr <= 1.0f && sqr > 1e-4f) return p / std::sqrt(sqr);
    }
}

Quaternion RandomGenerator::rotation() {
    // A uniform point on the unit 3-sphere is a uniform rotation.
    for (;;) {
        const float x = value() * 2.0f - 1.0f, y = value() * 2.0f - 1.0f;
        const float z = value() * 2.0f - 1.0f, w = value() * 2.0f - 1.0f;
        const float sqr = x * x + y * y + z * z + w * w;
        if (sqr <= 1.0f && sqr > 1e-4f) {
            const float inv = 1.0f / std::sqrt(sqr);
            return {x * inv, y * inv, z * inv, w * inv};
        }
    }
}

}  // namespace engine
