#pragma once
#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

/// Seeded pseudo-random numbers (PCG32: 64-bit state, 32-bit output). The same seed gives the same
/// sequence on every platform and compiler: only integer arithmetic and correctly rounded float
/// operations (+ - * / sqrt) are used, and no standard-library distribution.
class RandomGenerator {
public:
    static constexpr uint64_t DefaultSeed = 0x853C49E6748FEA9Bull;

    /// Full generator state, for saving and restoring a sequence mid-way.
    struct State {
        uint64_t state = 0;
        uint64_t increment = 0;
    };

    RandomGenerator() { Seed(DefaultSeed); }
    explicit RandomGenerator(uint64_t seed) { Seed(seed); }

    /// Restarts the sequence for this seed.
    void Seed(uint64_t seed);
    State state() const { return {m_state, m_increment}; }
    void setState(State s) {
        m_state = s.state;
        m_increment = s.increment | 1u;
    }

    /// Uniform over all 32-bit values.
    uint32_t NextUInt32() {
        const uint64_t old = m_state;
        m_state = old * 6364136223846793005ull + m_increment;
        const uint32_t xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
    }
    /// Uniform integer in [minInclusive, maxExclusive), without modulo bias; minInclusive when
    /// maxExclusive <= minInclusive.
    int Range(int minInclusive, int maxExclusive);
    /// Uniform float in [minInclusive, maxInclusive] (either order).
    float Range(float minInclusive, float maxInclusive);
    /// Uniform float in [0, 1], both ends included (a 2^24-step grid).
    float value() { return static_cast<float>(NextUInt32() >> 8) * (1.0f / 16777215.0f); }
    /// Uniform point inside the ball of radius 1.
    Vector3 insideUnitSphere();
    /// Uniform point inside the disc of radius 1.
    Vector2 insideUnitCircle();
    /// Uniform direction: a point on the sphere of radius 1.
    Vector3 onUnitSphere();
    /// Uniformly distributed rotation.
    Quaternion rotation();

private:
    uint64_t m_state = 0;
    uint64_t m_increment = 1;
};

}  // namespace engine
