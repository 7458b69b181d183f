#pragma once
#include <cstdint>

namespace realtime {

/// A small seeded generator (xoshiro256**, seeded through splitmix64) so the loopback network replays the
/// same losses and delays from the same seed on every platform and standard library.
class LoopbackRandom {
public:
    explicit LoopbackRandom(uint64_t seed) {
        for (uint64_t& word : m_state) word = SplitMix64(seed);
    }

    uint64_t NextU64() {
        const uint64_t result = RotateLeft(m_state[1] * 5, 7) * 9;
        const uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = RotateLeft(m_state[3], 45);
        return result;
    }

    /// Uniform in [0, 1), 53 bits.
    double NextUnit() { return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740992.0); }

    /// True with the given probability (0 never, 1 always).
    bool Chance(double probability) { return NextUnit() < probability; }

private:
    static uint64_t SplitMix64(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    static uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t m_state[4];
};

}  // namespace realtime
