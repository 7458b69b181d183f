#pragma once
// Internal to engine/navigation: the 64-bit FNV-1a hash behind content hashes and stored-file checksums.
#include <cstddef>
#include <cstdint>

namespace engine {

/// FNV-1a 64, fed byte by byte: the same bytes give the same value on every run and machine.
struct Fnv1a64 {
    uint64_t value = 1469598103934665603ULL;

    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ULL;
        }
    }
};

}  // namespace engine
